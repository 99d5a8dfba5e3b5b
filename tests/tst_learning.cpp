/*
 * Drives a learning session with scripted presses and checks what it reports back. A press word
 * becomes a record encoded from a protocol's fields, so no receiver takes part; feeding it gives
 * an outcome, while the prompt and the summary show the state it left behind. A session needs its
 * buttons set and a successful start before a press can teach it something. Table rows run whole
 * scripts of presses and commands, each through a session of its own; the later tests look closely
 * at single reports, the limits of the press count and the time before the start.
 */
#include "learn/learning_session.h"
#include "signal/record_text.h"

#include <QTest>

using namespace Learning;
using Fields = std::vector<std::pair<QString, quint64>>;

namespace {

// Records are written and fed with this one unit; with two different ones the durations would be
// read back at the wrong scale.
constexpr double UnitUs = IrDecode::DefaultUnitUs;

// Takes the widths by value, so the caller's signal stays as it was. With a scale of 1.12 a width
// of 1000 becomes 1120.
std::vector<double> scaled(std::vector<double> us, double scale)
{
    for (double &width : us)
        width *= scale;
    return us;
}

QByteArray recordOf(const std::vector<double> &us)
{
    return PulseRecord::recordFromDurations(us, UnitUs);
}

// The three buttons share D and S and differ in F alone, so a disagreement between two of them
// comes down to the command. S is the complement of D, as plain NEC sends it: 0xff - 0x04 = 0xfb.
const Fields VolUp{{"D", 4}, {"S", 0xfb}, {"F", 2}};
const Fields VolDown{{"D", 4}, {"S", 0xfb}, {"F", 3}};
const Fields Mute{{"D", 4}, {"S", 0xfb}, {"F", 9}};

// What a user's presses can be, by the words the scripts below use.
QByteArray pressRecord(const QString &word)
{
    if (word == QLatin1String("vol+"))
        return recordOf(IrDecode::encode("NEC", VolUp));
    // The same button, captured a little slow: timing is no part of the code.
    if (word == QLatin1String("vol+slow"))
        return recordOf(scaled(IrDecode::encode("NEC", VolUp), 1.12));
    // Vol+ held down: its frame, then two repeat frames in the same record.
    if (word == QLatin1String("vol+held")) {
        std::vector<double> us = IrDecode::encode("NEC", VolUp);
        // A NEC repeat frame carries neither address nor command, so the session can tell whose it
        // is only from what came before it.
        const std::vector<double> repeat = IrDecode::encodeRepeat("NEC", VolUp);
        us.insert(us.end(), repeat.begin(), repeat.end());
        us.insert(us.end(), repeat.begin(), repeat.end());
        return recordOf(us);
    }
    if (word == QLatin1String("vol-"))
        return recordOf(IrDecode::encode("NEC", VolDown));
    if (word == QLatin1String("mute"))
        return recordOf(IrDecode::encode("NEC", Mute));
    // A receiver that ends records at short pauses gives each repeat frame alone.
    if (word == QLatin1String("repeat"))
        return recordOf(IrDecode::encodeRepeat("NEC", VolUp));
    // An RC5 remote flips its toggle bit on every new press of a key.
    if (word == QLatin1String("rc5"))
        return recordOf(IrDecode::encode("RC5", {{"T", 0}, {"D", 5}, {"F", 16}}));
    if (word == QLatin1String("rc5toggled"))
        return recordOf(IrDecode::encode("RC5", {{"T", 1}, {"D", 5}, {"F", 16}}));
    if (word == QLatin1String("noise"))
        return QByteArray(" 32800 40 32790 ");
    // A misspelt word in a script stops the whole run here instead of passing for some outcome.
    // qFatal() does not return, so no record is needed after it.
    qFatal("no press called %s", qPrintable(word));
}

QString outcomeName(Outcome outcome)
{
    // There is no default case, so that the compiler can warn when an outcome is added without a
    // word for it.
    switch (outcome) {
    case Outcome::Agreed:
        return QStringLiteral("agreed");
    case Outcome::Accepted:
        return QStringLiteral("accepted");
    case Outcome::Disagreed:
        return QStringLiteral("disagreed");
    case Outcome::SameAsOther:
        return QStringLiteral("same as other");
    case Outcome::RepeatFrames:
        return QStringLiteral("repeat");
    case Outcome::Undecoded:
        return QStringLiteral("undecoded");
    case Outcome::NotLearning:
        return QStringLiteral("not learning");
    }
    // Reached only by a value without a case above; the empty string matches none of the words the
    // scripts expect.
    return {};
}

// Runs one step of a script: a command ("skip", "redo", "back", "undo", "finish") gives
// "ok" or "refused"; a press gives its outcome.
QString runStep(Session &session, const QString &step)
{
    const auto done = [](bool ok) { return ok ? QStringLiteral("ok") : QStringLiteral("refused"); };
    if (step == QLatin1String("skip"))
        return done(session.skip());
    if (step == QLatin1String("redo"))
        return done(session.redo());
    // back() answers with a number, and below zero means refused. Zero must count as done, since
    // the first button has index 0.
    if (step == QLatin1String("back"))
        return done(session.back() >= 0);
    if (step == QLatin1String("undo"))
        return done(session.undoLastPress());
    // What finish() itself returns is not looked at: the word's result is whether the session then
    // says it is finished.
    if (step == QLatin1String("finish")) {
        session.finish();
        return done(session.isFinished());
    }
    // Whatever is not a command is taken for a press, so a new command needs its branch above this
    // line or it ends in the qFatal() of pressRecord().
    return outcomeName(session.feed(pressRecord(step), UnitUs).outcome);
}

// Gives a session that is set up but not started. Callers start it themselves, which lets
// nothingIsLearnedBeforeTheStart() feed it a press too early.
Session sessionFor(const QStringList &buttons, int presses)
{
    Session session;
    session.setRemoteName(QStringLiteral("TV"));
    std::vector<Button> list;
    for (const QString &name : buttons)
        list.push_back({name, {}});
    session.setButtons(list);
    session.setPressesNeeded(presses);
    return session;
}

} // namespace

