// The real window, driven the way a person would: the simulated receiver's device path
// is typed into the port chooser, Enter pressed, "Connect to COM port" clicked. The
// window then runs its own event loop while this process measures its CPU time and
// memory and counts the lines of the record list.
//
//   bench_capture --simulator <ir-receiver-sim> --paced <seconds>
//       streams records at the line rate and reports the CPU share over that time;
//   bench_capture --simulator <ir-receiver-sim> --records <n>
//       sends n records as fast as they are read, then reports the resident memory and
//       how many records did not become lines.

#include "bench_report.h"

#include "main_window.h"
#include "pulse_record.h"
#include "serial_link.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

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

int measurePaced(TForm1 &form, QListWidget &list, QProcess &simulator, int seconds)
{
    // The bytes queued before the click arrive at once; let that burst pass.
    runFor(1000);
    const int linesBefore = list.count();
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    runFor(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const int lines = list.count() - linesBefore;
    stopSimulator(simulator);

    if (lines <= 0) {
        std::fprintf(stderr, "bench_capture: no record arrived in %d s\n", seconds);
        return 1;
    }
    figure("capture_line_rate_cpu_pct", 100 * cpu / wall, "%");
    detail("capture_line_rate_cpu_pct: %.2f s CPU in %.2f s, %d records (%.1f a second) at 57600 baud",
           cpu, wall, lines, lines / wall);
    keep(form.CurrentRecord.size());
    return 0;
}

int measureRecords(TForm1 &form, QListWidget &list, QProcess &simulator, int records,
                   int linesBefore, const QuietDialogs &said)
{
    const auto started = Clock::now();
    // The simulator ends once the port has taken every byte; framing may still be behind.
    const bool finished =
        runUntil([&] { return simulator.state() == QProcess::NotRunning; }, 240'000);
    if (!finished || simulator.exitStatus() != QProcess::NormalExit || simulator.exitCode() != 0) {
        std::fprintf(stderr, "bench_capture: the simulator did not send all %d records\n", records);
        stopSimulator(simulator);
        return 1;
    }
    // Done when every record is in, or when the list has stopped growing for a while.
    int lastCount = -1;
    auto lastChange = Clock::now();
    runUntil(
        [&] {
            if (list.count() != lastCount) {
                lastCount = list.count();
                lastChange = Clock::now();
            }
            return list.count() - linesBefore >= records
                   || Clock::now() - lastChange > std::chrono::seconds(3);
        },
        120'000);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    const int lines = list.count() - linesBefore;
    const QByteArray samples[] = {PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()};
    // A line that is neither sample was cut or joined wrongly, whatever the order.
    int altered = 0;
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = form.recordAt(linesBefore + i);
        altered += line != samples[0] && line != samples[1];
    }

    figure("capture_rss_mib", double(statusKiB("VmRSS")) / 1024, "MiB");
    figure("capture_records_lost", double(records - lines), "records");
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
    parser.addOptions({simulatorOption, pacedOption, recordsOption});
    parser.process(app);
    const int seconds = parser.value(pacedOption).toInt();
    const int records = parser.value(recordsOption).toInt();
    if (!parser.isSet(simulatorOption) || (seconds > 0) == (records > 0)) {
        std::fprintf(stderr, "bench_capture: give --simulator and one of --paced or --records\n");
        return 2;
    }

    auto dialogs = std::make_unique<QuietDialogs>();
    QuietDialogs &said = *dialogs;
    TForm1 form(std::move(dialogs));
    form.showMaximized();
    auto *list = form.findChild<QListWidget *>(QStringLiteral("ListBoxIRImpulsLegth"));
    if (!list) {
        std::fprintf(stderr, "bench_capture: the window has no record list\n");
        return 1;
    }
    runFor(200);

    QStringList arguments = {QStringLiteral("--interval"), QStringLiteral("0")};
    if (records > 0)
        arguments << QStringLiteral("--fast") << QStringLiteral("--count") << QString::number(records);
    QProcess simulator;
    const QString path = startSimulator(simulator, parser.value(simulatorOption), arguments);
    if (path.isEmpty()) {
        std::fprintf(stderr, "bench_capture: the simulator gave no device path\n");
        stopSimulator(simulator);
        return 1;
    }
    const int linesBefore = list->count();
    if (!connectWindow(form, path)) {
        stopSimulator(simulator);
        return 1;
    }

    if (seconds > 0)
        return measurePaced(form, *list, simulator, seconds);

    return measureRecords(form, *list, simulator, records, linesBefore, said);
}
