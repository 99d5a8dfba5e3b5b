#include "decode/ir_decode.h"
#include "decode/kernel_code.h"
#include "irp/irp.h"
#include "irp/irp_structure.h"
#include "irp/protocol_table.h"
#include "receiver_disturbance.h"
#include "signal/record_text.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using namespace IrDecode;

namespace {

using Fields = std::vector<std::pair<QString, quint64>>;

Irp::Protocol parsed(const QString &name)
{
    const Irp::ProtocolEntry *entry = Irp::protocolEntry(name);
    if (!entry)
        qFatal("no table entry %s", qPrintable(name));
    return *Irp::parse(entry->irp).protocol;
}

// Every parameter at a random value of its range, in the parameters' order.
Fields randomFields(const Irp::Protocol &protocol, std::mt19937 &random)
{
    Fields fields;
    for (const Irp::Parameter &parameter : protocol.parameters) {
        std::uniform_int_distribution<qint64> value(parameter.minimum, parameter.maximum);
        fields.emplace_back(parameter.name, quint64(value(random)));
    }
    return fields;
}

Irp::Fields irpFields(const Fields &fields)
{
    Irp::Fields out;
    for (const auto &[name, value] : fields)
        out.insert(name, qint64(value));
    return out;
}

// The signal of one press with one repeat, as a remote sends it.
std::vector<double> pressOf(const QString &name, const Fields &fields, int repeats = 1)
{
    const Irp::EncodeResult encoded = Irp::encode(parsed(name), irpFields(fields), repeats);
    return encoded.ok() ? encoded.encoding->signal : std::vector<double>();
}

// Entries whose symbols lie 136 to 290 µs apart (XMP's, RC-MM's and Xiaomi's spaces): a
// receiver's ±10 % on each duration would move a long space to the next symbol, which
// no reader can undo, so these go through a receiver with the same offset and the
// jitter of a carrier period.
const QStringList &closeSymbolEntries()
{
    static const QStringList names{"XMP", "XMP-1", "XMP-2", "Nokia", "Nokia12", "Nokia32", "Xiaomi"};
    return names;
}

// Whether the press's frames of this entry hold the fields sent between them, each frame
// only fields as sent: Epson's repeats hold T1 and T2, its ending F1 and F2.
bool framesHold(const std::vector<Frame> &frames, const QString &name, const Fields &sent)
{
    QSet<QString> held;
    for (const Frame &frame : frames) {
        if (protocolName(frame) != name || frame.fields.empty())
            continue;
        if (!frame.valid)
            return false;
        for (const auto &[field, value] : frame.fields) {
            const auto found =
                std::find_if(sent.begin(), sent.end(), [&](const auto &each) { return each.first == field; });
            if (found == sent.end() || found->second != value)
                return false;
            held.insert(field);
        }
    }
    return held.size() == int(sent.size());
}

QString fieldText(const Fields &fields)
{
    QStringList words;
    for (const auto &[letter, value] : fields)
        words << letter + QLatin1Char('=') + QString::number(value);
    return words.join(QLatin1Char(' '));
}

// The durations up to the first frame gap.
std::vector<double> firstFrameOf(const std::vector<double> &signal)
{
    std::vector<double> frame;
    for (size_t i = 0; i < signal.size() && (i % 2 == 0 || signal[i] < 6000); ++i)
        frame.push_back(signal[i]);
    return frame;
}

// Whether a frame decoded as another protocol is the same signal as sent: some entries
// are others' twins for some fields (StreamZap and RC5-7F always, Emerson and ScAtl-6
// within 3 % of their units, RC6-M-16 in mode 0 is RC6) and no decoder can tell them
// apart.
bool sameSignal(const Frame &frame, const std::vector<double> &sent)
{
    std::vector<double> own;
    if (frame.protocol == Protocol::Other) {
        Irp::Fields fields;
        for (const auto &[name, value] : frame.fields)
            fields.insert(name, qint64(value));
        const Irp::EncodeResult encoded = Irp::encode(parsed(frame.otherName), fields, 1);
        own = encoded.ok() ? encoded.encoding->signal : std::vector<double>();
    } else {
        own = encode(frame.protocol, frame.fields);
    }
    const std::vector<double> a = firstFrameOf(own);
    const std::vector<double> b = firstFrameOf(sent);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > 0.06 * std::max(a[i], b[i]))
            return false;
    }
    return true;
}

