/*
 * Turns the selected line into a timed transmission and sends it by one of two routes: a kernel
 * device written to on a worker thread, or a receiver on a serial port that answers each line it
 * is given. A send picks its target, builds the signal and raises the busy flag; from then on both
 * routes must end in finish, which lowers the flag and reports the outcome. The serial route moves
 * on by replies and a timeout, so its state lives in members between events. Making a new signal
 * is separate: it appends a line to the list and sends nothing.
 */
#include "app/send_commands.h"

#include "app/information_area.h"
#include "app/main_menu.h"
#include "app/new_signal_dialog.h"
#include "app/record_list_model.h"
#include "app/record_selection.h"
#include "app/time_base.h"
#include "app/user_dialogs.h"
#include "capture/receiver_links.h"
#include "capture/serial_link.h"
#include "compare/code_tag.h"
#include "formats/signal_conversion.h"
#include "journal/journal_format.h"
#include "send/serial_transmitter.h"
#include "send/transmitters.h"

#include <QActionGroup>
#include <QMenu>
#include <QThread>
#include <QTimer>

namespace {

// A held key starts repeating its shortcut 500 to 660 ms after the press on the usual
// desktops, and then every 30 to 40 ms; a send of the same line that follows the last
// one this closely is the key still held.
constexpr qint64 HeldWithinMs = 750;

// Bounds the count in askRepeatCount, the one place that changes m_repeats, so the member stays
// within 1 to 100.
constexpr int MostRepeats = 100;

} // namespace

SendCommands::SendCommands(QWidget &window, UserDialogs &dialogs, RecordListModel &records,
                           RecordSelection &selection, TimeBase &timeBase, InformationArea &information,
                           Devices devices)
    : QObject(&window)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_records(records)
    , m_selection(selection)
    , m_timeBase(timeBase)
    , m_information(information)
    , m_devices(std::move(devices))
{
    m_send = MainMenu::makeAction(this, QStringLiteral("&Send selected line"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_T)}, "sendSelectedAction");
    m_whileHeld = MainMenu::makeAction(this, QStringLiteral("Send while &held"), {}, "sendWhileHeldAction");
    m_whileHeld->setCheckable(true);
    m_whileHeld->setToolTip(
        QStringLiteral("Holding Ctrl+T sends the line's repeat frames, as a remote's held key "
                       "does"));
    m_repeat = MainMenu::makeAction(this, QStringLiteral("&Repeat count: 1…"), {}, "sendRepeatCountAction");
    m_newSignal =
        MainMenu::makeAction(this, QStringLiteral("&New signal from a protocol…"), {}, "newSignalAction");
    m_transmitterGroup = new QActionGroup(this);
    m_replyTimeout = new QTimer(this);
    m_replyTimeout->setSingleShot(true);
    connect(m_send, &QAction::triggered, this, &SendCommands::sendSelected);
    connect(m_repeat, &QAction::triggered, this, &SendCommands::askRepeatCount);
    connect(m_newSignal, &QAction::triggered, this, &SendCommands::newSignal);
    // sendNextLine starts this timer and takeReplies stops it, so it fires when a written line has
    // had no answer in time. The name comes from m_receiverName, set when the send began.
    connect(m_replyTimeout, &QTimer::timeout, this, [this] {
        finish(QStringLiteral("%1 did not answer: this receiver cannot send (its firmware has no IR LED "
                              "sending, or the LED is not connected).")
                   .arg(m_receiverName));
    });
}

