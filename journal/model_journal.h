#pragma once

#include "journal/journal_format.h"

#include <QObject>
#include <QPointer>

class QAbstractItemModel;

namespace Journal {

class JournalWriter;

// Keeps a journal of a record list: every line inserted, renamed, given a carrier,
// removed, and every clearing, as the model reports them. The model is read through its
// role names ("record", "name", "carrierHz", "overflow"), so any list model that holds
// records can be journalled. The lines the model holds at the start are written first,
// marked as the list's beginning.
class ModelJournal : public QObject {
    Q_OBJECT
public:
    ModelJournal(QAbstractItemModel *model, JournalWriter *writer, QObject *parent = nullptr);

    // The reference line for comparing, which lives outside the model; -1 for none.
    void setReferenceRow(int row);

private:
    Line lineAt(int row) const;
    void writeRows(int first, int last, bool base);

    QPointer<QAbstractItemModel> m_model;
    JournalWriter *m_writer;
    int m_recordRole = -1;
    int m_nameRole = -1;
    int m_carrierRole = -1;
    int m_overflowRole = -1;
};

} // namespace Journal