// Whether the frame's bits and fields lie in order inside it, one span for each bit.
bool spansFit(const Frame &frame)
{
    if (frame.bitSpans.size() != size_t(frame.bits) || frame.fieldSpans.empty())
        return false;
    // The first bit may begin before the first mark by the half of it no receiver sees
    // (RC5's start bit), no more than it reaches into the frame.
    const double begins = frame.startUs - std::max(0.0, frame.bitSpans.front().endUs - frame.startUs);
    double last = begins;
    for (const Span &bit : frame.bitSpans) {
        if (bit.startUs < last - 0.01 || bit.endUs < bit.startUs || bit.endUs > frame.endUs + 0.01)
            return false;
        last = bit.endUs;
    }
    return std::all_of(frame.fieldSpans.begin(), frame.fieldSpans.end(), [&](const Span &field) {
        return field.startUs >= begins - 0.01 && field.endUs <= frame.endUs + 0.01 && !field.label.isEmpty();
    });
}

const Frame *firstOf(const std::vector<Frame> &frames, const QString &name)
{
    for (const Frame &frame : frames) {
        if (protocolName(frame) == name && !frame.fields.empty())
            return &frame;
    }
    return nullptr;
}

} // namespace

class TestTableDecode : public QObject {
    Q_OBJECT
private slots:
    void everyEntrySurvivesAReceiver_data();
    void everyEntrySurvivesAReceiver();
    void handWrittenProtocolsKeepTheirFrames_data();
    void handWrittenProtocolsKeepTheirFrames();
    void framesNameTheirFields();
    void splitPartsDecodeAsIntroAndRepeats();
    void aRepeatCountsOnlyAfterItsProtocol();
    void aFailedKaseikyoCheckGivesWayToAVendorsEntry();
    void framesWithoutCheckBitsSaySo();
    void calibrationReadsTableFrames();
    void framesGoOnAcrossLongSpaces();
    void xmpTwinsGoToTheNarrowestEntry_data();
    void xmpTwinsGoToTheNarrowestEntry();
    void a48BitFrameSentAgainIs48Nec2_data();
    void a48BitFrameSentAgainIs48Nec2();
    void epsonRepeatsAndEndingHoldTheirOwnFields();
    void rcMmReadsThroughAReceiversOffset();
};

void TestTableDecode::everyEntrySurvivesAReceiver_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : decodedTableProtocols())
        QTest::newRow(qPrintable(name)) << name;
}

