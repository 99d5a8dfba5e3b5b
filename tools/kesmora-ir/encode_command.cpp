/*
 * Makes a signal from a protocol name and FIELD=VALUE arguments and writes it to stdout, as a
 * record line by default or as a file of another format. The steps depend on one another: the
 * protocol decides how the fields are parsed, and the fields make the signal. The result is held
 * as an ImportedSignal, from which both kinds of output are derived. Apart from usage errors, a
 * failed step prints one message and exits 1.
 */
#include "command_line.h"
#include "commands.h"

#include "formats/signal_conversion.h"
#include "send/signal_maker.h"

#include <cstdio>

namespace KesmoraIr {

namespace {

QString protocolNames()
{
    QStringList names;
    for (const Sending::ProtocolChoice &protocol : Sending::signalProtocols())
        names << protocol.shownName();
    return names.join(QStringLiteral(", "));
}

// Returns the exit status so that a caller can report and leave in one statement; no usage is
// printed, unlike usageError.
int fail(const QString &message)
{
    std::fprintf(stderr, "kesmora-ir: %s\n", qPrintable(message));
    return ExitBadInput;
}

} // namespace

int runEncode(const QStringList &arguments)
{
    const ParsedCommandLine parsed = parseCommandLine(
        "encode", {Option::Repeat, Option::To, Option::Unit, Option::Carrier, Option::Name}, arguments);
    if (!parsed.commandLine)
        return parsed.exitStatus;
    const CommandLine &options = *parsed.commandLine;
    if (options.inputs.isEmpty())
        return usageError("encode", QStringLiteral("PROTOCOL is needed"));

    const Sending::ProtocolChoice *protocol = Sending::findSignalProtocol(options.inputs.constFirst());
    if (!protocol)
        return fail(QStringLiteral("unknown protocol '%1'; known: %2")
                        .arg(options.inputs.constFirst(), protocolNames()));
    // The first input is the protocol, so the assignments start at index 1.
    const Sending::ParsedFields fields = Sending::parseFieldAssignments(*protocol, options.inputs.mid(1));
    if (!fields.error.isEmpty())
        return fail(fields.error);
    const Sending::MakeResult made = Sending::makeSignal(*protocol, fields.fields, options.repeat);
    if (!made.signal)
        return fail(made.error);

    IrFormats::ImportedSignal signal;
    signal.name = options.baseName.isEmpty() ? protocol->name : options.baseName;
    signal.us = made.signal->us;
    // The option wins; 0 means it was not given, and the made signal's own carrier is kept.
    signal.carrierHz = options.carrierHz > 0 ? options.carrierHz : made.signal->carrierHz;
    signal.dutyCycle = made.signal->dutyCycle;
    const IrFormats::Format format = options.format.value_or(IrFormats::Format::Raw);
    if (format == IrFormats::Format::Raw) {
        const std::optional<QByteArray> record = IrFormats::recordOfImported(signal, options.unitUs);
        if (!record)
            return fail(IrFormats::recordLineProblem(signal, options.unitUs));
        std::fwrite(record->constData(), 1, size_t(record->size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    IrFormats::ConversionSettings settings;
    settings.unitUs = options.unitUs;
    // Holds the option alone, 0 when not given; the carrier chosen above goes to
    // exportSignalFromTrain as its last argument.
    settings.carrierHz = options.carrierHz;
    const std::optional<IrDecode::PulseTrain> train = IrFormats::trainOfImported(signal, options.unitUs);
    if (!train)
        return fail(QStringLiteral("the signal cannot be written"));
    IrFormats::ExportSignal exported =
        IrFormats::exportSignalFromTrain(*train, signal.name, settings, signal.carrierHz);
    // The duty cycle is no argument of the call above, so it is copied over separately.
    exported.dutyCycle = signal.dutyCycle;
    const IrFormats::ExportResult file = IrFormats::exportSignals(format, {exported}, signal.name);
    for (const QString &warning : file.warnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    std::fwrite(file.text.constData(), 1, size_t(file.text.size()), stdout);
    return 0;
}

} // namespace KesmoraIr
