#pragma once

#include <QListView>

class RecordListModel;
class RecordSelection;

// The record list as the window shows it: one line a record, one of them selected, each
// drawn with its code tag. It owns the records' model and the selection the program
// moves, and says when the user asks with the Delete key for the selected line to go.
class RecordListView : public QListView {
    Q_OBJECT
public:
    explicit RecordListView(QWidget *parent = nullptr);

    RecordListModel &records() const { return *m_records; }
    RecordSelection &selection() const { return *m_selection; }

signals:
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordListModel *m_records;
    RecordSelection *m_selection;
};
