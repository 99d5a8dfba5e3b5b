// Any bytes as IRP notation. Parsing must not crash and must place an error inside the
// text; a protocol it accepts is sent with its smallest field values and the signal read
// back, which must not crash either (whether it reads back is the unit tests' matter:
// a made-up notation may well be ambiguous), and must read the same with and without
// reasons for a failure.

#include "irp/irp.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QByteArray &what)
{
    std::fprintf(stderr, "fuzz_irp: %s\n", what.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const Irp::ParseResult parsed = Irp::parse(text);
    if (!parsed.ok()) {
        if (parsed.error.position < 0 || parsed.error.position > text.size())
            fail("an error at " + QByteArray::number(parsed.error.position) + " in a text of "
                 + QByteArray::number(text.size()));
        if (parsed.error.message.isEmpty())
            fail("an error without a message");
        return 0;
    }
    Irp::Fields fields;
    for (const Irp::Parameter &parameter : parsed.protocol->parameters) {
        if (!parameter.defaultValue)
            fields[parameter.name] = parameter.minimum;
    }
    const Irp::EncodeResult sent = Irp::encode(*parsed.protocol, fields, 1);
    if (!sent.ok())
        return 0;
    for (const double d : sent.encoding->signal) {
        if (!std::isfinite(d) || d <= 0)
            fail("a signal with a duration of " + QByteArray::number(d));
    }
    if (!sent.encoding->signal.empty() && sent.encoding->signal.size() < 2000) {
        // Reading without reasons, as the protocol table does, must read the same.
        const Irp::DecodeResult given = Irp::decode(*parsed.protocol, sent.encoding->signal);
        const Irp::DecodeResult skipped =
            Irp::decode(*parsed.protocol, sent.encoding->signal, Irp::Reasons::Skipped);
        if (given.ok != skipped.ok || given.fields != skipped.fields)
            fail("reading with and without reasons disagrees");
    }
    return 0;
}