// Random fields, sent by the engine, disturbed as a receiver would and read back, give
// the same entry and fields; no frame of the press reads as another protocol.
void TestTableDecode::everyEntrySurvivesAReceiver()
{
    QFETCH(QString, name);
    const Irp::Protocol protocol = parsed(name);
    const QStringList kaseikyoShaped{"JVC-48", "Denon-K", "Fujitsu", "SharpDVD", "Teac-K", "Mitsubishi-K"};
    // A protocol that only repeats its frame sends it twice: once is also the press of
    // one that follows its frame with a repeat code (48-NEC2's of 48-NEC1).
    const bool onlyRepeats = Irp::Internal::structureOf(protocol).intro.empty();
    const bool closeSymbols = closeSymbolEntries().contains(name);
    std::mt19937 random(uint(qHash(name)));
    for (int i = 0; i < 150; ++i) {
        const Fields fields = randomFields(protocol, random);
        const std::vector<double> press = pressOf(name, fields, onlyRepeats ? 2 : 1);
        QVERIFY2(!press.empty(), qPrintable(fieldText(fields)));
        const Disturbed disturbed = closeSymbols ? disturbFinely(press, random) : disturb(press, random);
        const std::vector<Frame> frames = decodeRecord(disturbed.record, disturbed.unitUs).frames;
        const QString context = fieldText(fields) + QStringLiteral(" at %1 µs: ").arg(disturbed.unitUs)
                                + QString::fromLatin1(disturbed.record) + QStringLiteral(" -> ")
                                + describeFrames(frames).join(QStringLiteral(" / "));
        // Kaseikyo's decoder reads every frame of its shape first; one whose checks it
        // verifies stays Kaseikyo's.
        if (kaseikyoShaped.contains(name) && !frames.empty() && frames.front().protocol == Protocol::Kaseikyo
            && frames.front().valid)
            continue;
        QVERIFY2(!frames.empty(), qPrintable(context));
        if (protocolName(frames.front()) != name && !frames.front().fields.empty()) {
            QVERIFY2(sameSignal(frames.front(), press), qPrintable(context));
            continue;
        }
        const Frame *frame = firstOf(frames, name);
        QVERIFY2(frame, qPrintable(context));
        QVERIFY2(framesHold(frames, name, fields), qPrintable(context));
        QVERIFY2(frame->bits == 0 || spansFit(*frame), qPrintable(context));
        for (const Frame &each : frames) {
            const bool known = each.protocol == Protocol::Other || !isGeneric(each.protocol);
            QVERIFY2(!known || each.protocol == Protocol::Unknown || protocolName(each) == name
                         || sameSignal(each, press),
                     qPrintable(context));
        }
    }
}

void TestTableDecode::handWrittenProtocolsKeepTheirFrames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decodedAs");
    // Whether the engine reads the entry's frames (SIRC's are read from Sony's entries,
    // RC5's and RC5X's from RC5's, RC6's from RC6's).
    QTest::addColumn<bool>("byEngine");
    QTest::newRow("NEC1") << "NEC1"
                          << "NEC" << false;
    QTest::newRow("NEC1-f16") << "NEC1-f16"
                              << "NECext" << false;
    QTest::newRow("Aiwa") << "Aiwa"
                          << "NEC42" << false;
    QTest::newRow("Samsung32") << "Samsung32"
                               << "Samsung32" << false;
    QTest::newRow("Sony12") << "Sony12"
                            << "SIRC" << true;
    QTest::newRow("Sony15") << "Sony15"
                            << "SIRC15" << true;
    QTest::newRow("Sony20") << "Sony20"
                            << "SIRC20" << true;
    QTest::newRow("RC5") << "RC5"
                         << "RC5" << true;
    QTest::newRow("RC6") << "RC6"
                         << "RC6" << true;
    QTest::newRow("Kaseikyo") << "Kaseikyo"
                              << "Kaseikyo" << false;
    QTest::newRow("RCA-38") << "RCA-38"
                            << "RCA" << false;
}

// The engine's frames of the protocols with names of their own still read as theirs,
// whether a hand-written decoder or the engine reads them, whatever else the table holds.
void TestTableDecode::handWrittenProtocolsKeepTheirFrames()
{
    QFETCH(QString, name);
    QFETCH(QString, decodedAs);
    QFETCH(bool, byEngine);
    QCOMPARE(decodedTableProtocols().contains(name), byEngine);
    const Irp::Protocol protocol = parsed(name);
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        Fields fields = randomFields(protocol, random);
        // NEC's S as the remote leaves it, so the frame is the plain form.
        if (name == QLatin1String("NEC1"))
            fields[1].second = 255 - fields[0].second;
        const Irp::EncodeResult encoded = Irp::encode(protocol, irpFields(fields), 1);
        QVERIFY(encoded.ok());
        const std::vector<Frame> frames = decodeTrain(trainFromDurations(encoded.encoding->signal));
        QVERIFY(!frames.empty());
        // RC5 with the command's seventh bit set is RC5X.
        const bool rc5x = name == QLatin1String("RC5") && irpFields(fields).value(QStringLiteral("F")) >= 64;
        QCOMPARE(protocolName(frames.front()), rc5x ? QStringLiteral("RC5X") : decodedAs);
        if (byEngine) {
            // The protocol's own field order, and its header and bits on the lane.
            const Frame &frame = frames.front();
            QCOMPARE(frame.fields.front().first,
                     name.startsWith(QLatin1String("Sony")) ? QStringLiteral("F") : QStringLiteral("T"));
            QCOMPARE(int(frame.bitSpans.size()), frame.bits);
            QCOMPARE(frame.fieldSpans.front().label, QStringLiteral("header"));
        }
    }
}

