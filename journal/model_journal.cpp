/*
 * Turns a model's change signals into journal entries, in the order the signals come. The
 * constructor looks up the roles, writes the rows already there as base lines, then connects; from
 * then on each signal becomes one or more appends to the writer. Rows are read back from the model
 * through lineAt() once it has changed. The writer is not owned and must outlive this object's
 * connections.
 */
#include "journal/model_journal.h"

#include "journal/journal_writer.h"

#include <QAbstractItemModel>

namespace Journal {

ModelJournal::ModelJournal(QAbstractItemModel *model, JournalWriter *writer, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_writer(writer)
{
    const QHash<int, QByteArray> roles = model->roleNames();
    // A model without a "record" role is read through its display role; the other roles become -1
    // when missing, and lineAt() then leaves the defaults of Line.
    m_recordRole = roles.key("record", Qt::DisplayRole);
    m_nameRole = roles.key("name", -1);
    m_carrierRole = roles.key("carrierHz", -1);
    m_overflowRole = roles.key("overflow", -1);

    if (model->rowCount() > 0)
        writeRows(0, model->rowCount() - 1, true);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { writeRows(first, last, false); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Qt gives an inclusive range, so rows 2 to 4 are 3 lines.
        m_writer->append(removeEntry(first, last - first + 1));
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset says nothing of what changed, so the list is cleared and written anew. These
        // lines are not base, so recover() keeps them.
        m_writer->append(clearEntry());
        if (m_model->rowCount() > 0)
            writeRows(0, m_model->rowCount() - 1, false);
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // By Qt's convention an empty role list means that anything may have changed.
                const bool all = roles.isEmpty();
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const Line line = lineAt(row);
                    if (all || roles.contains(m_nameRole))
                        m_writer->append(nameEntry(row, line.name));
                    if (all || roles.contains(m_carrierRole))
                        m_writer->append(carrierEntry(row, line.carrierHz));
                }
            });
}

void ModelJournal::setReferenceRow(int row)
{
    m_writer->append(referenceEntry(row));
}

Line ModelJournal::lineAt(int row) const
{
    const QModelIndex index = m_model->index(row, 0);
    Line line;
    line.record = index.data(m_recordRole).toByteArray();
    if (m_nameRole >= 0)
        line.name = index.data(m_nameRole).toByteArray();
    if (m_carrierRole >= 0)
        line.carrierHz = index.data(m_carrierRole).toInt();
    if (m_overflowRole >= 0)
        line.overflow = index.data(m_overflowRole).toBool();
    return line;
}

void ModelJournal::writeRows(int first, int last, bool base)
{
    // A burst's lines go to the writer as one piece: one wake-up, one sync.
    QByteArray entries;
    // Ascending order matters: each entry's row counts on the lines before it being in place when
    // the journal is replayed.
    for (int row = first; row <= last; ++row) {
        Line line = lineAt(row);
        line.base = base;
        entries += insertEntry(row, line);
    }
    m_writer->append(entries);
}

} // namespace Journal
