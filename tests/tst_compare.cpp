/*
 * Checks how records are tagged, stepped through and compared, from the record text up. Helpers
 * encode known fields or air conditioner bytes, stretch the widths and write a record; the tests
 * then tag it with CodeTag, or decode it and hand both decodings to RecordCompare. Records are
 * written and read at the same DefaultUnitUs, which any new helper must keep to. The random tests
 * use fixed seeds, so a failure comes back on the next run.
 */
#include "ac_frames.h"
#include "compare/code_tag.h"
#include "compare/record_compare.h"

#include <QTest>

#include <random>
#include <set>

using namespace IrDecode;
using PulseRecord::recordFromDurations;
using Fields = std::vector<std::pair<QString, quint64>>;

namespace {

// Scales the widths before they are rounded to whole units, as a sender with a slow or fast clock
// would. The scale applies to marks, spaces and gap alike.
QByteArray encoded(const QString &protocol, const Fields &fields, double scale = 1.0)
{
    std::vector<double> us = encode(protocol, fields);
    for (double &width : us)
        width *= scale;
    return recordFromDurations(us, DefaultUnitUs);
}

// An air conditioner's state as a Coolix remote sends it.
QByteArray coolix(const std::vector<quint8> &state, double scale = 1.0)
{
    std::vector<double> us = encodeAcFrame(QStringLiteral("Coolix"), state);
    for (double &width : us)
        width *= scale;
    return recordFromDurations(us, DefaultUnitUs);
}

// Each pair of bytes is a value and its inverse: 0xD8 ^ 0x27 is 0xFF. The two states part at the
// fifth byte, so both pairs at the end differ while the first four bytes agree.
const std::vector<quint8> CoolixCool22{0xB2, 0x4D, 0x1F, 0xE0, 0xD8, 0x27};
const std::vector<quint8> CoolixCool23{0xB2, 0x4D, 0x1F, 0xE0, 0xC8, 0x37};

Decoding decoded(const QByteArray &record)
{
    return decodeRecord(record, DefaultUnitUs);
}

} // namespace

class TestCompare : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name plus _data and runs it once for each row;
    // renaming one of the two breaks the pair.
    void tagNamesTheCode_data();
    void tagNamesTheCode();
    void sameCodeIgnoresTimingAndToggle();
    void nextChangeSkipsRunsOfTheSameCode_data();
    void nextChangeSkipsRunsOfTheSameCode();
    void differingBitsAreExactlyTheFlippedOnes();
    void describesBitsFieldsAndPulses();
    void widthsDifferBeyondTheDecodersTolerance_data();
    void widthsDifferBeyondTheDecodersTolerance();
};

void TestCompare::tagNamesTheCode_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("tag");
    QTest::newRow("NEC") << encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}}) << "NEC 04:08";
    QTest::newRow("SIRC") << encoded("SIRC", {{"F", 0}, {"D", 1}}) << "SIRC 1:0";
    // 48 bits make twelve hex digits; the tag keeps the first eight and marks the cut with an
    // ellipsis.
    QTest::newRow("generic, long payload cut") << acRecord(AcBits22) << "PD 48b A0A020DF\u2026";
    QTest::newRow("air conditioner") << coolix(CoolixCool22) << "Coolix B24D1FE0\u2026";
    // 0xD8 ^ 0x26 is 0xFE, so the last pair no longer matches; the tag says so with a closing
    // exclamation mark.
    QTest::newRow("air conditioner, check failed")
        << coolix({0xB2, 0x4D, 0x1F, 0xE0, 0xD8, 0x26}) << "Coolix B24D1FE0\u2026!";
    QTest::newRow("noise") << QByteArray(" 32800 40 32790 ") << "?";
    QTest::newRow("empty") << QByteArray() << "?";
}

void TestCompare::tagNamesTheCode()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, tag);
    QCOMPARE(CodeTag::tagOfRecord(record, DefaultUnitUs).text, tag);
}