class TestLearning : public QObject {
    Q_OBJECT

private slots:
    void scripts_data();
    void scripts();
    void acceptedPressesAreTheAgreeingOnes();
    void disagreementSaysWhatDiffers();
    void pressesNeededStayInRange();
    void nothingIsLearnedBeforeTheStart();
};

// Each script presses and commands in order; after every step the outcome, and at the
// end the prompt and the summary, are those a user must see.
void TestLearning::scripts_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("steps");
    // One outcome for each step, in the same order: scripts() compares the whole lists, so a row
    // with one too few fails as well.
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("summary");

    const QStringList volumeAndMute{"Vol+", "Mute"};
    // Three presses complete Vol+, the slow one included. The fourth is already the first of Mute,
    // hence "2 of 3" in the prompt.
    QTest::newRow("presses agree, timing aside")
        << volumeAndMute << 3 << QStringList{"vol+", "vol+slow", "vol+", "mute"}
        << QStringList{"agreed", "agreed", "accepted", "agreed"} << "Press Mute (2 of 3)"
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Protocols: NEC"};
    // The press turned down moves no count: vol+ is the first, vol- is refused, and the next vol+
    // is the second of the two needed.
    QTest::newRow("a disagreeing press is asked again, earlier presses kept")
        << volumeAndMute << 2 << QStringList{"vol+", "vol-", "vol+"}
        << QStringList{"agreed", "disagreed", "accepted"} << "Press Mute (1 of 2)"
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Protocols: NEC"};
    // With one press needed, the second vol+ is tried for Mute. Its code already belongs to Vol+,
    // so Mute stays open until it is skipped, and the summary still tells of the clash.
    QTest::newRow("another button's code is not accepted")
        << volumeAndMute << 1 << QStringList{"vol+", "vol+", "skip"}
        << QStringList{"accepted", "same as other", "ok"} << "Learning finished."
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Skipped: Mute",
                       "Same code as another button: Mute as Vol+", "Protocols: NEC"};
    QTest::newRow("RC5 toggle flipped is the same code")
        << QStringList{"OK"} << 3 << QStringList{"rc5", "rc5toggled", "rc5"}
        << QStringList{"agreed", "agreed", "accepted"} << "Learning finished."
        << QStringList{"Learned 1 of 1 buttons of TV: OK", "Protocols: RC5"};
    // A repeat uses up no press: two of them between the vol+ presses leave the count at one. The
    // last repeat comes while Mute is asked for, yet it is credited to Vol+, the button last
    // pressed.
    QTest::newRow("repeat frames count for the held button, also after it was learned")
        << volumeAndMute << 2 << QStringList{"vol+", "repeat", "repeat", "vol+", "repeat", "mute"}
        << QStringList{"agreed", "repeat", "repeat", "accepted", "repeat", "agreed"} << "Press Mute (2 of 2)"
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Repeat frames when held: Vol+",
                       "Protocols: NEC"};
    // The record with the repeats counts as one press, and the repeats in it are still noted in
    // the summary.
    QTest::newRow("a held press with its repeats in one record")
        << QStringList{"Vol+"} << 2 << QStringList{"vol+held", "vol+"} << QStringList{"agreed", "accepted"}
        << "Learning finished."
        << QStringList{"Learned 1 of 1 buttons of TV: Vol+", "Repeat frames when held: Vol+",
                       "Protocols: NEC"};
    // The repeat follows mute, which was turned down, so it belongs to no button being learned.
    // Unlike in the rows above, the summary has no line about repeat frames.
    QTest::newRow("repeat frames after a disagreeing press count for nobody")
        << QStringList{"Vol+"} << 2 << QStringList{"vol+", "mute", "repeat", "vol+"}
        << QStringList{"agreed", "disagreed", "repeat", "accepted"} << "Learning finished."
        << QStringList{"Learned 1 of 1 buttons of TV: Vol+", "Protocols: NEC"};
    QTest::newRow("noise is asked again")
        << QStringList{"Vol+"} << 1 << QStringList{"noise", "vol+"} << QStringList{"undecoded", "accepted"}
        << "Learning finished." << QStringList{"Learned 1 of 1 buttons of TV: Vol+", "Protocols: NEC"};
    // The first press sets the code the others must match, whatever it is: mute agrees here
    // although Vol+ is asked for. After redo the count starts again, so two vol+ presses are
    // needed.
    QTest::newRow("redo forgets the presses so far")
        << volumeAndMute << 2 << QStringList{"mute", "redo", "vol+", "vol+"}
        << QStringList{"agreed", "ok", "agreed", "accepted"} << "Press Mute (1 of 2)"
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Protocols: NEC"};
    // The second undo has no press left to take back and is refused. Then mute is learned as Vol+,
    // since the session cannot know which code a button ought to have.
    QTest::newRow("undo takes the last press back")
        << volumeAndMute << 2 << QStringList{"vol+", "undo", "undo", "mute", "mute"}
        << QStringList{"agreed", "ok", "refused", "agreed", "accepted"} << "Press Mute (1 of 2)"
        << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Protocols: NEC"};
    // Going back drops the code Vol+ had learned. Otherwise the last mute would be reported as the
    // same code as Vol+ instead of being accepted for its own button.
    QTest::newRow("back relearns the previous button")
        << volumeAndMute << 1 << QStringList{"mute", "back", "vol+", "mute"}
        << QStringList{"accepted", "ok", "accepted", "accepted"} << "Learning finished."
        << QStringList{"Learned 2 of 2 buttons of TV: Vol+, Mute", "Protocols: NEC"};
    // Skipping Mute ends the session, and going back opens it again at Mute. Once mute is
    // accepted, the summary holds neither the skip nor the clash with Vol+.
    QTest::newRow("back from the end, and a duplicate said of a relearned button is dropped")
        << volumeAndMute << 1 << QStringList{"vol+", "vol+", "skip", "back", "mute"}
        << QStringList{"accepted", "same as other", "ok", "ok", "accepted"} << "Learning finished."
        << QStringList{"Learned 2 of 2 buttons of TV: Vol+, Mute", "Protocols: NEC"};
    // A refused command does no harm: the session still waits for the first button and takes the
    // next press.
    QTest::newRow("back before the first button is refused")
        << volumeAndMute << 1 << QStringList{"back", "vol+"} << QStringList{"refused", "accepted"}
        << "Press Mute (1 of 1)" << QStringList{"Learned 1 of 2 buttons of TV: Vol+", "Protocols: NEC"};
    QTest::newRow("finish leaves the rest skipped; presses after it teach nothing")
        << QStringList{"Vol+", "Vol-", "Mute"} << 1 << QStringList{"vol+", "finish", "vol-", "skip"}
        << QStringList{"accepted", "ok", "not learning", "refused"} << "Learning finished."
        << QStringList{"Learned 1 of 3 buttons of TV: Vol+", "Skipped: Vol-, Mute", "Protocols: NEC"};
}

