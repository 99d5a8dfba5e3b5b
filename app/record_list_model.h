#pragma once

#include "journal/journal_format.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayList>
#include <QPersistentModelIndex>
#include <QString>

#include <vector>

// The record list: per line a record's bytes and what came with it. Records are 8-bit
// text, so the bytes themselves are kept and the list's text is only their Latin-1
// picture: nothing is lost to a round trip through UTF-16.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        // QByteArray: the record exactly as received or opened.
        RecordBytesRole = Qt::UserRole,
        // QByteArray: the line's name; empty when it has none.
        NameRole,
        // int: the carrier a kernel IR receiver measured, in Hz; 0 when none was.
        CarrierHzRole,
        // bool: the receiver lost samples around the record.
        OverflowRole,
    };

    explicit RecordListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the records as lines in one insertion: the view, and an accessibility
    // bridge if one listens, take each insertion as a whole, at a cost far above that
    // of a line.
    void append(const QByteArrayList &records);
    // Appends a kernel receiver's capture with what the receiver measured.
    void appendCapture(const QByteArray &record, int carrierHz, bool overflow);
    // A carrier some drivers report only after the signal: it belongs to the capture
    // appended last, while that line is still listed. Returns its row, or -1.
    int keepLateCarrier(int carrierHz);

    // Appends lines with their names and what was measured for them, as a session or a
    // journal left them.
    void appendLines(const std::vector<Journal::Line> &lines);
    // Every line as a session keeps it.
    std::vector<Journal::Line> allLines() const;

    // A line's name as people read it; empty when it has none. Names are kept as UTF-8.
    QString nameAt(int row) const;
    QStringList names() const;
    void setName(int row, const QString &name);

    // Removes a line; returns the row to select next, -1 when the list is left empty.
    int removeAt(int row);
    void clear();

    QByteArray recordAt(int row) const;
    QByteArrayList allRecords() const;
    int carrierHzAt(int row) const;
    bool overflowAt(int row) const;
    // The carrier measured for each line, 0 where none was.
    QList<int> carriers() const;

private:
    struct Line {
        QByteArray record;
        // The Latin-1 picture of record, made once: the view asks for it on every paint.
        QString text;
        QByteArray name;
        int carrierHz = 0;
        bool overflow = false;
    };

    bool hasRow(int row) const { return row >= 0 && row < int(m_lines.size()); }

    std::vector<Line> m_lines;
    QPersistentModelIndex m_lastCapture;
};
