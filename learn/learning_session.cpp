/*
 * Runs the learning of a remote as a walk through m_buttons with m_current as the cursor. Buttons
 * before it are learned or skipped, those from it on are waiting, and a cursor equal to the button
 * count means finished. feed() numbers and tags a press, deals with repeat frames and hands the
 * rest to take(), which rejects it or adds it to the current button and moves on when enough
 * agree. m_held remembers whose code came last, so that later repeat frames find their button.
 * start() must succeed before presses count.
 */
#include "learn/learning_session.h"

#include "compare/record_compare.h"

#include <algorithm>
#include <set>

namespace Learning {

namespace {

bool onlyRepeatFrames(const std::vector<IrDecode::Frame> &frames)
{
    // all_of is true for an empty list, so without the first test a press that decoded to nothing
    // would pass for a held button.
    return !frames.empty() && std::all_of(frames.begin(), frames.end(), [](const IrDecode::Frame &frame) {
        return frame.repeat;
    });
}

bool anyRepeatFrame(const std::vector<IrDecode::Frame> &frames)
{
    return std::any_of(frames.begin(), frames.end(),
                       [](const IrDecode::Frame &frame) { return frame.repeat; });
}

// Drops all that was learned of a button but keeps the button itself. The presses go together with
// the state, so a button that is not learned never shows an old code.
void forget(ButtonProgress &progress, ButtonState state)
{
    progress.state = state;
    progress.presses.clear();
    progress.hasRepeats = false;
    progress.protocol.clear();
    progress.codeText.clear();
}

} // namespace

bool Session::setButtons(std::vector<Button> buttons)
{
    // m_current and m_held are indexes into m_buttons, so the list must not change under a running
    // session.
    if (isLearning())
        return false;
    m_buttons.clear();
    for (Button &button : buttons)
        m_buttons.push_back({std::move(button), ButtonState::Waiting, {}, false, {}, {}});
    m_started = false;
    m_current = 0;
    return true;
}

void Session::setPressesNeeded(int presses)
{
    // The lower bound matters to take(), which learns a button from its first press: 0 becomes 1,
    // and 9 becomes 5.
    m_pressesNeeded = std::clamp(presses, FewestPresses, MostPresses);
}

bool Session::start()
{
    if (m_buttons.empty())
        return false;
    // m_nextPress is left alone, so press numbers go on rising and a number from an earlier
    // session is not given out again.
    for (ButtonProgress &progress : m_buttons)
        forget(progress, ButtonState::Waiting);
    m_started = true;
    m_current = 0;
    m_held = -1;
    m_duplicates.clear();
    return true;
}

QString Session::prompt() const
{
    if (!m_started)
        return QStringLiteral("Add the buttons to learn, then start.");
    if (isFinished())
        return QStringLiteral("Learning finished.");
    const ButtonProgress &current = m_buttons[size_t(m_current)];
    // Counts the press being asked for: with one taken and three needed, it says 2 of 3.
    return QStringLiteral("Press %1 (%2 of %3)")
        .arg(current.button.name)
        .arg(current.presses.size() + 1)
        .arg(m_pressesNeeded);
}

PressReport Session::feed(QByteArrayView record, double unitUs)
{
    return feed(IrDecode::decodeRecord(record, unitUs));
}

PressReport Session::feed(IrDecode::Decoding decoding)
{
    Press press;
    // Each press uses up a number, even one that arrives before the start or after the end, so a
    // caller can count along with its own lines.
    press.number = m_nextPress++;
    // The tag is read from the frames before the next line moves the decoding away.
    press.tag = CodeTag::tagOf(decoding.frames);
    press.decoding = std::move(decoding);
    const std::vector<IrDecode::Frame> &frames = press.decoding.frames;

    PressReport report;
    report.press = press.number;
    if (!m_started) {
        report.text = prompt();
        return report;
    }
    // A held button goes on sending after its press was taken, even after the session
    // moved on to the next button or ended.
    if (onlyRepeatFrames(frames)) {
        report.outcome = Outcome::RepeatFrames;
        if (m_held >= 0) {
            m_buttons[size_t(m_held)].hasRepeats = true;
            report.button = m_held;
            report.text = QStringLiteral("%1 held: repeat frames").arg(m_buttons[size_t(m_held)].button.name);
        } else {
            report.text = QStringLiteral("Repeat frames without a press before them");
        }
        return report;
    }
    // Tested only after the repeat frames, since a button held while the last one was learned
    // still sends them once the session is finished.
    if (!isLearning()) {
        report.text = prompt();
        return report;
    }
    return take(std::move(press));
}

PressReport Session::take(Press press)
{
    ButtonProgress &current = m_buttons[size_t(m_current)];
    const QString &name = current.button.name;
    PressReport report;
    report.press = press.number;
    report.button = m_current;
    // Cleared before any check, so repeat frames that follow a rejected press count for no button.
    // Only an agreeing press sets it again below.
    m_held = -1;

    // Must come first: the checks below compare keys, and a press without one has no code to
    // compare.
    if (press.tag.key.isEmpty()) {
        report.outcome = Outcome::Undecoded;
        report.text = QStringLiteral("Nothing decoded: press %1 again").arg(name);
        return report;
    }
    // Comes before the comparison with this button's own first press, so pressing a learned button
    // by mistake is reported as that button and not as a mere disagreement. The press is not
    // stored, and the earlier ones stay.
    if (const int other = learnedButtonWith(press.tag.key); other >= 0) {
        report.outcome = Outcome::SameAsOther;
        report.otherButton = other;
        report.text = QStringLiteral("Same code as %1: press %2 again, or skip it")
                          .arg(m_buttons[size_t(other)].button.name, name);
        const std::pair<int, int> pair{m_current, other};
        // Pressing the same wrong button again adds no second pair, so the summary names it once.
        if (std::find(m_duplicates.begin(), m_duplicates.end(), pair) == m_duplicates.end())
            m_duplicates.push_back(pair);
        return report;
    }
    // Each press is measured against the first one, not the one before it. The first press of a
    // button has nothing to disagree with, and a press that disagrees leaves the count as it was.
    if (!current.presses.empty() && !CodeTag::sameCode(current.presses.front().tag, press.tag)) {
        report.outcome = Outcome::Disagreed;
        report.text = QStringLiteral("Not the code of the first press of %1: press it again").arg(name);
        report.differences =
            RecordCompare::describe(RecordCompare::compare(current.presses.front().decoding, press.decoding));
        return report;
    }

    // Read before the press is moved into the list on the next line. Repeat frames can be in the
    // same record as the code, or come later by themselves through feed().
    current.hasRepeats = current.hasRepeats || anyRepeatFrame(press.decoding.frames);
    current.presses.push_back(std::move(press));
    // Set before moveOn(), so it stays with the button just pressed: when button 0 is learned and
    // the cursor goes to 1, repeat frames still count for 0.
    m_held = m_current;
    const int taken = int(current.presses.size());
    if (taken < m_pressesNeeded) {
        report.outcome = Outcome::Agreed;
        report.text = QStringLiteral("%1: %2 (%3 of %4)")
                          .arg(name, current.presses.front().tag.text)
                          .arg(taken)
                          .arg(m_pressesNeeded);
        return report;
    }
    report.outcome = Outcome::Accepted;
    current.state = ButtonState::Learned;
    current.codeText = current.presses.front().tag.text;
    // Without a code frame the protocol stays empty, and summary() leaves it out of its list.
    if (const IrDecode::Frame *code = CodeTag::codeFrame(current.presses.front().decoding.frames))
        current.protocol = IrDecode::protocolName(*code);
    for (const Press &agreeing : current.presses)
        report.agreeing.push_back(agreeing.number);
    report.text = QStringLiteral("%1 learned: %2").arg(name, current.codeText);
    moveOn();
    return report;
}

void Session::moveOn()
{
    // After the last button the cursor equals the button count, which is what isFinished() tests;
    // it is then no valid index.
    ++m_current;
}

int Session::learnedButtonWith(const QString &key) const
{
    for (int button = 0; button < buttonCount(); ++button) {
        const ButtonProgress &progress = m_buttons[size_t(button)];
        // A learned button has at least one press, so front() is valid. The current button is
        // still waiting and cannot match itself.
        if (progress.state == ButtonState::Learned && progress.presses.front().tag.key == key)
            return button;
    }
    return -1;
}

bool Session::skip()
{
    if (!isLearning())
        return false;
    // Presses already taken are dropped, but pairs in m_duplicates stay, so the summary can still
    // tell that a skipped button sent another's code.
    forget(m_buttons[size_t(m_current)], ButtonState::Skipped);
    m_held = -1;
    moveOn();
    return true;
}

bool Session::redo()
{
    if (!isLearning())
        return false;
    forget(m_buttons[size_t(m_current)], ButtonState::Waiting);
    m_held = -1;
    return true;
}

int Session::back()
{
    if (!m_started || m_current == 0)
        return -1;
    // Once finished there is no current button to forget. With 4 buttons the cursor is 4, and
    // going back reopens button 3.
    if (isLearning())
        forget(m_buttons[size_t(m_current)], ButtonState::Waiting);
    --m_current;
    // The button must be waiting again, or learnedButtonWith() would find its old code and refuse
    // its new presses as duplicates.
    forget(m_buttons[size_t(m_current)], ButtonState::Waiting);
    // What was said about the relearned button's code may no longer hold.
    m_duplicates.erase(std::remove_if(m_duplicates.begin(), m_duplicates.end(),
                                      [this](const std::pair<int, int> &pair) {
                                          return pair.first == m_current || pair.second == m_current;
                                      }),
                       m_duplicates.end());
    m_held = -1;
    return m_current;
}

bool Session::undoLastPress()
{
    // A button that was just learned is out of reach here, since the cursor has moved on; back()
    // reopens it.
    if (!isLearning() || m_buttons[size_t(m_current)].presses.empty())
        return false;
    ButtonProgress &current = m_buttons[size_t(m_current)];
    current.presses.pop_back();
    // The flag is one for the whole button and does not tell which press set it, so it is cleared
    // only when no press is left.
    if (current.presses.empty())
        current.hasRepeats = false;
    m_held = -1;
    return true;
}

void Session::finish()
{
    if (!m_started)
        return;
    // Starts at the cursor, so buttons already learned are kept. The current button loses a
    // partial set of presses, and on a finished session the loop does nothing.
    for (size_t button = size_t(m_current); button < m_buttons.size(); ++button)
        forget(m_buttons[button], ButtonState::Skipped);
    m_current = buttonCount();
}

Summary Session::summary() const
{
    Summary summary;
    summary.remoteName = m_remoteName;
    summary.buttonCount = buttonCount();
    // A set names each protocol once, in sorted order, however many buttons use it.
    std::set<QString> protocols;
    // A button still waiting goes in none of the lists, so before the end learned and skipped
    // together can be fewer than buttonCount.
    for (const ButtonProgress &progress : m_buttons) {
        if (progress.state == ButtonState::Learned) {
            summary.learned << progress.button.name;
            if (!progress.protocol.isEmpty())
                protocols.insert(progress.protocol);
            if (progress.hasRepeats)
                summary.withRepeats << progress.button.name;
        } else if (progress.state == ButtonState::Skipped) {
            summary.skipped << progress.button.name;
        }
    }
    for (const auto &[pressed, other] : m_duplicates)
        summary.duplicates << QStringLiteral("%1 as %2")
                                  .arg(m_buttons[size_t(pressed)].button.name,
                                       m_buttons[size_t(other)].button.name);
    for (const QString &protocol : protocols)
        summary.protocols << protocol;
    return summary;
}

} // namespace Learning
