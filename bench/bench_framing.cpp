// Framing speed: a long noisy stream against the memchr floor, and how the time for
// one long record fed byte by byte grows with its length.

#include "bench_report.h"

#include "capture/framing.h"
#include "signal/pulse_record.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace BenchReport;

constexpr qsizetype StreamSize = qsizetype(64) << 20;
constexpr int LargestChunk = 1025;
constexpr int LongestNoise = 32;

// Both counts are compared because the number of records alone would not show one that was cut
// short or ran on into noise. The bytes leave out the two markers.
struct Tally {
    qsizetype records = 0;
    qsizetype bytes = 0;
    bool operator==(const Tally &other) const { return records == other.records && bytes == other.bytes; }
};

// Sample records in random order, with noise between them that holds no marker, as a
// receiver on a line that also carries line ends and garbage would send.
QByteArray makeStream(QRandomGenerator &random)
{
    const QByteArray samples[] = {PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()};
    QByteArray stream;
    // The loop ends only after a whole record, so the stream runs somewhat past StreamSize; the
    // extra room is for that last record.
    stream.reserve(StreamSize + 1024);
    while (stream.size() < StreamSize) {
        const int noise = int(random.bounded(LongestNoise + 1));
        for (int i = 0; i < noise; ++i) {
            char byte;
            // An 's' here would open a record early and count noise as its content. The other 254
            // byte values, zero included, can occur.
            do
                byte = char(random.bounded(256));
            while (byte == 's' || byte == 'e');
            stream += byte;
        }
        stream += 's';
        stream += samples[random.bounded(2)];
        stream += 'e';
    }
    return stream;
}

std::vector<qsizetype> makeChunkSizes(QRandomGenerator &random, qsizetype total)
{
    std::vector<qsizetype> sizes;
    for (qsizetype left = total; left > 0;) {
        // bounded() stops below its argument, so a size is 1 to 1025 bytes. It is never zero,
        // which lets the loop end, and the minimum trims the last chunk so that the sizes add up
        // to exactly total.
        const qsizetype size = std::min<qsizetype>(left, 1 + random.bounded(LargestChunk));
        sizes.push_back(size);
        left -= size;
    }
    return sizes;
}

// The receive handler's path: append what one read returned, then step while a step
// can make progress.
void step(RecordFraming &framing, Tally &tally)
{
    // Two searches take turns: for a start while none is found, then for the end. One call can
    // yield several records when a chunk holds them. A search that finds nothing needs more input,
    // so it leaves the loop; a record begun here is finished in a later call, because the state
    // stays in framing.
    while (framing.hasWork()) {
        if (!framing.StartFound()) {
            if (!framing.SzukacPoczatek())
                break;
        } else if (const auto record = framing.SzukacKoniec()) {
            ++tally.records;
            tally.bytes += record->size();
        } else {
            break;
        }
    }
}

Tally frameChunks(const QByteArray &stream, const std::vector<qsizetype> &chunkSizes)
{
    // Framing starts afresh in each call, so repeated timed runs do the same work and carry no
    // partial record over.
    RecordFraming framing;
    Tally tally;
    const char *next = stream.constData();
    // The sizes must not add up to more than the stream, as the pointer moves on by them without a
    // bounds check.
    for (const qsizetype size : chunkSizes) {
        framing.append(QByteArrayView(next, size));
        next += size;
        step(framing, tally);
    }
    return tally;
}

// The floor: one memchr for each marker, each search starting where the last ended.
Tally scanMarkers(const QByteArray &stream)
{
    Tally tally;
    const char *at = stream.constData();
    const char *const end = at + stream.size();
    while (at < end) {
        const auto *start = static_cast<const char *>(std::memchr(at, 's', size_t(end - at)));
        if (!start)
            break;
        // Only 'e' is looked for here, so a second 's' would count as content. For "se" the start
        // is 0 and the stop 1, giving 1 - 0 - 1 = 0 bytes. If 's' is the last byte, the length is
        // 0, memchr finds nothing and the scan ends.
        const auto *stop = static_cast<const char *>(std::memchr(start + 1, 'e', size_t(end - start - 1)));
        if (!stop)
            break;
        ++tally.records;
        tally.bytes += stop - start - 1;
        at = stop + 1;
    }
    return tally;
}