// A kernel transmitter's write cannot be stopped: the window waits for it to end.
SendCommands::~SendCommands()
{
    // The pointer is set until the finished handler has run. That handler is queued to this object
    // and cannot run while wait blocks, so the thread is deleted here instead.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void SendCommands::fillMenu(QMenu *menu)
{
    menu->addAction(m_send);
    menu->addAction(m_whileHeld);
    menu->addAction(m_repeat);
    m_transmitterMenu = menu->addMenu(QStringLiteral("&Transmitter"));
    m_transmitterMenu->setObjectName(QStringLiteral("TransmitterMenu"));
    // The submenu is filled anew whenever it opens, so devices plugged in or removed since the
    // last time are taken into account. As the connection is made here, listTransmitters finds
    // m_transmitterMenu already set.
    connect(m_transmitterMenu, &QMenu::aboutToShow, this, &SendCommands::listTransmitters);
    menu->addSeparator();
    menu->addAction(m_newSignal);
}

void SendCommands::listTransmitters()
{
    m_transmitterMenu->clear();
    for (QAction *action : m_transmitterGroup->actions())
        m_transmitterGroup->removeAction(action);
    // The serial receiver goes first and has an empty path, then come the kernel devices.
    // chosenTarget looks in the same order, so before any choice the ticked entry is the one a
    // send would take.
    QList<Target> targets;
    if (m_devices.serial.Connected())
        targets << Target{QString(), QStringLiteral("Receiver on %1").arg(m_devices.serial.portName())};
    const std::unique_ptr<Sending::DeviceCalls> calls = m_devices.calls();
    for (const Sending::KernelTransmitter &transmitter :
         Sending::kernelTransmitters(*calls, m_devices.devRoot, m_devices.rcClassRoot))
        targets << Target{transmitter.path, transmitter.name};
    const std::optional<Target> current = chosenTarget();
    for (const Target &target : targets) {
        QAction *action = m_transmitterMenu->addAction(target.name);
        action->setCheckable(true);
        // Compared by path alone, because the serial receiver's name is worded differently here
        // and in chosenTarget; its empty path matches in both.
        action->setChecked(current && current->kernelPath == target.kernelPath);
        m_transmitterGroup->addAction(action);
        // Ticking an entry with setChecked does not emit triggered, so showing the default does
        // not turn it into a fixed choice. The target is captured by value because the list is
        // gone when the user clicks.
        connect(action, &QAction::triggered, this, [this, target] { m_target = target; });
    }
    if (targets.isEmpty())
        m_transmitterMenu
            ->addAction(QStringLiteral("No transmitter: connect a receiver with an IR LED, or plug "
                                       "in a kernel IR transmitter"))
            ->setEnabled(false);
}

// The user's choice wins and is returned without looking whether the device is still there, which
// is why sendToReceiver tests the connection again. Without a choice the connected receiver comes
// before the first kernel device; nullopt means there is neither.
std::optional<SendCommands::Target> SendCommands::chosenTarget() const
{
    if (m_target)
        return m_target;
    if (m_devices.serial.Connected())
        return Target{QString(), QStringLiteral("the receiver on %1").arg(m_devices.serial.portName())};
    const std::unique_ptr<Sending::DeviceCalls> calls = m_devices.calls();
    const QList<Sending::KernelTransmitter> transmitters =
        Sending::kernelTransmitters(*calls, m_devices.devRoot, m_devices.rcClassRoot);
    if (transmitters.isEmpty())
        return std::nullopt;
    return Target{transmitters.constFirst().path, transmitters.constFirst().name};
}

// Nothing is changed until the selection, the target and the transmission have all passed their
// checks, so a send turned down here leaves the busy flag and the last row as they were.
void SendCommands::sendSelected()
{
    // A held key keeps triggering; while a signal is on its way the triggers are let go.
    if (m_busy)
        return;
    const int row = m_selection.selectedRow();
    if (row < 0) {
        m_information.setLine(InformationSection::Sending, QStringLiteral("Select the line to send."));
        return;
    }
    const std::optional<Target> target = chosenTarget();
    if (!target) {
        m_information.setLine(
            InformationSection::Sending,
            QStringLiteral("Nothing to send through: connect a receiver with an IR LED, or plug "
                           "in a kernel IR transmitter."));
        return;
    }
    const QByteArray record = m_records.recordAt(row);
    // Read once, so that the exported timings, the tag and the decoding of a held key all use the
    // same unit.
    const double unitUs = m_timeBase.unitUs();
    IrFormats::ConversionSettings settings;
    settings.unitUs = unitUs;
    const IrFormats::ExportSignal signal = IrFormats::exportSignalFromRecord(
        record, m_records.nameAt(row), settings, m_records.carrierHzAt(row));
    QString what = CodeTag::tagOfRecord(record, unitUs).text;
    if (!m_records.nameAt(row).isEmpty())
        what = QStringLiteral("“%1” (%2)").arg(m_records.nameAt(row), what);
    std::vector<double> us = signal.us;
    int repeats = m_repeats;
    // finish restarts m_sinceLast, so the time runs from the end of the last send and not from its
    // key press. A trigger 40 ms after that end counts as held, one after 800 ms sends the whole
    // line again. Before the first send has ended the timer is not valid.
    const bool held = m_whileHeld->isChecked() && row == m_lastRow && m_sinceLast.isValid()
                      && m_sinceLast.elapsed() < HeldWithinMs;
    if (held) {
        const IrDecode::Decoding decoding = IrDecode::decodeRecord(record, unitUs);
        // Where no code frame is found, or its protocol gives no repeat frame, the line's own
        // timings stay in place and the whole line is sent again.
        if (const IrDecode::Frame *frame = CodeTag::codeFrame(decoding.frames)) {
            const std::vector<double> repeat =
                IrDecode::encodeRepeat(IrDecode::protocolName(*frame), frame->fields);
            if (!repeat.empty()) {
                us = repeat;
                what += QStringLiteral(", repeat frame");
            }
        }
        // The held key does the repeating itself: with a count of 5, each trigger would otherwise
        // send five frames.
        repeats = 1;
    }
    // Holds either the transmission or the text of what prevents it.
    const auto transmission = Sending::transmissionOf(us, signal.carrierHz, signal.dutyCycle, repeats);
    if (const QString *problem = std::get_if<QString>(&transmission)) {
        m_information.setLine(InformationSection::Sending,
                              QStringLiteral("Cannot send this line: %1.").arg(*problem));
        return;
    }
    // Must be set before a route is started: sendToReceiver can call finish before it returns, and
    // setting the flag afterwards would leave it up and block later sends.
    m_busy = true;
    m_lastRow = row;
    // Kept in a member because finish needs the same words for its "Sent" line. Four significant
    // digits are shown: 37917 Hz reads "37.92" and 38000 Hz reads "38".
    m_sending = QStringLiteral("%1%2 at %3 kHz through %4")
                    .arg(what, repeats > 1 ? QStringLiteral(" ×%1").arg(repeats) : QString())
                    .arg(signal.carrierHz / 1000.0, 0, 'g', 4)
                    .arg(target->name);
    m_information.setLine(InformationSection::Sending, QStringLiteral("Sending %1…").arg(m_sending));
    if (target->kernelPath.isEmpty())
        sendToReceiver(std::get<Sending::Transmission>(transmission));
    else
        sendToKernel(*target, std::get<Sending::Transmission>(transmission));
}

void SendCommands::sendToKernel(const Target &target, const Sending::Transmission &transmission)
{
    // Shared by the thread and the finished handler. The thread writes it before finished is
    // emitted and the handler reads it after, so it needs no lock.
    auto result = std::make_shared<std::optional<QString>>();
    std::shared_ptr<Sending::DeviceCalls> calls = m_devices.calls();
    const QString path = target.kernelPath;
    // Everything the thread uses is captured by value, so it touches no member of this object
    // while the window goes on working.
    m_thread = QThread::create([calls, path, transmission, result] {
        *result = Sending::sendThroughLirc(*calls, path, transmission);
    });
    // Having this object as context brings the handler to its own thread, where members and the
    // information area may be changed.
    connect(m_thread, &QThread::finished, this, [this, result] {
        m_thread->deleteLater();
        m_thread = nullptr;
        finish(*result);
    });
    m_thread->start();
}

// Leaves through finish when it cannot start, since sendSelected has already raised the busy flag.
void SendCommands::sendToReceiver(const Sending::Transmission &transmission)
{
    SerialLink &serial = m_devices.serial;
    m_receiverName = serial.portName();
    if (!serial.Connected())
        return finish(QStringLiteral("The receiver is not connected."));
    if (!serial.canWrite())
        return finish(
            QStringLiteral("Cannot send through %1: the port is open for reading only. Ask for write "
                           "permission on it and connect again.")
                .arg(m_receiverName));
    const auto lines = Sending::sendLines(transmission);
    if (const QString *problem = std::get_if<QString>(&lines))
        return finish(QStringLiteral("Cannot send through %1: %2.").arg(m_receiverName, *problem));
    m_lines = std::get<QList<Sending::LinePiece>>(lines);
    // A fresh reader, so that nothing left from an earlier send is taken as the answer to this
    // one. The observer is set before the first write, so it is in place when the answer comes.
    m_replies = {};
    serial.setReadObserver([this](QByteArrayView bytes) { takeReplies(bytes); });
    sendNextLine();
}

// Needs at least one piece in m_lines, as takeFirst does not check. After the first line
// takeReplies sees to that by finishing once the list is empty.
void SendCommands::sendNextLine()
{
    const Sending::LinePiece piece = m_lines.takeFirst();
    if (!m_devices.serial.Write(piece.line))
        return finish(m_devices.serial.errorString());
    // The piece is gone when its answer arrives, so the gap that must follow it travels with the
    // timer.
    m_replyTimeout->setProperty("gapAfterUs", piece.gapAfterUs);
    // The receiver gets the line's own sending time plus the grace: a line of 120000 µs waits 120
    // ms and ReplyGraceMs more.
    m_replyTimeout->start(int(piece.durationUs / 1000) + Sending::ReplyGraceMs);
}

// Called while the capture reads the receiver's bytes: the reply is acted on after it.
void SendCommands::takeReplies(QByteArrayView bytes)
{
    // The bytes go to the reader even when no answer is awaited. A running timer marks a line as
    // unanswered, so replies that come during a gap or after the timeout are dropped.
    const QList<Sending::Reply> replies = m_replies.take(bytes);
    if (replies.isEmpty() || !m_replyTimeout->isActive())
        return;
    // Stopped at once, so that the timeout cannot end the send while the queued call below is
    // still waiting its turn.
    m_replyTimeout->stop();
    const Sending::Reply reply = replies.constFirst();
    const int gapMs = int(m_replyTimeout->property("gapAfterUs").toUInt() / 1000);
    // finish replaces the read observer, and this call came in through that observer; queuing lets
    // it return first.
    QMetaObject::invokeMethod(
        this,
        [this, reply, gapMs] {
            // A refusal ends the send with the remaining lines unsent, and an empty list means the
            // last line was accepted. Otherwise the next line waits for its gap, such as 45 ms for
            // 45000 µs.
            if (!reply.ok)
                finish(QStringLiteral("The receiver on %1 refused the signal: %2.")
                           .arg(m_receiverName, Sending::refusalText(reply.reason)));
            else if (m_lines.isEmpty())
                finish(std::nullopt);
            else
                QTimer::singleShot(gapMs, this, &SendCommands::sendNextLine);
        },
        Qt::QueuedConnection);
}

// The common end of both routes; nullopt means the signal was sent. A kernel send uses neither the
// observer nor the timer nor the lines. The clock for held keys restarts after a failure too.
void SendCommands::finish(const std::optional<QString> &failure)
{
    m_devices.serial.setReadObserver({});
    m_replyTimeout->stop();
    m_lines.clear();
    m_busy = false;
    m_sinceLast.start();
    m_information.setLine(InformationSection::Sending,
                          failure ? *failure : QStringLiteral("Sent %1.").arg(m_sending));
}

void SendCommands::askRepeatCount()
{
    const std::optional<QString> text =
        m_dialogs.editText(QStringLiteral("Repeat count"),
                           QStringLiteral("How many times the whole line is sent, its trailing gap between "
                                          "(1 to %1):")
                               .arg(MostRepeats),
                           QString::number(m_repeats));
    if (!text)
        return;
    bool ok = false;
    // Text that is not wholly a number fails: " 5 " gives 5, while "5x" and an empty field leave
    // ok false and the old count stands.
    const int count = text->trimmed().toInt(&ok);
    if (!ok || count < 1 || count > MostRepeats) {
        m_dialogs.message(
            QMessageBox::Warning, QStringLiteral("Repeat count"),
            QStringLiteral("The repeat count is a whole number from 1 to %1.").arg(MostRepeats));
        return;
    }
    m_repeats = count;
    m_repeat->setText(QStringLiteral("&Repeat count: %1…").arg(count));
}

void SendCommands::newSignal()
{
    NewSignalDialog dialog(&m_window);
    if (!m_dialogs.confirmDialog(dialog))
        return;
    // Without a signal, made.error holds the reason shown to the user.
    const Sending::MakeResult made =
        Sending::makeSignal(dialog.protocol(), dialog.fields(), dialog.repeats());
    if (!made.signal) {
        m_dialogs.message(QMessageBox::Warning, QStringLiteral("New signal"), made.error);
        return;
    }
    IrFormats::ImportedSignal signal;
    signal.name = dialog.codeName();
    signal.us = made.signal->us;
    signal.carrierHz = made.signal->carrierHz;
    const double unitUs = m_timeBase.unitUs();
    // The signal takes the same path as an imported one and is written in the present time unit.
    // If it does not fit a line, nothing is appended.
    const std::optional<QByteArray> record = IrFormats::recordOfImported(signal, unitUs);
    if (!record) {
        m_dialogs.message(QMessageBox::Warning, QStringLiteral("New signal"),
                          QStringLiteral("This signal cannot be a line: %1.")
                              .arg(IrFormats::recordLineProblem(signal, unitUs)));
        return;
    }
    m_records.appendLines({Journal::Line{*record, signal.name.toUtf8(), 0, false, false}});
    // Emitted after the append, so that listeners find the new line already in the list.
    emit recordsAppended(*record);
}
