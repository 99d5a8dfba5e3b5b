#pragma once

class QWidget;

// Whether a new record may take the keyboard. Each record moves the focus to the list,
// so that the arrow keys and Delete work on the newest line at once; but a person typing
// a value, a path or a name keeps the keyboard, and so does one stepping through the
// waveform's pulses with its cursor, or with a drop-down, a menu or a dialog open.
namespace TypingFocus {

// Whether widget is, or is inside, something a person types into: a line edit, a spin
// box, an editable drop-down, an editable text.
bool takesTyping(const QWidget *widget);

// Whether widget is, or is inside, a control a person works in with keys other than
// typing: the waveform, whose cursor steps from pulse to pulse, and the learning panel,
// whose commands are pressed between the presses it takes.
bool stepsWithKeys(const QWidget *widget);

// Whether a new record may move window's focus to its list.
bool mayMoveToList(const QWidget &window);

} // namespace TypingFocus
