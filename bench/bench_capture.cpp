// The real window, driven the way a person would: the simulated receiver's device path
// is typed into the port chooser, Enter pressed, "Connect to COM port" clicked. The
// window then runs its own event loop while this process measures its CPU time and
// memory and counts the lines of the record list.
//
//   bench_capture --simulator <ir-receiver-sim> --paced <seconds>
//       streams records at the line rate and reports the CPU share over that time;
//   bench_capture --simulator <ir-receiver-sim> --records <n>
//       sends n records as fast as they are read, then reports the resident memory and
//       how many records did not become lines, and how many times the line rate the
//       window kept up with;
//   bench_capture --burst <n> [--accessible]
//       writes n empty records ("se") into a pseudo-terminal in one write, three times,
//       and reports the longest time the window's event loop did not turn while framing
//       them (the median of the three), and how many records were lost.

#include "bench_report.h"

#include "app/main_window.h"
#include "app/user_dialogs.h"
#include "capture/serial_link.h"
#include "signal/pulse_record.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace BenchReport;

// Message boxes would wait for a person; here they are printed and counted.
class QuietDialogs : public UserDialogs {
public:
    void message(QMessageBox::Icon, const QString &caption, const QString &text) override
    {
        ++messages;
        std::fprintf(stderr, "bench_capture: the window said (%s): %s\n", qPrintable(caption),
                     qPrintable(text));
    }
    void beep() override {}
    QString chooseSaveFile(QFileDialog &) override { return {}; }
    QStringList chooseOpenFiles(QFileDialog &) override { return {}; }
    bool confirmExport(ExportDialog &) override { return false; }
    bool confirmDialog(QDialog &) override { return false; }
    int chooseItem(const QString &, const QString &, const QStringList &) override { return -1; }
    std::optional<QString> editText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }

    int messages = 0;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A "Vm...:" line of /proc/self/status in KiB, or -1.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// Runs the event loop until done() holds (checked every 50 ms) or the time runs out.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(50);
    if (!done())
        loop.exec();
    return done();
}

// Runs the loop until the list holds lines lines, or has stopped growing for three
// seconds (records were lost), or two minutes have gone by.
void waitForRecords(const QListView &list, int lines)
{
    int lastCount = -1;
    auto lastChange = Clock::now();
    runUntil(
        [&] {
            if (list.model()->rowCount() != lastCount) {
                lastCount = list.model()->rowCount();
                lastChange = Clock::now();
            }
            return list.model()->rowCount() >= lines || Clock::now() - lastChange > std::chrono::seconds(3);
        },
        120'000);
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts the simulator and returns the device path it prints first, or nothing.
QString startSimulator(QProcess &simulator, const QString &program, const QStringList &arguments)
{
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(program, arguments);
    if (!simulator.waitForStarted(5000))
        return {};
    while (!simulator.canReadLine()) {
        if (!simulator.waitForReadyRead(5000))
            return {};
    }
    return QString::fromLocal8Bit(simulator.readLine().trimmed());
}

// Types the path into the port chooser, presses Enter and clicks "Connect to COM port".
bool connectWindow(TForm1 &form, const QString &path)
{
    auto *chooser = form.findChild<QComboBox *>(QStringLiteral("ComComboBox1"));
    auto *connectButton = form.findChild<QPushButton *>(QStringLiteral("ButtonConnect"));
    auto *disconnectButton = form.findChild<QPushButton *>(QStringLiteral("ButtonDisconectCOM"));
    auto *link = form.findChild<SerialLink *>(QStringLiteral("ComPort1"));
    if (!chooser || !chooser->lineEdit() || !connectButton || !disconnectButton || !link) {
        std::fprintf(stderr, "bench_capture: the window lacks the port chooser or the buttons\n");
        return false;
    }
    QLineEdit *edit = chooser->lineEdit();
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : path) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    if (link->portName() != path) {
        std::fprintf(stderr, "bench_capture: typing %s chose \"%s\"\n", qPrintable(path),
                     qPrintable(link->portName()));
        return false;
    }
    connectButton->click();
    if (!disconnectButton->isEnabled()) {
        std::fprintf(stderr, "bench_capture: %s did not connect\n", qPrintable(path));
        return false;
    }
    return true;
}

void stopSimulator(QProcess &simulator)
{
    if (simulator.state() == QProcess::NotRunning)
        return;
    simulator.terminate();
    if (!simulator.waitForFinished(5000))
        simulator.kill();
    simulator.waitForFinished(2000);
}

// The longest time between two turns of the event loop while it runs: a precise 1 ms
// timer fires once a turn at most, so a gap between firings is time the loop was held.
class LoopStallMeter : public QObject {
public:
    LoopStallMeter()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(1);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            const double cpu = threadCpuMs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpuMs = cpu - m_lastCpuMs;
            }
            m_last = now;
            m_lastCpuMs = cpu;
            ++m_turns;
        });
    }
    void start()
    {
        m_last = Clock::now();
        m_lastCpuMs = threadCpuMs();
        m_ticks.start();
    }
    void stop() { m_ticks.stop(); }
    double longestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    // How much of the longest gap the window's thread spent running: the rest it waited
    // for a core on a busy machine.
    double longestCpuMs() const { return m_longestCpuMs; }
    int turns() const { return m_turns; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QTimer m_ticks;
    Clock::time_point m_last;
    double m_lastCpuMs = 0;
    Clock::duration m_longest{};
    double m_longestCpuMs = 0;
    int m_turns = 0;
};

