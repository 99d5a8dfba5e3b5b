#include "information_area.h"

#include <QScrollBar>

#include <algorithm>

InformationArea::InformationArea(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Read-only, yet reachable and selectable by keyboard so a user can copy a decoding.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the scroll bar shown only when needed, wrapped lines that just overflow make
    // it come and go without end: showing it narrows the text, which then fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Information"));
    setAccessibleDescription(QStringLiteral("What the shown record decodes as, and measurements"));
}

void InformationArea::setLines(const QString &part, const QStringList &lines)
{
    auto found = std::find_if(m_parts.begin(), m_parts.end(),
                              [&part](const auto &entry) { return entry.first == part; });
    if (found == m_parts.end()) {
        if (lines.isEmpty())
            return;
        m_parts.emplace_back(part, lines);
    } else if (found->second == lines) {
        return;
    } else {
        found->second = lines;
    }
    showLines();
}

QStringList InformationArea::lines() const
{
    QStringList all;
    for (const auto &[part, lines] : m_parts)
        all << lines;
    return all;
}

QStringList InformationArea::lines(const QString &part) const
{
    for (const auto &[name, lines] : m_parts) {
        if (name == part)
            return lines;
    }
    return {};
}

void InformationArea::showLines()
{
    // Keep the user's place: the pointer's line changes with every mouse move.
    const int scrolled = verticalScrollBar()->value();
    setPlainText(lines().join(QLatin1Char('\n')));
    verticalScrollBar()->setValue(scrolled);
}