void TestTableDecode::framesNameTheirFields()
{
    const Fields fields{{"D", 0x12}, {"S", 0x34}, {"F", 0x56}, {"E", 0x7}};
    const std::vector<Frame> frames = decodeTrain(trainFromDurations(pressOf("Samsung36", fields)));
    QCOMPARE(frames.size(), size_t(1));
    const Frame &frame = frames.front();
    QCOMPARE(frame.protocol, Protocol::Other);
    QCOMPARE(frame.otherName, QStringLiteral("Samsung36"));
    QCOMPARE(frame.fields, fields);
    QCOMPARE(frame.fieldWords, (QStringList{"address", "subdevice", "command", "extension"}));
    QCOMPARE(frame.fieldBits, (std::vector<int>{8, 8, 8, 4}));
    QCOMPARE(frame.address, quint64(0x12));
    QCOMPARE(frame.command, quint64(0x56));
    // D, S, E, F and ~F, the first bit sent least significant.
    QCOMPARE(frame.bits, 8 + 8 + 4 + 8 + 8);
    QCOMPARE(frame.hexLsb, QStringLiteral("A95673412"));
    QVERIFY(!frame.repeat && frame.valid && !frame.unchecked);
    // Where each lies in the frame, in the order sent; ~F checks F.
    QStringList labels;
    for (const Span &field : frame.fieldSpans)
        labels << field.label;
    QCOMPARE(labels, (QStringList{"address", "subdevice", "extension", "command", "check"}));
    QCOMPARE(frame.fieldSpans[3].value, quint64(0x56));
    QCOMPARE(frame.fieldSpans[4].value, quint64(0xA9));
    QVERIFY(spansFit(frame));
    // The header (4500 + 4500 µs) comes before the first bit.
    QVERIFY(std::abs(frame.bitSpans.front().startUs - 9000) < 1);
    // The table's word for a field it names.
    const Fields mce{{"D", 0x0F}, {"S", 0x0F}, {"F", 0x0C}, {"T", 1}};
    const std::vector<Frame> mceFrames = decodeTrain(trainFromDurations(pressOf("MCE", mce)));
    const Frame *mceFrame = firstOf(mceFrames, "MCE");
    QVERIFY(mceFrame);
    QCOMPARE(mceFrame->fields, mce);
    // Widths follow the parameters' ranges; MCE's S is always 15.
    QCOMPARE(mceFrame->fieldBits, (std::vector<int>{7, 4, 8, 1}));
}

// G.I.Cable's and Dgtec's repeats and Blaupunkt's leaders stand a frame gap apart from the
// frame they belong to: each part is a frame of its own, the repeats with the press's
// fields.
void TestTableDecode::splitPartsDecodeAsIntroAndRepeats()
{
    const Irp::Fields cable{{"D", 5}, {"F", 0xA7}};
    const Irp::EncodeResult encoded = Irp::encode(parsed("G.I.Cable"), cable, 3);
    QVERIFY(encoded.ok());
    const QByteArray record = PulseRecord::recordFromDurations(encoded.encoding->signal, DefaultUnitUs);
    const std::vector<Frame> frames = decodeRecord(record, DefaultUnitUs).frames;
    QCOMPARE(describeFrames(frames), (QStringList{"G.I.Cable · address 0x5 · command 0xA7",
                                                  "G.I.Cable · address 0x5 · command 0xA7 · repeat · ×3"}));

    const Irp::Fields blaupunkt{{"D", 3}, {"F", 0x2A}};
    const Irp::EncodeResult sent = Irp::encode(parsed("Blaupunkt"), blaupunkt, 2);
    QVERIFY(sent.ok());
    const std::vector<Frame> parts = decodeTrain(trainFromDurations(sent.encoding->signal));
    QCOMPARE(parts.size(), size_t(5));
    for (size_t i : {1, 2, 3}) {
        QCOMPARE(protocolName(parts[i]), QStringLiteral("Blaupunkt"));
        QCOMPARE(parts[i].fields, (Fields{{"F", 0x2A}, {"D", 3}}));
    }
    // The leader, ten ones, is no repeat of command 63 at address 7: the space after it
    // is a fifth of a repeat's.
    QVERIFY(protocolName(parts[0]) != QStringLiteral("Blaupunkt"));
    QVERIFY(protocolName(parts[4]) != QStringLiteral("Blaupunkt"));
}

