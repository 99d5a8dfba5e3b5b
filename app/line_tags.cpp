/*
 * Keeps one code tag for each row of a list model, so that rows can be compared with a reference
 * without working out their tags again. Inserted and removed rows change only their own tags; a
 * model reset or a new time unit recomputes them all, since a tag depends on the unit. changed()
 * follows a full recompute or a new reference.
 */
#include "app/line_tags.h"

#include "app/record_list_model.h"
#include "app/time_base.h"

#include <QAbstractItemModel>

LineTags::LineTags(QAbstractItemModel &lines, TimeBase &timeBase, QObject *parent)
    : QObject(parent)
    , m_lines(lines)
    , m_timeBase(timeBase)
{
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                std::vector<CodeTag::Tag> added;
                added.reserve(size_t(last - first + 1));
                for (int row = first; row <= last; ++row)
                    added.push_back(tagOfRow(row));
                // Inserting at first keeps each tag's index equal to its row.
                m_tags.insert(m_tags.begin() + first, added.begin(), added.end());
            });
    connect(&m_lines, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                // last is inclusive but erase() stops before its end, hence the + 1: rows 2 to 4
                // erase from 2 up to 5.
                m_tags.erase(m_tags.begin() + first, m_tags.begin() + last + 1);
            });
    connect(&m_lines, &QAbstractItemModel::modelReset, this, &LineTags::retagAll);
    connect(&m_timeBase, &TimeBase::unitChanged, this, &LineTags::retagAll);
    retagAll();
}

CodeTag::Tag LineTags::tagOfRow(int row) const
{
    const QByteArray record = m_lines.index(row, 0).data(RecordListModel::RecordBytesRole).toByteArray();
    return CodeTag::tagOfRecord(record, m_timeBase.unitUs());
}

void LineTags::retagAll()
{
    m_tags.clear();
    for (int row = 0; row < m_lines.rowCount(); ++row)
        m_tags.push_back(tagOfRow(row));
    emit changed();
}

// Gives null for a row out of range. The pointer goes stale once the tags change.
const CodeTag::Tag *LineTags::tagAt(int row) const
{
    return row >= 0 && row < int(m_tags.size()) ? &m_tags[size_t(row)] : nullptr;
}

void LineTags::setReference(const std::optional<CodeTag::Tag> &reference)
{
    m_reference = reference;
    emit changed();
}

bool LineTags::sameAsReference(int row) const
{
    // Without a reference, or for a row out of range, nothing counts as the same.
    const CodeTag::Tag *tag = tagAt(row);
    return tag && m_reference && CodeTag::sameCode(*tag, *m_reference);
}
