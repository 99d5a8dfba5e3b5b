// ir-receiver-sim: a stand-in for the IR receiver on a pseudo-terminal, for trying the
// capture without hardware.

#include "options.h"
#include "port_symlink.h"
#include "simulator_terminal.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// 57600 baud, 8N1: ten bit times a byte.
constexpr qint64 BytesPerSecond = 5760;
// A serial driver hands bytes on in pieces of varying size.
constexpr int LargestPiece = 64;
// After the last record, how long to wait for a reader that takes nothing.
constexpr auto DrainGrace = 2s;

// False when a stop signal came first.
bool sleepUntil(Clock::time_point deadline)
{
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto wait = StopSignals::waitFor(-1, 0, deadline - now);
        if (wait == StopSignals::Wait::Stopped || wait == StopSignals::Wait::Failed)
            return false;
    }
    return !StopSignals::requested();
}

// Sends frames in pieces of random size, paced like the serial line unless told not to.
class Sender {
public:
    Sender(SimulatorTerminal &terminal, bool paced)
        : m_terminal(terminal)
        , m_paced(paced)
    {
    }

    SimulatorTerminal::Write send(QByteArrayView frame)
    {
        m_wire = std::max(m_wire, Clock::now());
        while (!frame.isEmpty()) {
            const qsizetype size = std::min<qsizetype>(frame.size(), 1 + m_random.bounded(LargestPiece));
            if (m_paced) {
                // A piece is handed on once its last byte has crossed the wire.
                m_wire += std::chrono::nanoseconds(size * 1'000'000'000 / BytesPerSecond);
                if (!sleepUntil(m_wire))
                    return SimulatorTerminal::Write::Stopped;
            }
            const auto written = m_terminal.writeAll(frame.first(size));
            if (written != SimulatorTerminal::Write::Done)
                return written;
            frame = frame.sliced(size);
            // Time spent waiting for a reader is not made up for with a burst.
            m_wire = std::max(m_wire, Clock::now());
        }
        return SimulatorTerminal::Write::Done;
    }

private:
    SimulatorTerminal &m_terminal;
    bool m_paced;
    QRandomGenerator m_random{QRandomGenerator::global()->generate()};
    Clock::time_point m_wire;
};

// Waits until the reader has taken every byte, or has taken nothing for a while.
void waitUntilRead(const SimulatorTerminal &terminal)
{
    int lastUnread = terminal.unread();
    auto progress = Clock::now();
    int emptyChecks = 0;
    // Bytes may still be on their way into the slave's queue: it must stay empty twice.
    while (emptyChecks < 2) {
        if (!sleepUntil(Clock::now() + 50ms))
            return;
        const int unread = terminal.unread();
        if (unread < 0)
            return;
        emptyChecks = unread == 0 ? emptyChecks + 1 : 0;
        if (unread < lastUnread)
            progress = Clock::now();
        else if (unread > 0 && Clock::now() - progress > DrainGrace) {
            std::fprintf(stderr, "ir-receiver-sim: %d bytes were not read\n", unread);
            return;
        }
        lastUnread = unread;
    }
}

// One line from standard input without its line end; nothing at the end of input or on a
// stop signal.
std::optional<QByteArray> readInputLine()
{
    QByteArray line;
    for (;;) {
        const auto wait = StopSignals::waitFor(STDIN_FILENO, POLLIN, std::chrono::hours(24));
        if (wait == StopSignals::Wait::Stopped || wait == StopSignals::Wait::Failed)
            return std::nullopt;
        if (wait != StopSignals::Wait::Ready)
            continue;
        char byte;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return line.isEmpty() ? std::nullopt : std::optional(line);
        if (byte == '\n')
            return line;
        line += byte;
    }
}

// Sends one record as the receiver frames it; an exit code when the simulator must end.
std::optional<int> sendRecord(Sender &sender, const SimulatorTerminal &terminal, const Options &options,
                              const QByteArray &record)
{
    QByteArray frame = 's' + record + 'e';
    if (options.lineEnds)
        frame += "\r\n";
    switch (sender.send(frame)) {
    case SimulatorTerminal::Write::Done:
        return std::nullopt;
    case SimulatorTerminal::Write::Stopped:
        return 0;
    case SimulatorTerminal::Write::Failed:
        std::fprintf(stderr, "ir-receiver-sim: %s\n", qPrintable(terminal.errorString()));
        return 1;
    }
    return 1;
}

// A held button repeats its code about every 110 ms.
constexpr auto HeldRepeat = 110ms;

// Presses the buttons standard input names, until it ends or a stop signal comes.
int playRemote(Sender &sender, const SimulatorTerminal &terminal, const Options &options)
{
    std::printf("buttons: %s\n", qPrintable(options.buttonNames.join(QStringLiteral(", "))));
    std::fflush(stdout);
    static const QRegularExpression held(QStringLiteral("^(.*\\S)\\s+x(\\d+)$"));
    qsizetype next = 0;
    while (const std::optional<QByteArray> input = readInputLine()) {
        QString name = QString::fromLocal8Bit(*input).trimmed();
        int presses = 1;
        if (const QRegularExpressionMatch match = held.match(name); match.hasMatch()) {
            name = match.captured(1);
            presses = std::clamp(match.captured(2).toInt(), 1, 1000);
        }
        qsizetype index = next;
        if (!name.isEmpty()) {
            index = options.buttonNames.indexOf(name);
            for (qsizetype i = 0; index < 0 && i < options.buttonNames.size(); ++i)
                if (options.buttonNames[i].compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            if (index < 0) {
                std::fprintf(stderr, "ir-receiver-sim: no button \"%s\"\n", qPrintable(name));
                continue;
            }
        }
        for (int press = 0; press < presses; ++press) {
            if (press > 0 && !sleepUntil(Clock::now() + HeldRepeat))
                return 0;
            if (const auto exitCode = sendRecord(sender, terminal, options, options.records[index]))
                return *exitCode;
        }
        std::printf("pressed %s\n", qPrintable(options.buttonNames[index]));
        std::fflush(stdout);
        next = (index + 1) % options.records.size();
    }
    waitUntilRead(terminal);
    return 0;
}

// Waits for a line or the end of standard input (which starts the sending too); false
// when a stop signal came first.
bool waitForStart()
{
    readInputLine();
    return !StopSignals::requested();
}

} // namespace

int main(int argc, char *argv[])
{
    StopSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ir-receiver-sim");

    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;

    SimulatorTerminal terminal;
    if (const auto error = terminal.open()) {
        std::fprintf(stderr, "ir-receiver-sim: %s\n", qPrintable(*error));
        return 1;
    }
    PortSymlink link;
    if (!options->linkPath.isEmpty()) {
        if (const auto error = link.create(options->linkPath, terminal.slavePath())) {
            std::fprintf(stderr, "ir-receiver-sim: %s\n", qPrintable(*error));
            return 1;
        }
    }
    std::printf("%s\n", terminal.slavePath().constData());
    std::fflush(stdout);

    if (options->startOnInput && !waitForStart())
        return 0;
    Sender sender(terminal, options->paced);
    if (!options->buttonNames.isEmpty())
        return playRemote(sender, terminal, *options);
    for (quint64 sent = 0; options->count == 0 || sent < options->count; ++sent) {
        if (sent > 0 && !sleepUntil(Clock::now() + options->interval))
            return 0;
        const auto index = qsizetype(sent % quint64(options->records.size()));
        if (const auto exitCode = sendRecord(sender, terminal, *options, options->records[index]))
            return *exitCode;
    }
    waitUntilRead(terminal);
    return 0;
}
