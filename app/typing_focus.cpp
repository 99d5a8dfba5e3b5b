#include "app/typing_focus.h"

#include "app/learn_panel.h"
#include "app/waveform_view.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace TypingFocus {

namespace {

bool isTypedInto(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return !text->isReadOnly();
    return false;
}

} // namespace

bool takesTyping(const QWidget *widget)
{
    // A spin box's or drop-down's own line edit has the focus inside it.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (isTypedInto(widget))
            return true;
    }
    return false;
}

bool stepsWithKeys(const QWidget *widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (qobject_cast<const WaveformView *>(widget) || qobject_cast<const LearnPanel *>(widget))
            return true;
    }
    return false;
}

bool mayMoveToList(const QWidget &window)
{
    if (QApplication::activePopupWidget())
        return false;
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != &window)
        return false;
    // The cursor stays on its pulse number as each record arrives, so stepping on through
    // the newest record goes on where it was.
    return !takesTyping(window.focusWidget()) && !stepsWithKeys(window.focusWidget());
}

} // namespace TypingFocus