// A repeat part without fields says nothing on its own: after another protocol's frame
// it is no repeat of G.I.Cable.
void TestTableDecode::aRepeatCountsOnlyAfterItsProtocol()
{
    const Irp::EncodeResult cable = Irp::encode(parsed("G.I.Cable"), {{"D", 1}, {"F", 2}}, 1);
    const Irp::EncodeResult samsung =
        Irp::encode(parsed("Samsung36"), {{"D", 1}, {"S", 2}, {"F", 3}, {"E", 4}}, 1);
    QVERIFY(cable.ok() && samsung.ok());
    std::vector<double> signal = samsung.encoding->signal;
    signal.insert(signal.end(), cable.encoding->repeat.begin(), cable.encoding->repeat.end());
    const std::vector<Frame> frames = decodeTrain(trainFromDurations(signal));
    QCOMPARE(frames.size(), size_t(2));
    QCOMPARE(protocolName(frames[0]), QStringLiteral("Samsung36"));
    QVERIFY(protocolName(frames[1]) != QStringLiteral("G.I.Cable"));
}

// Fujitsu's frames have Kaseikyo's shape with the command where Kaseikyo has its checksum:
// the hand-written decoder fails them, the entry verifies its vendor constants. A frame
// whose vendor code no entry accepts keeps Kaseikyo's failed check.
void TestTableDecode::aFailedKaseikyoCheckGivesWayToAVendorsEntry()
{
    const Irp::EncodeResult fujitsu =
        Irp::encode(parsed("Fujitsu"), {{"D", 0x04}, {"S", 0x12}, {"F", 0x21}, {"E", 3}}, 1);
    QVERIFY(fujitsu.ok());
    const std::vector<Frame> frames = decodeTrain(trainFromDurations(fujitsu.encoding->signal));
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(describe(frames[0]),
             QStringLiteral("Fujitsu · address 0x04 · subdevice 0x12 · command 0x21 · extension 0x3"));

    std::vector<double> broken = fujitsu.encoding->signal;
    // The vendor code's ninth bit, a one, sent as a zero.
    const size_t ninthBitSpace = 2 + 2 * 8 + 1;
    QCOMPARE(broken[ninthBitSpace], 3 * 432.0);
    broken[ninthBitSpace] = 432;
    const std::vector<Frame> failed = decodeTrain(trainFromDurations(broken));
    QCOMPARE(failed.size(), size_t(1));
    QCOMPARE(failed[0].protocol, Protocol::Kaseikyo);
    QVERIFY(!failed[0].valid);
}

void TestTableDecode::framesWithoutCheckBitsSaySo()
{
    const Irp::EncodeResult mitsubishi = Irp::encode(parsed("Mitsubishi"), {{"D", 0x21}, {"F", 0x43}}, 1);
    const Irp::EncodeResult emerson = Irp::encode(parsed("Emerson"), {{"D", 0x21}, {"F", 0x13}}, 1);
    QVERIFY(mitsubishi.ok() && emerson.ok());
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(mitsubishi.encoding->signal))),
             QStringList{"Mitsubishi · address 0x21 · command 0x43 · no check bits"});
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(emerson.encoding->signal))),
             QStringList{"Emerson · address 0x21 · command 0x13"});
}

