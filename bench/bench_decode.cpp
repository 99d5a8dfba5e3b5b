// Decoding speed: every frame of a mixed set of records decoded, against tokenising and
// classifying the same records, the reading any decoder has to do first.

#include "bench_report.h"

#include "decode/ir_decode.h"
#include "irp/irp.h"
#include "irp/protocol_table.h"
#include "signal/pulse_record.h"
#include "signal/record_text.h"

#include <QByteArray>

#include <random>
#include <vector>

namespace {

using namespace BenchReport;

// The same unit turns durations into records and records back into timings. If the two uses
// differed, the timings would be scaled and the codes would no longer match their protocols.
constexpr double UnitUs = IrDecode::DefaultUnitUs;
// Both timed jobs repeat the set this often, so the factor cancels out of the ratio and only
// lengthens each run.
constexpr int SetsPerRun = 200;
constexpr int Repetitions = 31;
constexpr int AirConditionerPulses = 2000;

// A long pulse-distance code as air conditioners send it: a header, bits with some
// jitter, a stop mark.
QByteArray airConditionerRecord(std::mt19937 &random)
{
    std::uniform_real_distribution<double> jitter(0.95, 1.05);
    std::vector<double> durations{3500, 1700};
    // Bits come in pairs on top of a two-entry header, so the size stays even. The last pass
    // starts at 1998 entries and leaves 2000, which makes 999 bits; the stop mark then brings the
    // record to 2001. An odd count ends on a mark, since marks sit at the even indices.
    while (int(durations.size()) < AirConditionerPulses - 1) {
        durations.push_back(450 * jitter(random));
        durations.push_back((random() % 2 ? 1300 : 430) * jitter(random));
    }
    durations.push_back(450);
    return PulseRecord::recordFromDurations(durations, UnitUs);
}

std::vector<QByteArray> mixedRecords()
{
    // A fixed seed gives the jittered record the same timings from run to run, so figures from two
    // runs can be compared.
    std::mt19937 random(1);
    std::vector<QByteArray> records{PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()};
    const std::vector<std::pair<QString, std::vector<std::pair<QString, quint64>>>> codes{
        {"NEC", {{"D", 4}, {"F", 8}}},
        {"NECext", {{"D", 4}, {"S", 5}, {"F", 0x1234}}},
        {"Samsung32", {{"D", 7}, {"F", 2}}},
        {"SIRC", {{"F", 21}, {"D", 1}}},
        {"SIRC15", {{"F", 21}, {"D", 100}}},
        {"SIRC20", {{"F", 21}, {"D", 1}, {"S", 9}}},
        {"RC5", {{"T", 1}, {"D", 3}, {"F", 12}}},
        {"RC5X", {{"D", 3}, {"F", 100}}},
        {"RC6", {{"T", 1}, {"D", 3}, {"F", 12}}},
        {"Kaseikyo", {{"M", 0x54}, {"N", 0x32}, {"D", 1}, {"S", 2}, {"F", 3}}},
        {"Panasonic", {{"D", 0x80}, {"S", 0}, {"F", 0x3D}}},
        {"JVC", {{"D", 3}, {"F", 4}}},
        {"Sharp", {{"D", 1}, {"F", 2}}},
        {"Denon", {{"D", 1}, {"F", 2}}},
        {"LG", {{"D", 0x12}, {"F", 0x3456}}},
    };
    for (const auto &[protocol, fields] : codes) {
        std::vector<double> signal = IrDecode::encode(protocol, fields);
        const std::vector<double> repeat = IrDecode::encodeRepeat(protocol, fields);
        // The repeat follows the first transmission in the same record, so the decoder has to read
        // both out of one train. An empty repeat adds nothing.
        signal.insert(signal.end(), repeat.begin(), repeat.end());
        records.push_back(PulseRecord::recordFromDurations(signal, UnitUs));
    }
    // Protocols only the table knows, read by the IRP engine: one with a header and
    // checks, one whose repeats stand a frame gap apart, a biphase one.
    const std::vector<std::pair<QString, Irp::Fields>> tableCodes{
        {"Samsung36", {{"D", 1}, {"S", 2}, {"F", 3}, {"E", 4}}},
        {"G.I.Cable", {{"D", 5}, {"F", 6}}},
        {"RC6-6-20", {{"D", 7}, {"S", 8}, {"F", 9}}},
    };
    for (const auto &[name, fields] : tableCodes) {
        // Both lookups are dereferenced directly, so a name added above must be in the protocol
        // table and its IRP must parse.
        const Irp::EncodeResult encoded =
            Irp::encode(*Irp::parse(Irp::protocolEntry(name)->irp).protocol, fields, 2);
        // A code that fails to encode is left out and the set gets smaller. With none left out it
        // holds 2 samples, 15 encoded codes, 3 table codes and the long one: 21 records, the
        // number the last detail line prints.
        if (encoded.ok())
            records.push_back(PulseRecord::recordFromDurations(encoded.encoding->signal, UnitUs));
    }
    records.push_back(airConditionerRecord(random));
    return records;
}

size_t decodeAll(const std::vector<QByteArray> &records)
{
    size_t frames = 0;
    for (int i = 0; i < SetsPerRun; ++i) {
        for (const QByteArray &record : records)
            frames += IrDecode::decodeRecord(record, UnitUs).frames.size();
    }
    return frames;
}

// The floor: every token read and classified, as the waveform and the decoder both do.
qint64 tokeniseAll(const std::vector<QByteArray> &records)
{
    qint64 widths = 0;
    for (int i = 0; i < SetsPerRun; ++i) {
        for (const QByteArray &record : records) {
            for (const QByteArrayView token : PulseRecord::tokenise(record)) {
                // A token that gives no number is skipped, yet the cost of trying to convert it
                // still counts towards the floor.
                if (const std::optional<qint32> value = PulseRecord::toInt32(token))
                    widths += PulseRecord::classify(*value).width;
            }
        }
    }
    return widths;
}

} // namespace

int main()
{
    const std::vector<QByteArray> records = mixedRecords();
    size_t pulses = 0;
    size_t frames = 0;
    // This untimed pass counts the pulses and frames of one set. The timed jobs go through 200
    // sets, so the milliseconds printed below cover 200 times these counts.
    for (const QByteArray &record : records) {
        const IrDecode::Decoding decoding = IrDecode::decodeRecord(record, UnitUs);
        pulses += decoding.train.pulses.size();
        frames += decoding.frames.size();
    }
    const Ratio ratio = interleaved(
        Repetitions, [&] { keep(decodeAll(records)); }, [&] { keep(tokeniseAll(records)); });
    figure("decode_ratio_vs_tokenise", ratio.ratio, "x");
    figure("decode_protocols", double(Irp::protocolTable().size()), "entries");
    detail("decode: %lld table entries read by the IRP engine, the others by hand-written decoders",
           qint64(IrDecode::decodedTableProtocols().size()));
    detail("decode: %zu records, %zu pulses, %zu frames, %d times: %.2f ms decoding, %.2f ms tokenising",
           records.size(), pulses, frames, SetsPerRun, ratio.jobMs, ratio.referenceMs);
    return 0;
}
