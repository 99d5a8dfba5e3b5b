// mode2 text and ir-ctl send files: pulses and spaces in microseconds.

#include "formats/format_text.h"
#include "formats/kernel_scancodes.h"
#include "formats/pulse_text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace IrFormats {

namespace {

bool isKeyword(QByteArrayView word)
{
    return word == "pulse" || word == "space" || word == "timeout" || word == "carrier";
}

// What LIRC's mode2 prints on standard output before the durations, as root, as another
// user, or while it looks for the device.
bool isStatusLine(QByteArrayView text)
{
    for (const char *start : {"Warning:", "Using driver", "Using device", "Trying device", "Running as",
                              "Dropping root", "Please "}) {
        if (text.startsWith(start))
            return true;
    }
    return false;
}

// Both "#" (ir-ctl, LIRC) and "//" (hand-made files) start a comment.
QByteArrayView beforeComment(QByteArrayView text)
{
    qsizetype at = text.indexOf('#');
    const qsizetype slashes = text.indexOf("//");
    if (slashes >= 0 && (at < 0 || slashes < at))
        at = slashes;
    return trimmed(at < 0 ? text : text.first(at));
}

QByteArrayView commentOf(QByteArrayView text)
{
    const qsizetype at = text.indexOf('#');
    return at < 0 ? QByteArrayView() : trimmed(text.sliced(at + 1));
}

// A duration of mode2's -m layout or ir-ctl's list: "+N" a pulse, "-N" a space, and
// "N-pulse" or "N-space" where mode2 found one out of the order it expected.
struct Value {
    qint64 us = 0;
    std::optional<bool> pulse;
};

std::optional<Value> valueOf(QByteArrayView word)
{
    Value value;
    if (word.startsWith('+') || word.startsWith('-')) {
        value.pulse = word.front() == '+';
        word = word.sliced(1);
    } else if (word.endsWith("-pulse") || word.endsWith("-space")) {
        value.pulse = word.endsWith("-pulse");
        word.chop(6);
    }
    const auto number = wholeNumber(word);
    if (!number)
        return std::nullopt;
    value.us = *number;
    return value;
}

// "carrier 38000Hz", as ir-ctl -r reports a measured carrier in a comment.
std::optional<int> carrierComment(QByteArrayView comment)
{
    if (!comment.startsWith("carrier "))
        return std::nullopt;
    QByteArrayView number = comment.sliced(8);
    const qsizetype end = number.indexOf("Hz");
    if (end < 0)
        return std::nullopt;
    const auto hz = positiveNumber(number.first(end));
    return hz ? std::optional<int>(int(*hz)) : std::nullopt;
}

// Signals as a receiver separates them: a space of ReceiverTimeoutUs or more, a timeout
// or an overflow ends one. The space stays as the signal's trailing gap. When further
// space lines bring a shorter gap up to the timeout, they are the pause between two
// signals and belong to neither: that is how our files keep a short gap exact.
class PulseCollector {
public:
    explicit PulseCollector(Format format) { m_result.format = format; }

    void pulse(qint64 us, int line)
    {
        if (us <= 0)
            return; // "pulse 0" takes no time and changes nothing
        if (m_signal.us.empty())
            m_signal.line = line;
        if (m_signal.us.size() % 2 == 1)
            m_signal.us.back() += double(us); // two pulses in a row are one
        else
            m_signal.us.push_back(double(us));
    }

    void space(qint64 us)
    {
        if (us <= 0 || m_signal.us.empty())
            return; // a leading space is only the time before the signal
        if (m_signal.us.size() % 2 == 1) {
            m_signal.us.push_back(double(us));
            if (double(us) >= ReceiverTimeoutUs)
                finish();
        } else if (m_signal.us.back() + double(us) >= ReceiverTimeoutUs) {
            finish();
        } else {
            m_signal.us.back() += double(us);
        }
    }

    // The receiver went idle: a signal ending with a pulse takes the timeout as its gap,
    // one that already ends with a space keeps that space.
    void timeout(qint64 us)
    {
        if (m_signal.us.size() % 2 == 1 && us > 0)
            m_signal.us.push_back(double(us));
        finish();
    }

    void setCarrier(int hz) { m_carrierHz = hz; }

    // A carrier ir-ctl measured, reported after the signal it belongs to.
    void measuredCarrier(int hz)
    {
        if (!m_signal.us.empty())
            m_signalCarrierHz = hz;
        else if (!m_result.signalList.empty())
            m_result.signalList.back().carrierHz = hz;
    }