// A receiver whose unit is not the one set: table frames tell it as the hand-written
// protocols' frames do, with marks lengthened and edges jittered.
void TestTableDecode::calibrationReadsTableFrames()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-0.04, 0.04);
    const std::vector<std::pair<QString, Fields>> codes{
        {"Samsung36", {{"D", 0x12}, {"S", 0x34}, {"F", 0x56}, {"E", 0x7}}},
        {"RC6-6-20", {{"D", 7}, {"S", 8}, {"F", 9}, {"T", 0}}},
        {"G.I.Cable", {{"D", 5}, {"F", 6}}},
    };
    for (const auto &[name, fields] : codes) {
        for (const double unit : {21.0, 25.0}) {
            std::vector<double> signal = pressOf(name, fields);
            for (size_t k = 0; k < signal.size(); ++k)
                signal[k] = signal[k] * (1 + (signal[k] < 6000 ? jitter(random) : 0)) + (k % 2 ? -60 : 60);
            const QByteArray record = PulseRecord::recordFromDurations(signal, unit);
            const std::optional<double> found = calibrateUnit(record, DefaultUnitUs);
            QVERIFY2(found && std::abs(*found / unit - 1) < 0.02,
                     qPrintable(name + QStringLiteral(": %1 for %2").arg(found.value_or(0)).arg(unit)));
        }
    }
}

// XMP splits each frame in two with a 13.8 ms space and B&O has spaces of 6 to 15.6 ms
// inside its frame, as many as its bits make: each frame is one, covering every segment
// it spans.
void TestTableDecode::framesGoOnAcrossLongSpaces()
{
    const Irp::EncodeResult xmp =
        Irp::encode(parsed("XMP"), {{"D", 0x12}, {"S", 0x34}, {"F", 0x5678}, {"OEM", 0x44}}, 2);
    QVERIFY(xmp.ok());
    const PulseTrain train = trainFromDurations(xmp.encoding->signal);
    const std::vector<Frame> frames = decodeTrain(train);
    QCOMPARE(
        describeFrames(frames),
        (QStringList{"XMP · command 0x5678 · address 0x12 · subdevice 0x34 · vendor 0x44",
                     "XMP · command 0x5678 · address 0x12 · subdevice 0x34 · vendor 0x44 · repeat · ×2"}));
    // Each frame: two halves of 9 marks, the 13.8 ms space between them.
    const int frameDurations = 2 * 17 + 2;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(frames[size_t(i)].firstPulse, i * frameDurations);
        QCOMPARE(frames[size_t(i)].pulseCount, frameDurations);
    }
    // From the first mark to the last mark of the second half.
    const std::vector<double> &signal = xmp.encoding->signal;
    QCOMPARE(frames[0].startUs, 0.0);
    QCOMPARE(frames[0].endUs, std::accumulate(signal.begin(), signal.begin() + 35, 0.0));
    QCOMPARE(frames[1].startUs, std::accumulate(signal.begin(), signal.begin() + 36, 0.0));
    // The kernel reports it as xmp with its own scancode.
    const std::optional<KernelCode> kernel = kernelCode(frames[0]);
    QVERIFY(kernel);
    QCOMPARE(kernel->protocol, QStringLiteral("xmp"));
    QCOMPARE(kernel->scancode, quint64(0x12345678));

    // A half alone is no frame of XMP's.
    const std::vector<double> half(xmp.encoding->signal.begin(), xmp.encoding->signal.begin() + 17);
    for (const Frame &frame : decodeTrain(trainFromDurations(half)))
        QVERIFY(protocolName(frame) != QStringLiteral("XMP"));
    // Nor are the halves of two frames that differ in the subdevice both halves send.
    const Irp::EncodeResult other =
        Irp::encode(parsed("XMP"), {{"D", 0x12}, {"S", 0x35}, {"F", 0x5678}, {"OEM", 0x44}}, 0);
    QVERIFY(other.ok());
    std::vector<double> mixed(xmp.encoding->signal.begin(), xmp.encoding->signal.begin() + 18);
    mixed.insert(mixed.end(), other.encoding->signal.begin() + 18, other.encoding->signal.end());
    for (const Frame &frame : decodeTrain(trainFromDurations(mixed)))
        QVERIFY(!protocolName(frame).startsWith(QStringLiteral("XMP")));

    // B&O: bits 1 after 1 and 0 after 0 send 6.25 ms, a 1 after a 0 9.4 ms.
    const Irp::EncodeResult bo = Irp::encode(parsed("B&O"), {{"D", 0x155}, {"F", 0x0F}}, 0);
    QVERIFY(bo.ok());
    const std::vector<double> &boSignal = bo.encoding->signal;
    const int longSpaces =
        int(std::count_if(boSignal.begin(), boSignal.end() - 1, [](double us) { return us >= 6000; }));
    QVERIFY(longSpaces >= 3);
    const std::vector<Frame> boFrames = decodeTrain(trainFromDurations(boSignal));
    QCOMPARE(describeFrames(boFrames), QStringList{"B&O · address 0x155 · command 0x0F · no check bits"});
    QCOMPARE(boFrames[0].pulseCount, int(boSignal.size()));
}

