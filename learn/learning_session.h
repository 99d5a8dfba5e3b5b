#pragma once

#include "compare/code_tag.h"
#include "decode/ir_decode.h"
#include "learn/learning_summary.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Learning a remote button by button: each button is pressed until enough presses carry
// the same code, and the first of them is the button's. The session never sees the list:
// each press it is fed gets a number, and what it reports names presses by number, so
// the window decides which line that is (and whether the line is still there).
namespace Learning {

constexpr int FewestPresses = 1;
constexpr int MostPresses = 5;
constexpr int DefaultPresses = 3;

struct Button {
    // As the user names it ("Vol+").
    QString name;
    // The Linux input key it stands for (KEY_VOLUMEUP); empty when none.
    QString keyName;
};

enum class ButtonState { Waiting, Learned, Skipped };

struct Press {
    int number = 0;
    CodeTag::Tag tag;
    IrDecode::Decoding decoding;
};

struct ButtonProgress {
    Button button;
    ButtonState state = ButtonState::Waiting;
    // The presses that agree, in the order they came; the first is the button's code.
    std::vector<Press> presses;
    // A held press of this button sent repeat frames after its code.
    bool hasRepeats = false;
    // Of the learned code: "NEC", and the list's tag "NEC 04:08".
    QString protocol;
    QString codeText;
};

enum class Outcome {
    // The press agrees with the earlier ones; more are needed.
    Agreed,
    // Enough presses agree: the button is learned and the session moved on.
    Accepted,
    // The press carries another code than the button's first press.
    Disagreed,
    // The press carries the code of a button already learned.
    SameAsOther,
    // Repeat frames alone: a button is being held.
    RepeatFrames,
    // Nothing decodes in the press.
    Undecoded,
    // No button is being learned (not started, or finished).
    NotLearning,
};

// What became of one press.
struct PressReport {
    Outcome outcome = Outcome::NotLearning;
    int press = -1;
    // The button the press was taken for (for repeat frames: the one held); -1 for none.
    int button = -1;
    // For SameAsOther: the button whose code it is.
    int otherButton = -1;
    // What to tell the user: "Vol+ agrees (2 of 3)", "Vol+ learned: NEC 04:08", …
    QString text;
    // For Disagreed: how the press differs from the button's first press.
    QStringList differences;
    // For Accepted: the agreeing presses in order; the first still listed is named.
    std::vector<int> agreeing;
};

class Session {
public:
    void setRemoteName(const QString &name) { m_remoteName = name; }
    QString remoteName() const { return m_remoteName; }
    // The buttons to learn, in order; refused (false) while a session is learning.
    bool setButtons(std::vector<Button> buttons);
    // Held within FewestPresses..MostPresses.
    void setPressesNeeded(int presses);
    int pressesNeeded() const { return m_pressesNeeded; }

    // Begins with the first button, forgetting an earlier session's progress; false when
    // there is no button to learn.
    bool start();
    bool isLearning() const { return m_started && m_current < int(m_buttons.size()); }
    bool isFinished() const { return m_started && m_current == int(m_buttons.size()); }
    // The button being learned; buttonCount() once finished, -1 before the start.
    int currentButton() const { return m_started ? m_current : -1; }
    int buttonCount() const { return int(m_buttons.size()); }
    const ButtonProgress &progress(int button) const { return m_buttons[size_t(button)]; }

    // "Press Vol+ (2 of 3)", or what to do when no button is being learned.
    QString prompt() const;

    // A captured record, its widths counted in units of unitUs.
    PressReport feed(QByteArrayView record, double unitUs);
    PressReport feed(IrDecode::Decoding decoding);

    // The current button stays unlearned; the session moves on.
    bool skip();
    // Forgets the current button's presses.
    bool redo();
    // Goes back to the previous button and learns it again. Returns that button, -1
    // when there is none.
    int back();
    // Forgets the current button's last agreeing press.
    bool undoLastPress();
    // Ends the session: the buttons not yet learned are left skipped.
    void finish();

    Summary summary() const;

private:
    PressReport take(Press press);
    void moveOn();
    int learnedButtonWith(const QString &key) const;

    QString m_remoteName;
    std::vector<ButtonProgress> m_buttons;
    int m_pressesNeeded = DefaultPresses;
    bool m_started = false;
    int m_current = 0;
    int m_nextPress = 0;
    // The button whose code came last, so the repeat frames of a held press (which may
    // come after it was learned) count for it; -1 after anything else.
    int m_held = -1;
    // Pairs of (pressed button, button whose code it carried), each once.
    std::vector<std::pair<int, int>> m_duplicates;
};

} // namespace Learning
