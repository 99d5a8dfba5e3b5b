/*
 * Keeps the record list's lines in one vector and tells the views of each change to it. Lines are
 * added at the end from bare records, from a receiver's capture or from a journal, and each way
 * makes the Latin-1 text there, so that data only hands it out. Row numbers shift when an earlier
 * line is removed, so the last capture is kept as a persistent index, which lets a carrier
 * reported late find its line. Lookups by a row outside the list give an empty, zero or false
 * value.
 */
#include "app/record_list_model.h"

#include "records/record_commands.h"

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model, a row past the end and a child index, so
    // the vector access below needs no check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &line = m_lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return line.text;
    case RecordBytesRole:
        return line.record;
    case NameRole:
        return line.name;
    case CarrierHzRole:
        return line.carrierHz;
    case OverflowRole:
        return line.overflow;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RecordBytesRole, "record");
    names.insert(NameRole, "name");
    names.insert(CarrierHzRole, "carrierHz");
    names.insert(OverflowRole, "overflow");
    return names;
}

void RecordListModel::append(const QByteArrayList &records)
{
    if (records.isEmpty())
        return;
    const int first = rowCount();
    // The last row is inclusive: with 3 lines listed and 2 records added, the range is 3 to 4. No
    // records would put the last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), first, first + int(records.size()) - 1);
    for (const QByteArray &record : records)
        m_lines.push_back({record, QString::fromLatin1(record), {}, 0, false});
    endInsertRows();
}

void RecordListModel::appendCapture(const QByteArray &record, int carrierHz, bool overflow)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    // A negative carrier is stored as 0, the value for none measured.
    m_lines.push_back({record, QString::fromLatin1(record), {}, std::max(carrierHz, 0), overflow});
    endInsertRows();
    // Taken once the insertion has ended and the row exists. Qt then moves this index along with
    // its line and makes it invalid when that line is removed or the model is reset.
    m_lastCapture = index(row);
}

int RecordListModel::keepLateCarrier(int carrierHz)
{
    // Once the last capture's line is gone, no earlier capture takes its place: the late carrier
    // is dropped.
    if (!m_lastCapture.isValid() || carrierHz <= 0)
        return -1;
    const int row = m_lastCapture.row();
    m_lines[size_t(row)].carrierHz = carrierHz;
    emit dataChanged(m_lastCapture, m_lastCapture, {CarrierHzRole});
    return row;
}

void RecordListModel::appendLines(const std::vector<Journal::Line> &lines)
{
    if (lines.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(lines.size()) - 1);
    for (const Journal::Line &line : lines)
        m_lines.push_back(
            {line.record, QString::fromLatin1(line.record), line.name, line.carrierHz, line.overflow});
    endInsertRows();
}

std::vector<Journal::Line> RecordListModel::allLines() const
{
    std::vector<Journal::Line> lines;
    lines.reserve(m_lines.size());
    for (const Line &line : m_lines)
        lines.push_back({line.record, line.name, line.carrierHz, line.overflow, false});
    return lines;
}

QString RecordListModel::nameAt(int row) const
{
    return hasRow(row) ? QString::fromUtf8(m_lines[size_t(row)].name) : QString();
}

QStringList RecordListModel::names() const
{
    QStringList names;
    names.reserve(qsizetype(m_lines.size()));
    for (const Line &line : m_lines)
        names << QString::fromUtf8(line.name);
    return names;
}

void RecordListModel::setName(int row, const QString &name)
{
    if (!hasRow(row))
        return;
    m_lines[size_t(row)].name = name.toUtf8();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {NameRole});
}

int RecordListModel::removeAt(int row)
{
    if (!hasRow(row))
        return -1;
    beginRemoveRows(QModelIndex(), row, row);
    m_lines.erase(m_lines.begin() + row);
    endRemoveRows();
    // rowCount() no longer counts the removed line here.
    return RecordCommands::rowAfterDelete(row, rowCount());
}

void RecordListModel::clear()
{
    // The reset also invalidates m_lastCapture, so a carrier reported after clearing finds no
    // line.
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

QByteArray RecordListModel::recordAt(int row) const
{
    return hasRow(row) ? m_lines[size_t(row)].record : QByteArray();
}

QByteArrayList RecordListModel::allRecords() const
{
    QByteArrayList records;
    records.reserve(rowCount());
    for (const Line &line : m_lines)
        records += line.record;
    return records;
}

int RecordListModel::carrierHzAt(int row) const
{
    return hasRow(row) ? m_lines[size_t(row)].carrierHz : 0;
}

bool RecordListModel::overflowAt(int row) const
{
    return hasRow(row) && m_lines[size_t(row)].overflow;
}

QList<int> RecordListModel::carriers() const
{
    QList<int> carriers;
    carriers.reserve(rowCount());
    for (const Line &line : m_lines)
        carriers += line.carrierHz;
    return carriers;
}