void TestTableDecode::xmpTwinsGoToTheNarrowestEntry_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<quint64>("command");
    QTest::addColumn<QString>("readAs");
    QTest::addColumn<quint64>("readCommand");
    // XMP-1 sends its command in the high byte and zeros below, XMP-2 in the low byte
    // with zeros above: each is XMP's frame for such a command, read as the entry that
    // holds the zeros.
    QTest::newRow("XMP, both bytes") << "XMP" << quint64(0x1234) << "XMP" << quint64(0x1234);
    QTest::newRow("XMP, high byte only") << "XMP" << quint64(0x5600) << "XMP-1" << quint64(0x56);
    QTest::newRow("XMP, low byte only") << "XMP" << quint64(0x0056) << "XMP-2" << quint64(0x56);
    QTest::newRow("XMP-1") << "XMP-1" << quint64(0x9A) << "XMP-1" << quint64(0x9A);
    QTest::newRow("XMP-2") << "XMP-2" << quint64(0x9A) << "XMP-2" << quint64(0x9A);
    // Command 0 is both; XMP-1 comes first in the table.
    QTest::newRow("XMP-2, command 0") << "XMP-2" << quint64(0) << "XMP-1" << quint64(0);
}

void TestTableDecode::xmpTwinsGoToTheNarrowestEntry()
{
    QFETCH(QString, sent);
    QFETCH(quint64, command);
    QFETCH(QString, readAs);
    QFETCH(quint64, readCommand);
    const Irp::EncodeResult encoded =
        Irp::encode(parsed(sent), {{"D", 0x21}, {"S", 0x43}, {"F", qint64(command)}, {"OEM", 68}}, 0);
    QVERIFY(encoded.ok());
    const std::vector<Frame> frames = decodeTrain(trainFromDurations(encoded.encoding->signal));
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(protocolName(frames[0]), readAs);
    QCOMPARE(frames[0].command, readCommand);
    // The kernel's xmp scancode is the same whichever entry reads it.
    const std::optional<KernelCode> kernel = kernelCode(frames[0]);
    QVERIFY(kernel);
    const quint64 sentCommand = sent == QLatin1String("XMP-1") ? command << 8 : command;
    QCOMPARE(kernel->scancode, (quint64(0x21) << 24) | (quint64(0x43) << 16) | sentCommand);
}

void TestTableDecode::a48BitFrameSentAgainIs48Nec2_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("repeatCodes");
    QTest::addColumn<QStringList>("described");
    const QString frame = QStringLiteral("address 0x12 · subdevice 0x34 · command 0x56 · extension 0x78");
    QTest::newRow("alone") << 1 << 0 << QStringList{"48-NEC1 · " + frame};
    QTest::newRow("with repeat codes")
        << 1 << 2 << QStringList{"48-NEC1 · " + frame, "48-NEC1 · " + frame + " · repeat · ×2"};
    QTest::newRow("twice") << 2 << 0 << QStringList{"48-NEC2 · " + frame + " · ×2"};
    QTest::newRow("three times") << 3 << 0 << QStringList{"48-NEC2 · " + frame + " · ×3"};
}

