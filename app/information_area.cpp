#include "app/information_area.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

InformationArea::InformationArea(QWidget *parent)
    : QPlainTextEdit(parent)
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
    // Nothing here is typed, and every pointer move would grow the undo history.
    document()->setUndoRedoEnabled(false);
    setAccessibleName(QStringLiteral("Information"));
    setAccessibleDescription(QStringLiteral("What the shown record decodes as, and measurements"));
}

void InformationArea::setLines(InformationSection section, const QStringList &lines)
{
    const auto index = std::size_t(section);
    if (m_sections[index].lines != lines)
        rewrite(index, lines);
}

QStringList InformationArea::lines() const
{
    QStringList all;
    for (const Section &section : m_sections)
        all << section.lines;
    return all;
}

QStringList InformationArea::lines(InformationSection section) const
{
    return m_sections[std::size_t(section)].lines;
}

void InformationArea::rewrite(std::size_t index, const QStringList &lines)
{
    Section &section = m_sections[index];
    int first = 0;
    int total = 0;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (i < index)
            first += m_sections[i].blocks;
        total += m_sections[i].blocks;
    }
    const int others = total - section.blocks;
    const int last = first + section.blocks - 1;

    QTextDocument &text = *document();
    const auto startOf = [&text](int block) { return text.findBlockByNumber(block).position(); };
    const auto endOf = [&text](int block) {
        const QTextBlock found = text.findBlockByNumber(block);
        return found.position() + found.length() - 1;
    };
    // Keep the user's place: the pointer's line changes with every mouse move.
    const int scrolled = verticalScrollBar()->value();
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    if (section.blocks > 0) {
        // The section's blocks, and when it goes, one line break beside them.
        int from = startOf(first);
        int to = endOf(last);
        if (lines.isEmpty() && first > 0)
            from = endOf(first - 1);
        else if (lines.isEmpty() && others > 0)
            to = startOf(last + 1);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (lines.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(lines.join(QLatin1Char('\n')));
    } else if (!lines.isEmpty()) {
        const QString joined = lines.join(QLatin1Char('\n'));
        if (others == 0) {
            cursor.insertText(joined);
        } else if (first > 0) {
            cursor.setPosition(endOf(first - 1));
            cursor.insertText(QLatin1Char('\n') + joined);
        } else {
            cursor.insertText(joined + QLatin1Char('\n'));
        }
    }
    cursor.endEditBlock();
    verticalScrollBar()->setValue(scrolled);

    // Counted after the fact: a line holding a break of its own takes more than one block.
    section.blocks = lines.isEmpty() ? 0 : text.blockCount() - others;
    section.lines = lines;
}