void TestLearning::scripts()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, presses);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, prompt);
    QFETCH(QStringList, summary);

    Session session = sessionFor(buttons, presses);
    QVERIFY(session.start());
    // The outcomes are gathered first and compared as one list, so a row shows where its script
    // first went another way.
    QStringList seen;
    for (const QString &step : steps)
        seen << runStep(session, step);
    QCOMPARE(seen, outcomes);
    QCOMPARE(session.prompt(), prompt);
    QCOMPARE(session.summary().lines(), summary);
}

// The first agreeing press names the button's line; presses that were turned down are
// not among them, and the press numbers count every record fed.
void TestLearning::acceptedPressesAreTheAgreeingOnes()
{
    Session session = sessionFor({"Vol+", "Mute"}, 2);
    QVERIFY(session.start());
    QCOMPARE(session.feed(pressRecord("noise"), UnitUs).press, 0);
    QCOMPARE(session.feed(pressRecord("vol+"), UnitUs).outcome, Outcome::Agreed);
    QCOMPARE(session.feed(pressRecord("mute"), UnitUs).outcome, Outcome::Disagreed);
    const PressReport accepted = session.feed(pressRecord("vol+slow"), UnitUs);
    QCOMPARE(accepted.outcome, Outcome::Accepted);
    QCOMPARE(accepted.button, 0);
    QCOMPARE(accepted.press, 3);
    // Presses are numbered from 0 whatever their outcome: noise is 0, vol+ 1, mute 2 and vol+slow
    // 3. Only 1 and 3 agree.
    QCOMPARE(accepted.agreeing, (std::vector<int>{1, 3}));
    // The code text gives D and F in hexadecimal, 04 and 02.
    QCOMPARE(accepted.text, QStringLiteral("Vol+ learned: NEC 04:02"));
    QCOMPARE(session.progress(0).state, ButtonState::Learned);
    QCOMPARE(session.progress(0).codeText, QStringLiteral("NEC 04:02"));

    const PressReport duplicate = session.feed(pressRecord("vol+"), UnitUs);
    // Names the clashing button by its index, here Vol+ at 0. The press does not count for Mute,
    // so the prompt still asks for the first of two.
    QCOMPARE(duplicate.otherButton, 0);
    QCOMPARE(duplicate.text, QStringLiteral("Same code as Vol+: press Mute again, or skip it"));
    QCOMPARE(session.prompt(), QStringLiteral("Press Mute (1 of 2)"));
}

