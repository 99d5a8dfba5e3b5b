/*
 * Sends the IR signals found in the given inputs through one output device, chosen once from the
 * device name. The device is settled before any input is read, then each input is read whole,
 * parsed, and its signals are converted to a pulse train, to timings and to a transmission before
 * being sent in order. Trouble with an input or a single signal is reported on stderr and skipped
 * over, while a failure of the device ends the run. Both kinds lead to the same exit status.
 */
#include "command_line.h"
#include "commands.h"

#include "capture/lirc_devices.h"
#include "capture/serial_link.h"
#include "formats/signal_conversion.h"
#include "send/lirc_transmitter.h"
#include "send/serial_transmitter.h"

#include <QFile>
#include <QSerialPort>
#include <QThread>

#include <cstdio>
#include <memory>

namespace KesmoraIr {

namespace {

// One way out: a kernel transmitter or the receiver's LED on its serial port.
class Transmitter {
public:
    // Needed because runSend destroys the chosen sender through a pointer to this base.
    virtual ~Transmitter() = default;
    // Returns nullopt on success, otherwise the text that runSend prints as it stands, so it
    // should say which device failed.
    virtual std::optional<QString> send(const Sending::Transmission &transmission) = 0;
};

// Construction only stores the path, so there is no open step as for the serial port; a problem
// with the device shows up in send.
class KernelTransmitter : public Transmitter {
public:
    explicit KernelTransmitter(QString path)
        : m_path(std::move(path))
    {
    }
    std::optional<QString> send(const Sending::Transmission &transmission) override
    {
        return Sending::sendThroughLirc(*m_calls, m_path, transmission);
    }

private:
    QString m_path;
    std::unique_ptr<Sending::DeviceCalls> m_calls = Sending::systemDeviceCalls();
};

// The port is a member, so once opened it serves every signal of the run and closes with this
// object. open() must succeed before send() is called.
class SerialTransmitter : public Transmitter {
public:
    explicit SerialTransmitter(const QString &path)
    {
        m_port.setPortName(path);
        m_port.setBaudRate(SerialLink::BaudRate);
    }
    std::optional<QString> open()
    {
        if (!m_port.open(QIODevice::ReadWrite))
            return QStringLiteral("Cannot open %1: %2").arg(m_port.portName(), m_port.errorString());
        return std::nullopt;
    }
    std::optional<QString> send(const Sending::Transmission &transmission) override
    {
        return Sending::sendThroughSerial(m_port, m_port.portName(), transmission);
    }

private:
    QSerialPort m_port;
};

// Leaves error untouched on success, so the caller must pass it in empty and can then tell an
// empty input from one that could not be opened.
QByteArray readInput(const QString &input, QString &error)
{
    QFile file;
    // In the file branch the comma operator sets the name first and yields the result of open.
    // Standard input is opened from the C stream and needs no name.
    const bool opened = input == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(input), file.open(QIODevice::ReadOnly));
    if (!opened)
        error = file.errorString();
    return opened ? file.readAll() : QByteArray();
}

} // namespace

int runSend(const QStringList &arguments)
{
    const ParsedCommandLine parsed =
        parseCommandLine("send", {Option::Device, Option::Carrier, Option::Repeat, Option::Unit}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;
    if (options.device.isEmpty())
        return usageError("send", QStringLiteral("--device PATH is needed"));

    std::unique_ptr<Transmitter> transmitter;
    if (LircDevices::isLircName(options.device)) {
        transmitter = std::make_unique<KernelTransmitter>(options.device);
    } else {
        // Kept under its own type until it is open, because open() is not part of Transmitter;
        // only then does ownership move to the shared pointer.
        auto serial = std::make_unique<SerialTransmitter>(options.device);
        if (const auto error = serial->open()) {
            std::fprintf(stderr, "kesmora-ir: %s\n", qPrintable(*error));
            return ExitBadInput;
        }
        transmitter = std::move(serial);
    }

    IrFormats::ConversionSettings settings;
    settings.unitUs = options.unitUs;
    settings.carrierHz = options.carrierHz;
    const QStringList inputs = options.inputs.isEmpty() ? QStringList{QStringLiteral("-")} : options.inputs;
    bool allSent = true;
    for (const QString &input : inputs) {
        QString error;
        const QByteArray content = readInput(input, error);
        // After a read error the empty result is only a filler: the test below checks error first,
        // so read.error is dereferenced only when parsing failed.
        const IrFormats::ImportResult read =
            error.isEmpty() ? IrFormats::importContent(content) : IrFormats::ImportResult{};
        if (!error.isEmpty() || read.error) {
            std::fprintf(stderr, "kesmora-ir: %s: %s\n", qPrintable(input),
                         qPrintable(error.isEmpty() ? QStringLiteral("line %1: expected %2")
                                                          .arg(read.error->line)
                                                          .arg(read.error->expected)
                                                    : error));
            allSent = false;
            continue;
        }
        // Skipped signals don't stop the others: they are reported before any signal of this input
        // goes out, and only the exit status remembers them.
        for (const IrFormats::SkippedSignal &skipped : read.skipped) {
            std::fprintf(stderr, "kesmora-ir: %s:%d: %s\n", qPrintable(input), skipped.line,
                         qPrintable(skipped.reason));
            allSent = false;
        }
        for (const IrFormats::ImportedSignal &signal : read.signalList) {
            const auto train = IrFormats::trainOfImported(signal, options.unitUs);
            if (!train) {
                std::fprintf(stderr, "kesmora-ir: %s:%d: expected %s\n", qPrintable(input), signal.line,
                             qPrintable(IrFormats::unknownCodeText(signal)));
                allSent = false;
                continue;
            }
            // The timings alternate between pulse and gap, beginning with a pulse. Four values
            // thus end in a gap, which is waited out after sending; three end in a pulse and bring
            // no wait.
            const IrFormats::ExportSignal exported =
                IrFormats::exportSignalFromTrain(*train, signal.name, settings, signal.carrierHz);
            // The repeat count is raised to at least 1, so 0 sends once and 3 stays 3.
            const auto transmission = Sending::transmissionOf(exported.us, exported.carrierHz,
                                                              signal.dutyCycle, std::max(options.repeat, 1));
            if (const QString *problem = std::get_if<QString>(&transmission)) {
                std::fprintf(stderr, "kesmora-ir: %s:%d: %s\n", qPrintable(input), signal.line,
                             qPrintable(*problem));
                allSent = false;
                continue;
            }
            // A device failure would likely hit the following signals too, so it returns at once
            // and leaves the remaining signals and inputs unsent.
            if (const auto failure = transmitter->send(std::get<Sending::Transmission>(transmission))) {
                std::fprintf(stderr, "kesmora-ir: %s\n", qPrintable(*failure));
                return ExitBadInput;
            }
            // The next signal follows after this one's trailing gap, as a remote's would.
            if (exported.us.size() % 2 == 0)
                QThread::usleep(quint64(exported.us.back()));
        }
    }
    return allSent ? 0 : ExitBadInput;
}

} // namespace KesmoraIr
