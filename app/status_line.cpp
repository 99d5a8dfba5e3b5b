#include "app/status_line.h"

#include "app/information_area.h"
#include "app/port_commands.h"
#include "app/record_list_model.h"
#include "capture/device_access.h"
#include "capture/lirc_link.h"
#include "capture/receiver_links.h"
#include "capture/serial_link.h"

namespace {

const QString Separator = QStringLiteral(" · ");

QString lineCount(int count)
{
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}

// A first step for someone who has brought in nothing yet: with a receiver open only a
// signal is missing; without one, the simulator the README describes lets them try the
// window at once.
QString firstSteps(bool connected)
{
    if (connected)
        return QStringLiteral("aim a remote at the receiver and press a button, or open a file "
                              "(File > Open, Ctrl+O)");
    return QStringLiteral("to begin, connect a receiver, open a file (File > Open, Ctrl+O), or try "
                          "the simulator: build/tools/ir-receiver-sim/ir-receiver-sim --link /tmp/ttyIR, "
                          "then connect to /tmp/ttyIR");
}

} // namespace

StatusLine::StatusLine(InformationArea &information, const ReceiverLinks &links, const PortCommands &ports,
                       const RecordListModel &records, QObject *parent)
    : QObject(parent)
    , m_information(information)
    , m_links(links)
    , m_records(records)
{
    connect(&ports, &PortCommands::linkChanged, this, &StatusLine::refresh);
    connect(&records, &RecordListModel::rowsInserted, this, &StatusLine::refresh);
    connect(&records, &RecordListModel::rowsRemoved, this, &StatusLine::refresh);
    connect(&records, &RecordListModel::modelReset, this, &StatusLine::refresh);
    refresh();
}

void StatusLine::refresh()
{
    QString line = linkText() + Separator + lineCount(m_records.rowCount());
    // Only with nothing listed: the two sample lines a first start shows are something to
    // look at, and the area is small.
    if (m_records.rowCount() == 0)
        line += Separator + firstSteps(m_links.Connected());
    m_information.setLine(InformationSection::Status, line);
}

QString StatusLine::linkText() const
{
    if (!m_links.Connected())
        return QStringLiteral("Not connected");
    const QString path = DeviceAccess::devicePath(m_links.portName());
    if (m_links.kernelLink()->Connected())
        return QStringLiteral("Listening on %1 (kernel IR)").arg(path);
    return QStringLiteral("Listening on %1 · %2 baud").arg(path).arg(SerialLink::BaudRate);
}
