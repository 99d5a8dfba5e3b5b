#pragma once

#include <QObject>
#include <QString>

class InformationArea;
class PortCommands;
class ReceiverLinks;
class RecordListModel;

// The information area's first line: which receiver the window listens on, how many
// lines the list holds and, while it holds none, how to get some. It is set again after every port command or
// lost link and every change to the list's rows; the area leaves its document alone when the text comes out
// the same.
class StatusLine : public QObject {
    Q_OBJECT
public:
    StatusLine(InformationArea &information, const ReceiverLinks &links, const PortCommands &ports,
               const RecordListModel &records, QObject *parent = nullptr);

private:
    void refresh();
    QString linkText() const;

    InformationArea &m_information;
    const ReceiverLinks &m_links;
    const RecordListModel &m_records;
};