    void finish()
    {
        if (!m_signal.us.empty()) {
            m_signal.carrierHz = m_signalCarrierHz ? m_signalCarrierHz : m_carrierHz;
            m_result.signalList.push_back(std::move(m_signal));
        }
        m_signal = ImportedSignal();
        m_signalCarrierHz = 0;
    }

    bool empty() const { return m_signal.us.empty(); }
    // Whether the next duration without a sign is a pulse, in a list of alternating ones.
    bool expectsPulse() const { return m_signal.us.size() % 2 == 0; }

    void add(ImportedSignal signal) { m_result.signalList.push_back(std::move(signal)); }
    void skip(SkippedSignal skipped) { m_result.skipped.push_back(std::move(skipped)); }
    ImportResult take() { return std::move(m_result); }

private:
    ImportResult m_result;
    ImportedSignal m_signal;
    int m_carrierHz = 0;
    int m_signalCarrierHz = 0;
};

void readScancode(PulseCollector &collector, QByteArrayView text, int line)
{
    collector.finish();
    const std::optional<KernelScancode> code = parseKernelScancode(text);
    const QString name = QString::fromLatin1(text.data(), text.size());
    const ScancodeTimings timings = timingsOfScancode(*code);
    if (!timings.error.isEmpty()) {
        collector.skip({line, name, timings.error});
        return;
    }
    ImportedSignal signal;
    signal.name = name;
    signal.line = line;
    signal.us = timings.us;
    signal.carrierHz = timings.carrierHz;
    collector.add(std::move(signal));
}

} // namespace

std::optional<Format> detectPulseText(QByteArrayView content)
{
    bool commented = false;
    for (const Line &line : linesOf(content)) {
        const QByteArrayView whole = trimmed(line.text);
        if (isStatusLine(whole))
            return Format::Mode2;
        const QByteArrayView text = beforeComment(whole);
        if (text.isEmpty()) {
            commented = commented || !whole.isEmpty();
            continue;
        }
        const std::vector<QByteArrayView> words = wordsOf(text, ',');
        if (words.empty())
            continue; // commas alone
        if (words.front() == "scancode")
            return Format::IrCtl;
        if (isKeyword(words.front()))
            return commented ? std::optional(Format::IrCtl) : std::nullopt;
        if (words.front().startsWith('+') || words.front().startsWith('-'))
            return Format::IrCtl;
        // mode2 -m: its first row opens with the long space before the first pulse, alone
        // on its line when it is longer than mode2's gap; no pulse lasts that long.
        bool marked = false;
        for (QByteArrayView word : words)
            marked = marked || word.endsWith("-pulse") || word.endsWith("-space");
        const auto first = wholeNumber(words.front());
        if (marked || (words.size() == 1 && first && double(*first) >= ReceiverTimeoutUs))
            return Format::Mode2;
        return std::nullopt;
    }
    return std::nullopt;
}