Tally frameByteByByte(const QByteArray &record)
{
    RecordFraming framing;
    Tally tally;
    framing.append("s");
    step(framing, tally);
    // Stepping after each byte is the hardest case for a long record: a search that began again at
    // the record's start would read 1 + 2 + ... + n bytes, growing with the square of n.
    for (const char byte : record) {
        framing.append(QByteArrayView(&byte, 1));
        step(framing, tally);
    }
    framing.append("e");
    step(framing, tally);
    return tally;
}

QByteArray longRecord(qsizetype size)
{
    const QByteArray sample = PulseRecord::sampleRecord1();
    QByteArray record;
    record.reserve(size);
    // The last copy of the sample is cut so that the record has exactly the size asked for. A cut
    // number does no harm, since framing looks at markers only; the sample must hold no 'e', or
    // the record would end early.
    while (record.size() < size)
        record += sample.first(std::min(sample.size(), size - record.size()));
    return record;
}

bool checkSame(const char *what, const Tally &got, const Tally &expected)
{
    if (got == expected)
        return true;
    std::fprintf(stderr, "bench_framing: %s framed %lld records of %lld bytes, expected %lld of %lld\n", what,
                 qlonglong(got.records), qlonglong(got.bytes), qlonglong(expected.records),
                 qlonglong(expected.bytes));
    return false;
}

} // namespace

int main()
{
    // One seeded generator makes the stream first and then the chunk sizes, so swapping the two
    // calls would change both.
    QRandomGenerator random(20240611);
    const QByteArray stream = makeStream(random);
    const std::vector<qsizetype> chunkSizes = makeChunkSizes(random, stream.size());

    // Both must find the same records, or the comparison means nothing.
    const Tally expected = scanMarkers(stream);
    if (!checkSame("the chunked stream", frameChunks(stream, chunkSizes), expected))
        return 1;

    Tally sink;
    const Ratio stream64 = interleaved(
        7, [&] { sink = frameChunks(stream, chunkSizes); }, [&] { keep(scanMarkers(stream)); });
    keep(sink);
    figure("framing_ratio_vs_scan", stream64.ratio, "x");
    detail("framing_ratio_vs_scan: framing %.1f ms, memchr %.1f ms for %lld MiB, %lld records, %zu chunks",
           stream64.jobMs, stream64.referenceMs, qlonglong(stream.size() >> 20), qlonglong(expected.records),
           chunkSizes.size());

    // 1048576 bytes against 131072 is a factor of 8, so time that grows linearly gives a ratio
    // near 8.
    const QByteArray large = longRecord(qsizetype(1) << 20);
    const QByteArray small = longRecord(qsizetype(128) << 10);
    // Each record must come out whole, as one record of its full length, before its timing counts.
    // These checks run outside the timed jobs.
    if (!checkSame("the 1 MiB record", frameByteByByte(large), Tally{1, large.size()})
        || !checkSame("the 128 KiB record", frameByteByByte(small), Tally{1, small.size()}))
        return 1;
    Tally largeSink, smallSink;
    const Ratio scaling = interleaved(
        7, [&] { largeSink = frameByteByByte(large); }, [&] { smallSink = frameByteByByte(small); });
    keep(largeSink);
    keep(smallSink);
    figure("framing_long_record_scaling", scaling.ratio, "x");
    detail("framing_long_record_scaling: 1 MiB %.1f ms, 128 KiB %.2f ms (linear 8, quadratic 64)",
           scaling.jobMs, scaling.referenceMs);
    return 0;
}