// The same key pressed again: widths off by up to 15 %, the RC5 toggle flipped; the code
// stays the same. A different command, or a different payload bit, is another code.
void TestCompare::sameCodeIgnoresTimingAndToggle()
{
    const auto tag = [](const QByteArray &record) { return CodeTag::tagOfRecord(record, DefaultUnitUs); };
    std::mt19937 random(12);
    std::uniform_real_distribution<double> scale(0.85, 1.15);
    for (int i = 0; i < 50; ++i) {
        const double s = scale(random);
        QVERIFY(CodeTag::sameCode(tag(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}})),
                                  tag(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}}, s))));
        QVERIFY(CodeTag::sameCode(tag(acRecord(AcBits22)), tag(acRecord(AcBits22, s))));
    }
    // An air conditioner's states are told apart by their bytes, not by family alone.
    QVERIFY(CodeTag::sameCode(tag(coolix(CoolixCool22)), tag(coolix(CoolixCool22, 1.05))));
    // Both states show the tag text "Coolix B24D1FE0…", as they differ after the fourth byte.
    // Comparing the shown text would call them the same code.
    QVERIFY(!CodeTag::sameCode(tag(coolix(CoolixCool22)), tag(coolix(CoolixCool23))));
    QVERIFY(CodeTag::sameCode(tag(encoded("RC5", {{"T", 0}, {"D", 5}, {"F", 12}})),
                              tag(encoded("RC5", {{"T", 1}, {"D", 5}, {"F", 12}}))));
    QVERIFY(!CodeTag::sameCode(tag(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}})),
                               tag(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 9}}))));
    // Bit 47 is the last of the payload, beyond the 32 bits that the eight shown digits cover, so
    // here too the whole payload has to count.
    QVERIFY(!CodeTag::sameCode(tag(acRecord(AcBits22)), tag(acRecord(flipped(AcBits22, {47})))));
    // Nothing decoded is never the same code, not even as itself.
    QVERIFY(!CodeTag::sameCode(tag(" 32800 40 32790 "), tag(" 32800 40 32790 ")));
}

void TestCompare::nextChangeSkipsRunsOfTheSameCode_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("next");
    // One letter a line; '-' decodes as nothing.
    QTest::newRow("run then change") << "aaab" << 0 << 3;
    QTest::newRow("from inside a run") << "aaabbc" << 3 << 5;
    QTest::newRow("change right after") << "ab" << 0 << 1;
    QTest::newRow("no change after") << "abbb" << 1 << -1;
    QTest::newRow("last line") << "ab" << 1 << -1;
    QTest::newRow("nothing selected") << "aab" << -1 << 2;
    // Here two undecoded neighbours count as one run, although sameCode denies that they are the
    // same code. Otherwise F3 would stop at each noisy line.
    QTest::newRow("undecoded lines are one run") << "a--a" << 1 << 3;
    QTest::newRow("empty list") << "" << -1 << -1;
}

void TestCompare::nextChangeSkipsRunsOfTheSameCode()
{
    QFETCH(QString, codes);
    QFETCH(int, from);
    QFETCH(int, next);
    // The second member is what tells a decoded line from an undecoded one: it is left as
    // QString() for '-'.
    std::vector<CodeTag::Tag> tags;
    for (const QChar code : codes)
        tags.push_back({code, code == QLatin1Char('-') ? QString() : QString(code)});
    QCOMPARE(CodeTag::nextChange(tags, from), next);
}

// Random payloads with random bits flipped, both disturbed in timing: the comparison
// names exactly the flipped bits.
void TestCompare::differingBitsAreExactlyTheFlippedOnes()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> scale(0.9, 1.1);
    for (int i = 0; i < 200; ++i) {
        // Gives 24 to 96 bits.
        const int length = 24 + int(random() % 73);
        QString bits;
        for (int b = 0; b < length; ++b)
            bits += QLatin1Char(random() % 2 ? '1' : '0');
        std::set<int> positions;
        const int flips = int(random() % 4);
        // The set drops a position drawn twice, so the loop goes on until the wanted number of
        // distinct bits is there. Being sorted, it also gives the ascending order expected of
        // differingBits.
        while (int(positions.size()) < flips)
            positions.insert(int(random() % length));
        QString other = bits;
        for (int p : positions)
            other = flipped(other, {p});

        // The two records get scales of their own, up to 10 % off either way, so matching bits
        // differ in width and must still compare equal.
        const RecordCompare::Comparison c = RecordCompare::compare(decoded(acRecord(bits, scale(random))),
                                                                   decoded(acRecord(other, scale(random))));
        const QString context = bits + QStringLiteral(" vs ") + other;
        QVERIFY2(c.sameLayout && c.protocol == IrDecode::Protocol::PulseDistance, qPrintable(context));
        QVERIFY2(c.bitCount == length, qPrintable(context));
        QVERIFY2(c.differingBits == std::vector<int>(positions.begin(), positions.end()),
                 qPrintable(context));
        QVERIFY2(c.same == positions.empty(), qPrintable(context));
    }
}