void TestLearning::disagreementSaysWhatDiffers()
{
    Session session = sessionFor({"Vol+"}, 3);
    QVERIFY(session.start());
    session.feed(pressRecord("vol+"), UnitUs);
    const PressReport report = session.feed(pressRecord("vol-"), UnitUs);
    QCOMPARE(report.outcome, Outcome::Disagreed);
    QCOMPARE(report.text, QStringLiteral("Not the code of the first press of Vol+: press it again"));
    // The first press stands on the left and the new one on the right, so the text depends on the
    // order of the presses.
    QVERIFY2(report.differences.join('\n').contains(QStringLiteral("command 0x02 vs 0x03")),
             qPrintable(report.differences.join('\n')));
    // The earlier vol+ is kept: one press is in, and the second of three is asked for again.
    QCOMPARE(session.prompt(), QStringLiteral("Press Vol+ (2 of 3)"));
}

void TestLearning::pressesNeededStayInRange()
{
    Session session;
    QCOMPARE(session.pressesNeeded(), DefaultPresses);
    // A number out of range is not refused but moved to the nearer limit: 0 becomes FewestPresses
    // and 9 becomes MostPresses.
    session.setPressesNeeded(0);
    QCOMPARE(session.pressesNeeded(), FewestPresses);
    session.setPressesNeeded(9);
    QCOMPARE(session.pressesNeeded(), MostPresses);
}

void TestLearning::nothingIsLearnedBeforeTheStart()
{
    Session session;
    // Without buttons there is nothing to ask for, so the start is refused.
    QVERIFY(!session.start());
    QCOMPARE(session.feed(pressRecord("vol+"), UnitUs).outcome, Outcome::NotLearning);
    session = sessionFor({"Vol+"}, 1);
    // Having buttons is not enough: until start() is called a press is answered but teaches
    // nothing.
    QCOMPARE(session.feed(pressRecord("vol+"), UnitUs).outcome, Outcome::NotLearning);
    QVERIFY(session.start());
    // A session learning its buttons keeps them.
    QVERIFY(!session.setButtons({{"Mute", {}}}));
    QCOMPARE(session.progress(0).button.name, QStringLiteral("Vol+"));
}

QTEST_GUILESS_MAIN(TestLearning)
#include "tst_learning.moc"