// mode2 lines and ir-ctl's lists of values in one reader: ir-ctl accepts both.
ImportResult readPulses(QByteArrayView content, Format format)
{
    PulseCollector collector(format);
    bool firstRow = true;
    for (const Line &line : linesOf(content)) {
        const QByteArrayView whole = trimmed(line.text);
        if (isStatusLine(whole))
            continue;
        const QByteArrayView comment = commentOf(whole);
        if (const auto hz = carrierComment(comment))
            collector.measuredCarrier(*hz);
        if (comment.startsWith("overflow"))
            collector.finish();
        const QByteArrayView text = beforeComment(whole);
        if (text.isEmpty())
            continue;
        const std::vector<QByteArrayView> words = wordsOf(text, ',');
        if (words.empty())
            continue; // commas alone
        const QByteArrayView key = words.front();
        if (key == "overflow" && words.size() == 1) {
            collector.finish(); // what the receiver lost leaves the two parts apart
            continue;
        }
        if (key == "scancode") {
            if (words.size() != 2 || !parseKernelScancode(words[1]))
                return failure(format, line.number, QStringLiteral("PROTOCOL:SCANCODE after scancode"));
            readScancode(collector, words[1], line.number);
            continue;
        }
        if (isKeyword(key)) {
            const auto number = words.size() == 2 ? wholeNumber(words[1]) : std::nullopt;
            if (!number)
                return failure(format, line.number,
                               QStringLiteral("one whole number after %1").arg(QLatin1String(key)));
            if (key == "carrier")
                collector.setCarrier(int(*number));
            else if (key == "timeout")
                collector.timeout(*number);
            else if (key == "pulse")
                collector.pulse(*number, line.number);
            else
                collector.space(*number);
            continue;
        }
        // mode2 -m rows: the first opens with the space before the first pulse, each later
        // one with a pulse. ir-ctl's values alternate across lines.
        for (size_t i = 0; i < words.size(); ++i) {
            const auto value = valueOf(words[i]);
            const bool zeroAllowed = format == Format::Mode2;
            if (!value || (value->us == 0 && !zeroAllowed))
                return failure(format, line.number,
                               QStringLiteral("a duration in µs above 0 (+N for a pulse, -N for a space)"));
            bool pulse = collector.expectsPulse();
            if (format == Format::Mode2)
                pulse = (i % 2 == 0) != firstRow;
            if (value->pulse)
                pulse = *value->pulse;
            if (pulse)
                collector.pulse(value->us, line.number);
            else
                collector.space(value->us);
        }
        firstRow = false;
    }
    collector.finish();
    ImportResult result = collector.take();
    // A file of nothing but scancodes we cannot make would otherwise read as nothing.
    if (result.signalList.empty() && !result.skipped.empty())
        return failure(format, result.skipped.front().line,
                       QStringLiteral("a scancode Kesmora can make into timings (%1)")
                           .arg(result.skipped.front().reason));
    if (result.signalList.empty())
        return failure(format, 1, QStringLiteral("at least one pulse"));
    return result;
}

namespace {

QString milliseconds(double us)
{
    return QString::number(us / 1000.0, 'f', 1);
}

// The signals as pulse and space lines, each followed by its trailing gap. Between two
// signals, a gap shorter than the receiver's timeout is followed by a further space of
// ReceiverTimeoutUs, so every reader (ours, LIRC's, ir-ctl's) keeps the signals apart and
// ours keeps the gap exact; LIRC and ir-ctl add the two up, as a pause between presses.
// What no reader would keep is named in a warning.
struct PulseLines {
    QByteArray text;
    QStringList warnings;
    // The values ir-ctl sends: spaces in a row joined, the last space left out.
    Values sent;
    // Every value the file holds.
    Values written;
    std::vector<const ExportSignal *> kept;
};

PulseLines pulseLines(const std::vector<ExportSignal> &signalList, bool namesAsComments)
{
    PulseLines lines;
    std::vector<const ExportSignal *> kept;
    for (const ExportSignal &signal : signalList) {
        if (signal.us.empty())
            lines.warnings += named(signal, QStringLiteral("no durations: left out"));
        else
            kept.push_back(&signal);
    }
    const auto addSpace = [&](qint64 us) {
        lines.text += "space " + QByteArray::number(us) + '\n';
        lines.written.push_back(us);
        if (lines.sent.size() % 2 == 0)
            lines.sent.back() += us;
        else
            lines.sent.push_back(us);
    };
    for (size_t s = 0; s < kept.size(); ++s) {
        const ExportSignal &signal = *kept[s];
        if (namesAsComments && !signal.name.isEmpty()) {
            QByteArray name = signal.name.toUtf8();
            name.replace('\n', ' ').replace('\r', ' ');
            lines.text += "# " + name + '\n';
        }
        const Values values = [&] {
            Values all;
            for (double d : signal.us)
                all.push_back(wholeUs(d));
            return all;
        }();
        for (size_t i = 0; i < values.size(); ++i) {
            if (i % 2 == 0) {
                lines.text += "pulse " + QByteArray::number(values[i]) + '\n';
                lines.written.push_back(values[i]);
                lines.sent.push_back(values[i]);
            } else {
                addSpace(values[i]);
            }
        }
        // Spaces between pulses, not the trailing gap.
        qint64 longInside = 0;
        for (size_t i = 1; i + 1 < values.size(); i += 2)
            longInside += double(values[i]) >= ReceiverTimeoutUs;
        if (longInside > 0) {
            const QString spaces =
                longInside == 1 ? QStringLiteral("a space") : QStringLiteral("%1 spaces").arg(longInside);
            lines.warnings +=
                named(signal, QStringLiteral("%1 of %2 ms or more inside the signal: readers split it there")
                                  .arg(spaces)
                                  .arg(ReceiverTimeoutUs / 1000));
        }
        if (s + 1 == kept.size())
            break;
        const bool hasGap = values.size() % 2 == 0;
        if (!hasGap)
            lines.warnings +=
                named(signal, QStringLiteral("no gap after the signal: a space of %1 ms keeps it apart "
                                             "from the next")
                                  .arg(ReceiverTimeoutUs / 1000));
        if (!hasGap || double(values.back()) < ReceiverTimeoutUs)
            addSpace(qint64(ReceiverTimeoutUs));
    }
    if (!lines.sent.empty() && lines.sent.size() % 2 == 0)
        lines.sent.pop_back();
    lines.kept = kept;
    if (kept.empty() && !signalList.empty())
        lines.warnings += QStringLiteral("no signal has durations: the file would be empty");
    return lines;
}

} // namespace