void TestCompare::describesBitsFieldsAndPulses()
{
    const auto lines = [](const QByteArray &a, const QByteArray &b) {
        return RecordCompare::describe(RecordCompare::compare(decoded(a), decoded(b)));
    };
    const QString ours = AcBits22;
    const QString theirs = flipped(AcBits22, {41, 42});
    // The excerpt starts at bit 39 and is six bits long: the differing bits 41 and 42 with two
    // bits on either side.
    QCOMPARE(lines(acRecord(ours), acRecord(theirs)),
             QStringList({"Differs from the reference: PulseDistance, 48 bits",
                          QStringLiteral("bits 41, 42 differ: \u2026%1\u2026 vs \u2026%2\u2026")
                              .arg(ours.mid(39, 6), theirs.mid(39, 6))}));
    QCOMPARE(lines(acRecord(ours), acRecord(ours)),
             QStringList({"Same code as the reference: PulseDistance, 48 bits"}));

    // A known protocol: the bits as sent (F and its inverse) and the field that differs.
    const QStringList nec = lines(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}}),
                                  encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 9}}));
    QCOMPARE(nec.size(), 3);
    QCOMPARE(nec[0], QStringLiteral("Differs from the reference: NEC, 32 bits"));
    // D and S take bits 0 to 15, F starts at 16 and its inverse at 24. 8 and 9 differ in their
    // lowest bit, which is sent first, hence bits 16 and 24.
    QVERIFY2(nec[1].startsWith("bits 16, 24 differ: "), qPrintable(nec[1]));
    QCOMPARE(nec[2], QStringLiteral("command 0x08 vs 0x09"));

    // No common decoding: the first differing pulses by index with both widths.
    const QStringList pulses =
        lines(encoded("NEC", {{"D", 4}, {"S", 0xfb}, {"F", 8}}), encoded("SIRC", {{"F", 0}, {"D", 1}}));
    QVERIFY2(pulses.value(0).startsWith("Differs from the reference: ")
                 && pulses.value(0).contains("pulses differ"),
             qPrintable(pulses.join('\n')));
    // The encoder's 8960 µs header was rounded to whole units in the record and reads back as 8955
    // µs.
    QCOMPARE(pulses.value(1), QStringLiteral("pulse 0 (mark): 8955 µs vs 2390 µs"));
    QCOMPARE(pulses.size(), 1 + RecordCompare::ListedPulses);
    // A missing pulse is named as such.
    const auto missing =
        RecordCompare::differingPulses(decoded(" 32800 40 32790 ").train, decoded(" 32800 40 ").train);
    // The mark and the space both records share are not listed; the third pulse is there in the
    // reference alone.
    QCOMPARE(missing.size(), size_t(1));
    QCOMPARE(missing[0].index, 2);
    QVERIFY(missing[0].referenceUs && !missing[0].otherUs);
}

void TestCompare::widthsDifferBeyondTheDecodersTolerance_data()
{
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("other");
    QTest::addColumn<bool>("differ");
    QTest::newRow("equal") << 560.0 << 560.0 << false;
    QTest::newRow("120 µs floor, inside") << 200.0 << 320.0 << false;
    QTest::newRow("120 µs floor, beyond") << 200.0 << 321.0 << true;
    QTest::newRow("30 %, inside") << 1000.0 << 700.0 << false;
    // The 30 % is taken of the reference: 1301 is 301 away from 1000, just over the 300 allowed.
    // Taken of the larger width, about 390 would be allowed and this row would fail.
    QTest::newRow("30 %, beyond") << 1000.0 << 1301.0 << true;
    QTest::newRow("zero and one unit") << 0.0 << 23.2 << false;
}

void TestCompare::widthsDifferBeyondTheDecodersTolerance()
{
    QFETCH(double, reference);
    QFETCH(double, other);
    QFETCH(bool, differ);
    QCOMPARE(RecordCompare::widthsDiffer(reference, other), differ);
}

QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"