struct BurstResult {
    double longestStallMs;
    double longestStallCpuMs;
    int lost;
    double seconds;
    int turns;
};

// Writes records empty records into the master in one blocking write (the kernel hands
// the bytes on as fast as the window reads) and runs the loop until all are listed.
BurstResult sendBurst(QListView &list, int master, int records)
{
    const QByteArray burst = QByteArray("se").repeated(records);
    const int linesBefore = list.model()->rowCount();
    LoopStallMeter meter;
    meter.start();
    const auto started = Clock::now();
    bool written = false;
    std::thread writer(
        [&] { written = ::write(master, burst.constData(), size_t(burst.size())) == burst.size(); });
    waitForRecords(list, linesBefore + records);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The paint that shows the last slice belongs to the burst too.
    runFor(100);
    meter.stop();
    writer.join();
    const int lost = written ? records - (list.model()->rowCount() - linesBefore) : records;
    return {meter.longestMs(), meter.longestCpuMs(), lost, seconds, meter.turns()};
}

// Several bursts into the same window; the machine may be busy with other work, so the
// median of their longest stalls is the figure and each one is shown beside it.
int measureBurst(TForm1 &form, QListView &list, int records, int bursts, bool accessible,
                 const QuietDialogs &said)
{
    if (accessible != QAccessible::isActive()) {
        std::fprintf(stderr, "bench_capture: the accessibility bridge is %s\n",
                     QAccessible::isActive() ? "on" : "off (no X server, session bus or AT-SPI bus?)");
        return 1;
    }
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("bench_capture: openpty");
        return 1;
    }
    termios raw;
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    const QString path = QString::fromLocal8Bit(::ttyname(slave));
    const auto closeBoth = qScopeGuard([&] {
        ::close(master);
        ::close(slave);
    });
    if (!connectWindow(form, path))
        return 1;
    runFor(200);

    std::vector<double> stalls;
    int lost = 0;
    QByteArray each;
    for (int i = 0; i < bursts; ++i) {
        const BurstResult burst = sendBurst(list, master, records);
        stalls.push_back(burst.longestStallMs);
        lost += burst.lost;
        each += QByteArray::number(burst.longestStallMs, 'f', 1) + " ms ("
                + QByteArray::number(burst.longestStallCpuMs, 'f', 1) + " ms of it running, "
                + QByteArray::number(burst.seconds, 'f', 2) + " s, " + QByteArray::number(burst.turns)
                + " turns)" + (i + 1 < bursts ? ", " : "");
        runFor(300);
    }
    const QByteArray prefix = accessible ? "capture_burst_a11y" : "capture_burst";
    figure((prefix + "_max_stall_ms").constData(), median(stalls), "ms");
    figure((prefix + "_records_lost").constData(), double(lost), "records");
    detail("%s: %d bursts of %d empty records (%d bytes) in one write each, accessibility %s; "
           "longest stall of each: %s; %d message boxes",
           prefix.constData(), bursts, records, 2 * records, accessible ? "on" : "off", each.constData(),
           said.messages);
    return 0;
}