// LIRC's irpipe and file driver take pulse and space lines only: no comments, no carrier,
// no timeout lines. The file opens with a long space, as mode2's own output does: LIRC's
// decoder finds where a signal starts only after a space longer than the remote's gap.
ExportResult writeMode2(const std::vector<ExportSignal> &signalList)
{
    PulseLines lines = pulseLines(signalList, false);
    ExportResult result;
    if (!lines.text.isEmpty())
        result.text = "space 1000000\n" + lines.text;
    result.warnings = lines.warnings;
    std::set<int> carriers;
    int named = 0;
    bool duty = false;
    for (const ExportSignal *signal : lines.kept) {
        if (signal->carrierHz > 0)
            carriers.insert(signal->carrierHz);
        named += !signal->name.isEmpty();
        duty = duty || signal->dutyCycle > 0;
    }
    if (!carriers.empty()) {
        QStringList hz;
        for (int carrier : carriers)
            hz += QString::number(carrier);
        result.warnings +=
            QStringLiteral("carrier %1 Hz: mode2 files hold no carrier").arg(hz.join(QLatin1String(", ")));
    }
    if (named > 0)
        result.warnings += QStringLiteral("%1 names: mode2 files hold no names").arg(named);
    if (duty)
        result.warnings += QStringLiteral("duty cycles: mode2 files hold none");
    return result;
}

// The pulse/space form: Debian 12's ir-ctl refuses +N -N values under UTF-8 locales, and
// only this form carries the carrier. ir-ctl sends the whole file at one carrier; names go
// in comments. The last signal's trailing gap is written too: ir-ctl leaves it out when
// sending (with a warning, as for its own captures), and reading the file back keeps it.
ExportResult writeIrCtl(const std::vector<ExportSignal> &signalList)
{
    PulseLines lines = pulseLines(signalList, true);
    ExportResult result;
    result.warnings = lines.warnings;
    result.text = "# ir-ctl --send file: durations in microseconds\n";
    const int carrier = lines.kept.empty() ? 0 : lines.kept.front()->carrierHz;
    if (carrier > 0)
        result.text += "carrier " + QByteArray::number(carrier) + '\n';
    result.text += lines.text;
    for (const ExportSignal *signal : lines.kept) {
        if (signal->carrierHz != carrier)
            result.warnings +=
                named(*signal, QStringLiteral("carrier %1 Hz: ir-ctl sends the whole file at %2 Hz")
                                   .arg(signal->carrierHz)
                                   .arg(carrier));
        if (signal->dutyCycle > 0)
            result.warnings +=
                named(*signal, QStringLiteral("duty cycle %1 %: ir-ctl files hold none (ir-ctl -D sets it)")
                                   .arg(std::lround(signal->dutyCycle * 100)));
    }
    const Values &all = lines.sent;
    if (all.size() > 1024)
        result.warnings += QStringLiteral("%1 values: ir-ctl accepts at most 1024").arg(all.size());
    const auto outside =
        std::count_if(lines.written.begin(), lines.written.end(), [](qint64 v) { return v > 0xFFFFFE; });
    if (outside)
        result.warnings +=
            QStringLiteral("%1 values outside 1..16777214: ir-ctl accepts only values in that range")
                .arg(outside);
    // Summed as doubles: many durations far beyond any signal would overflow whole numbers.
    double total = 0;
    for (qint64 v : all)
        total += double(v);
    if (total > 500000)
        result.warnings +=
            QStringLiteral("%1 ms in total: the kernel sends at most 500 ms").arg(milliseconds(total));
    return result;
}

} // namespace IrFormats
