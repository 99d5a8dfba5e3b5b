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

void InformationArea::setLines(const QString &section, const QStringList &lines)
{
    auto found = std::find_if(m_sections.begin(), m_sections.end(),
                              [&section](const auto &entry) { return entry.first == section; });
    if (found == m_sections.end()) {
        if (lines.isEmpty())
            return;
        m_sections.emplace_back(section, lines);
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
    for (const auto &[section, lines] : m_sections)
        all << lines;
    return all;
}

QStringList InformationArea::lines(const QString &section) const
{
    for (const auto &[name, lines] : m_sections) {
        if (name == section)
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