// 48-NEC2 sends 48-NEC1's frame again where 48-NEC1 sends NEC's repeat code.
void TestTableDecode::a48BitFrameSentAgainIs48Nec2()
{
    QFETCH(int, frames);
    QFETCH(int, repeatCodes);
    QFETCH(QStringList, described);
    const Irp::Fields fields{{"D", 0x12}, {"S", 0x34}, {"F", 0x56}, {"E", 0x78}};
    const Irp::EncodeResult once = Irp::encode(parsed("48-NEC1"), fields, repeatCodes);
    QVERIFY(once.ok());
    std::vector<double> signal;
    for (int i = 0; i < frames; ++i)
        signal.insert(signal.end(), once.encoding->intro.begin(), once.encoding->intro.end());
    for (int i = 0; i < repeatCodes; ++i)
        signal.insert(signal.end(), once.encoding->repeat.begin(), once.encoding->repeat.end());
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(signal))), described);
}

// Epson's repeats send T1 and T2 where its ending sends F1 and F2 inverted: each frame
// gives what it holds, the pause after it telling the ending (250 ms) from a repeat
// (75 ms); a frame the signal ends with ends the press.
void TestTableDecode::epsonRepeatsAndEndingHoldTheirOwnFields()
{
    const Irp::Fields fields{{"D", 0x83}, {"S", 0x5C}, {"OBC", 0x2B}, {"T1", 1},
                             {"T2", 2},   {"F1", 3},   {"F2", 0}};
    const Irp::EncodeResult press = Irp::encode(parsed("Epson"), fields, 2);
    QVERIFY(press.ok());
    const QString frame = QStringLiteral("Epson · address 0x83 · subdevice 0x5C · command 0x2B · ");
    const QStringList described{frame + "T1 0x1 · T2 0x2 · no check bits · ×2",
                                frame + "F1 0x3 · F2 0x0 · no check bits"};
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(press.encoding->signal))), described);
    // The last pause cut short by the receiver.
    std::vector<double> cut = press.encoding->signal;
    cut.back() = 30000;
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(cut))), described);
    cut.pop_back();
    QCOMPARE(describeFrames(decodeTrain(trainFromDurations(cut))), described);
}

// A receiver's offset of 100 µs moves RC-MM's spaces most of the way to the next symbol:
// read with the offset taken out, whichever way the receiver takes it, the frame gives its
// fields and the kernel's rc-mm scancode.
void TestTableDecode::rcMmReadsThroughAReceiversOffset()
{
    const Irp::Fields fields{{"D", 0xA5}, {"S", 0x3C}, {"F", 0xD2}};
    const Irp::EncodeResult nokia = Irp::encode(parsed("Nokia"), fields, 1);
    QVERIFY(nokia.ok());
    for (const bool spacesShortened : {false, true}) {
        std::vector<double> received = nokia.encoding->signal;
        for (size_t i = 0; i + 1 < received.size(); ++i)
            received[i] += i % 2 == 0 ? 100 : spacesShortened ? -100 : 0;
        const std::vector<Frame> frames = decodeTrain(trainFromDurations(received));
        QCOMPARE(describeFrames(frames),
                 QStringList{"Nokia · address 0xA5 · subdevice 0x3C · command 0xD2 · no check bits"});
        const std::optional<KernelCode> kernel = kernelCode(frames[0]);
        QVERIFY(kernel);
        QCOMPARE(kernel->protocol, QStringLiteral("rcmm24"));
        QCOMPARE(kernel->scancode, quint64(0xA53CD2));
    }
    // Spaces 80 µs off their symbols lie halfway between two: no symbol is sent so.
    std::vector<double> between = nokia.encoding->repeat;
    for (size_t i = 3; i + 1 < between.size(); i += 2)
        between[i] += 80;
    for (const Frame &frame : decodeTrain(trainFromDurations(between)))
        QVERIFY(protocolName(frame) != QStringLiteral("Nokia"));
}

QTEST_GUILESS_MAIN(TestTableDecode)
#include "tst_table_decode.moc"
