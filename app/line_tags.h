#pragma once

#include "compare/code_tag.h"

#include <QObject>

#include <optional>
#include <vector>

class QAbstractItemModel;
class TimeBase;

// The code tag of each record line, worked out once when the line is inserted (and again
// for all lines only when the time unit changes), so painting only looks it up. Lines
// keep their text and bytes; the tags sit beside them.
class LineTags : public QObject {
    Q_OBJECT
public:
    LineTags(QAbstractItemModel &lines, TimeBase &timeBase, QObject *parent = nullptr);

    const CodeTag::Tag *tagAt(int row) const;
    // The row after from whose code differs from the line before it, or -1.
    int nextChange(int from) const { return CodeTag::nextChange(m_tags, from); }

    // Lines with the reference's code are marked.
    void setReference(const std::optional<CodeTag::Tag> &reference);
    bool sameAsReference(int row) const;

signals:
    // Tags or the reference changed: the list's lines should be painted again.
    void changed();

private:
    CodeTag::Tag tagOfRow(int row) const;
    void retagAll();

    QAbstractItemModel &m_lines;
    TimeBase &m_timeBase;
    std::vector<CodeTag::Tag> m_tags;
    std::optional<CodeTag::Tag> m_reference;
};