int measurePaced(TForm1 &form, QListView &list, QProcess &simulator, int seconds)
{
    // Connecting dropped what the simulator queued before the click; let the line settle.
    runFor(1000);
    const int linesBefore = list.model()->rowCount();
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    runFor(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const int lines = list.model()->rowCount() - linesBefore;
    stopSimulator(simulator);

    if (lines <= 0) {
        std::fprintf(stderr, "bench_capture: no record arrived in %d s\n", seconds);
        return 1;
    }
    figure("capture_line_rate_cpu_pct", 100 * cpu / wall, "%");
    detail("capture_line_rate_cpu_pct: %.2f s CPU in %.2f s, %d records (%.1f a second) at 57600 baud", cpu,
           wall, lines, lines / wall);
    keep(form.CurrentRecord.size());
    return 0;
}

int measureRecords(TForm1 &form, QListView &list, QProcess &simulator, int records, int linesBefore,
                   const QuietDialogs &said)
{
    // When the last record became a line: the rate the window kept up with.
    Clock::time_point allListed{};
    QObject watching;
    QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, &watching, [&] {
        if (allListed == Clock::time_point{} && list.model()->rowCount() - linesBefore >= records)
            allListed = Clock::now();
    });
    // The simulator waits for this line, so no record is sent before the window connected
    // (connecting drops what waits on the line).
    simulator.write("\n");
    const auto started = Clock::now();
    // The simulator ends once the port has taken every byte; framing may still be behind.
    const bool finished = runUntil([&] { return simulator.state() == QProcess::NotRunning; }, 240'000);
    if (!finished || simulator.exitStatus() != QProcess::NormalExit || simulator.exitCode() != 0) {
        std::fprintf(stderr, "bench_capture: the simulator did not send all %d records\n", records);
        stopSimulator(simulator);
        return 1;
    }
    waitForRecords(list, linesBefore + records);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    const int lines = list.model()->rowCount() - linesBefore;
    const QByteArray samples[] = {PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()};
    // A line that is neither sample was cut or joined wrongly, whatever the order.
    int altered = 0;
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = form.recordAt(linesBefore + i);
        altered += line != samples[0] && line != samples[1];
    }

    figure("capture_rss_mib", double(statusKiB("VmRSS")) / 1024, "MiB");
    figure("capture_records_lost", double(records - lines), "records");
    if (allListed != Clock::time_point{}) {
        // The most records a second 57600 baud carries: 5760 bytes, each record with its
        // "s" and "e"; the simulator sends the two samples by turns.
        const double frameBytes = double(samples[0].size() + samples[1].size()) / 2 + 2;
        const double lineRate = 5760 / frameBytes;
        const double listingSeconds = std::chrono::duration<double>(allListed - started).count();
        const double rate = records / listingSeconds;
        figure("capture_headroom_x", rate / lineRate, "x");
        detail("capture_headroom_x: %d records (%.0f bytes each) listed in %.2f s, %.0f a second; "
               "the line carries at most %.1f a second",
               records, frameBytes, listingSeconds, rate, lineRate);
    }
    detail("capture_rss_mib: peak %.1f MiB; %d records framed and listed in %.1f s",
           double(statusKiB("VmHWM")) / 1024, lines, elapsed);
    detail("capture_records_lost: %d written, %d new lines, %d of them not as sent; %d message boxes "
           "(the link's loss when the simulator exits is expected)",
           records, lines, altered, said.messages);
    return altered > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TForm1::ApplicationTitle));

    QCommandLineParser parser;
    const QCommandLineOption simulatorOption("simulator", "The ir-receiver-sim program.", "path");
    const QCommandLineOption pacedOption("paced", "Stream at the line rate for <s> seconds.", "s");
    const QCommandLineOption recordsOption("records", "Send <n> records as fast as they are read.", "n");
    const QCommandLineOption burstOption("burst", "Write <n> empty records in one write, 3 times.", "n");
    const QCommandLineOption accessibleOption(
        "accessible", "With --burst: Qt's accessibility bridge must be on; name the figures _a11y.");
    parser.addOptions({simulatorOption, pacedOption, recordsOption, burstOption, accessibleOption});
    parser.process(app);
    const int seconds = parser.value(pacedOption).toInt();
    const int records = parser.value(recordsOption).toInt();
    const int burst = parser.value(burstOption).toInt();
    if ((seconds > 0) + (records > 0) + (burst > 0) != 1 || (burst == 0 && !parser.isSet(simulatorOption))) {
        std::fprintf(stderr, "bench_capture: give one of --burst, --paced or --records, the last "
                             "two with --simulator\n");
        return 2;
    }

    auto dialogs = std::make_unique<QuietDialogs>();
    QuietDialogs &said = *dialogs;
    TForm1 form(std::move(dialogs));
    form.showMaximized();
    auto *list = form.findChild<QListView *>(QStringLiteral("ListBoxIRImpulsLegth"));
    if (!list) {
        std::fprintf(stderr, "bench_capture: the window has no record list\n");
        return 1;
    }
    runFor(200);
    if (burst > 0)
        return measureBurst(form, *list, burst, 3, parser.isSet(accessibleOption), said);

    QStringList arguments = {QStringLiteral("--interval"), QStringLiteral("0")};
    if (records > 0)
        arguments << QStringLiteral("--fast") << QStringLiteral("--start-on-input")
                  << QStringLiteral("--count") << QString::number(records);
    QProcess simulator;
    const QString path = startSimulator(simulator, parser.value(simulatorOption), arguments);
    if (path.isEmpty()) {
        std::fprintf(stderr, "bench_capture: the simulator gave no device path\n");
        stopSimulator(simulator);
        return 1;
    }
    const int linesBefore = list->model()->rowCount();
    if (!connectWindow(form, path)) {
        stopSimulator(simulator);
        return 1;
    }

    if (seconds > 0)
        return measurePaced(form, *list, simulator, seconds);

    return measureRecords(form, *list, simulator, records, linesBefore, said);
}
