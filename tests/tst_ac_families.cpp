#include "decode/ir_decode.h"
#include "signal/record_text.h"

#include <QTest>

#include <random>

using namespace IrDecode;

namespace {

// A family's timings as published, written here apart from the decoder's table so that
// a slip in either shows: header, bit mark, zero and one spaces in µs, bit order, the
// bytes of each section, the gap between sections, whether sections after the first
// have a header, fixed bits (first bit first) ending the first section, and the mark and
// space of a leader before the header.
struct Published {
    const char *family;
    double headerMark, headerSpace, bitMark, zeroSpace, oneSpace;
    bool msbFirst;
    std::vector<int> sections;
    double gapUs;
    bool laterHeaders;
    const char *firstSectionTail;
    double leaderMark = 0, leaderSpace = 0;
};

const std::vector<Published> &publishedFamilies()
{
    static const std::vector<Published> table{
        {"Coolix", 4500, 4450, 560, 560, 1680, true, {6}, 0, true, ""},
        {"Midea", 4500, 4450, 560, 560, 1680, true, {6, 6}, 5200, true, ""},
        {"Kelon168", 9000, 4500, 560, 600, 1680, false, {6, 8, 7}, 8000, false, ""},
        {"Gree", 9000, 4500, 620, 540, 1600, false, {4, 4}, 20000, false, "010"},
        {"TCL112", 3000, 1650, 500, 325, 1050, false, {14}, 0, true, ""},
        {"Samsung AC", 3000, 8900, 560, 440, 1460, false, {7, 7}, 2900, true, ""},
        {"Fujitsu AC", 3324, 1574, 448, 390, 1182, false, {16}, 0, true, ""},
        {"Daikin", 3500, 1700, 430, 430, 1290, false, {8, 8, 19}, 29000, true, ""},
        {"Haier", 3000, 4300, 520, 650, 1650, true, {14}, 0, true, ""},
        {"Panasonic AC", 3500, 1750, 435, 435, 1300, false, {8, 19}, 10000, true, ""},
        {"Sharp AC", 3800, 1900, 470, 500, 1400, false, {13}, 0, true, ""},
        {"Mitsubishi Heavy", 3200, 1600, 400, 400, 1200, false, {19}, 0, true, ""},
        {"Toshiba AC", 4400, 4300, 540, 540, 1620, false, {9}, 0, true, ""},
        {"Electra", 9166, 4470, 646, 547, 1647, false, {13}, 0, true, ""},
        {"Hitachi AC", 3300, 1700, 400, 500, 1250, true, {28}, 0, true, ""},
        {"Hitachi AC1", 3400, 3400, 400, 500, 1250, true, {13}, 0, true, ""},
        {"Hitachi AC3", 3400, 1660, 460, 410, 1250, false, {27}, 0, true, ""},
        {"Hitachi AC344", 3300, 1700, 400, 500, 1250, false, {43}, 0, true, ""},
        {"Hitachi AC424", 3416, 1604, 463, 372, 1208, false, {53}, 0, true, "", 29784, 49290},
    };
    return table;
}

const Published &published(const QString &family)
{
    for (const Published &entry : publishedFamilies()) {
        if (family == QLatin1String(entry.family))
            return entry;
    }
    qFatal("no published timings for %s", qPrintable(family));
}

// The frame by its published timings, ending with its last mark. A family of one
// section sends as many bytes as it is given.
std::vector<double> idealFrame(const Published &p, const std::vector<quint8> &bytes)
{
    const std::vector<int> sections =
        p.sections.size() == 1 ? std::vector<int>{int(bytes.size())} : p.sections;
    std::vector<double> us;
    if (p.leaderMark > 0) {
        us.push_back(p.leaderMark);
        us.push_back(p.leaderSpace);
    }
    const auto bit = [&](bool one) {
        us.push_back(p.bitMark);
        us.push_back(one ? p.oneSpace : p.zeroSpace);
    };
    size_t next = 0;
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s > 0)
            us.push_back(p.gapUs);
        if (s == 0 || p.laterHeaders) {
            us.push_back(p.headerMark);
            us.push_back(p.headerSpace);
        }
        for (int b = 0; b < sections[s]; ++b, ++next) {
            for (int k = 0; k < 8; ++k)
                bit(bytes[next] >> (p.msbFirst ? 7 - k : k) & 1);
        }
        for (const char *tail = s == 0 ? p.firstSectionTail : ""; *tail; ++tail)
            bit(*tail == '1');
        us.push_back(p.bitMark);
    }
    return us;
}

// What a receiver makes of durations: marks about 60 µs longer, spaces as much shorter,
// each off by up to ±40 µs more; then whole receiver units, ending after a long gap.
QByteArray received(std::vector<double> us, std::mt19937 &random)
{
    std::uniform_real_distribution<double> jitter(-40, 40);
    for (size_t i = 0; i < us.size(); ++i)
        us[i] += (i % 2 == 0 ? 60 : -60) + jitter(random);
    us.push_back(100000);
    return PulseRecord::recordFromDurations(us, DefaultUnitUs);
}

std::vector<quint8> bytesOf(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

} // namespace

class TestAcFamilies : public QObject {
    Q_OBJECT

private slots:
    void capturesDecodeWithTheirCheck_data();
    void capturesDecodeWithTheirCheck();
    void commandAndTimerFrames_data();
    void commandAndTimerFrames();
    void randomCoolixTimersReadAsTimers();
    void fujitsuCommandsAreFujitsuProtocolFrames();
    void randomStatesSurviveTheReceiver();
    void framesOfOtherShapesStayAsTheyWere();
};

void TestAcFamilies::capturesDecodeWithTheirCheck_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // The failure once bit 4 of the last byte is flipped.
    QTest::addColumn<QString>("failure");
    // Coolix, Daikin, Mitsubishi Heavy, Midea, Gree, the short Fujitsu AC frame and the
    // first Samsung AC section are states published from real remotes; the others' check bytes were worked
    // out apart from this program.
    QTest::newRow("Coolix") << "Coolix" << QByteArray("B24D1FE0D827") << "Coolix · 48 bits · inverted pairs ✓"
                            << "byte 5 is 0x37, not 0x27";
    QTest::newRow("Midea") << "Midea" << QByteArray("A18263FFFF6E5E7D9C000091")
                           << "Midea · 96 bits · bit-reversed sum + inverted copy ✓"
                           << "inverted copy: byte 11 is 0x81, not 0x91";
    QTest::newRow("Kelon168") << "Kelon168" << QByteArray("830604520000010018000000004F003C000000003C")
                              << "Kelon168 · 168 bits · xor + xor ✓"
                              << "xor: byte 20 is 0x2C, not 0x3C";
    QTest::newRow("Gree") << "Gree" << QByteArray("0009205000200050")
                          << "Gree · 67 bits · nibble sum + 0x0A ✓"
                          << "byte 7's high nibble is 0x4, not 0x5";
    QTest::newRow("TCL112") << "TCL112" << QByteArray("23CB2601002403070000000080C3")
                            << "TCL112 · 112 bits · byte sum ✓"
                            << "byte 13 is 0xD3, not 0xC3";
    QTest::newRow("Samsung AC") << "Samsung AC" << QByteArray("02920F000000F00102AF710015F0")
                                << "Samsung AC · 112 bits · inverted bit count per section ✓"
                                << "byte 8's high nibble is 0x0, not 0x1";
    QTest::newRow("Fujitsu AC") << "Fujitsu AC" << QByteArray("146300101010FE093081040000000042")
                                << "Fujitsu AC · 128 bits · negated sum ✓"
                                << "byte 15 is 0x52, not 0x42";
    QTest::newRow("Fujitsu AC, a byte shorter")
        << "Fujitsu AC" << QByteArray("1463001010FE093041040000000088")
        << "Fujitsu AC · 120 bits · 0x9B minus sum ✓"
        << "byte 14 is 0x98, not 0x88";
    QTest::newRow("Fujitsu AC, short")
        << "Fujitsu AC" << QByteArray("14630010107986") << "Fujitsu AC · 56 bits · inverted pairs ✓"
        << "byte 6 is 0x96, not 0x86";
    QTest::newRow("Daikin") << "Daikin"
                            << QByteArray(
                                   "11DA2700C50000D711DA27004200005411DA2700000C2E00A00000C6030000C18000F6")
                            << "Daikin · 280 bits · byte sum per section ✓"
                            << "byte 34 is 0xE6, not 0xF6";
    QTest::newRow("Haier") << "Haier"
                           << QByteArray("A5820040000000000000000020"
                                         "87")
                           << "Haier · 112 bits · byte sum ✓"
                           << "byte 13 is 0x97, not 0x87";
    QTest::newRow("Panasonic AC") << "Panasonic AC"
                                  << QByteArray("0220E004000000060220E00400313280AF0D0006604000810000C0")
                                  << "Panasonic AC · 216 bits · byte sum + 0xF4 ✓"
                                  << "byte 26 is 0xD0, not 0xC0";
    QTest::newRow("Sharp AC") << "Sharp AC" << QByteArray("AA5ACF1000318000F000000181")
                              << "Sharp AC · 104 bits · nibble xor ✓"
                              << "byte 12's high nibble is 0x9, not 0x8";
    QTest::newRow("Mitsubishi Heavy")
        << "Mitsubishi Heavy" << QByteArray("AD513CE51A0CF305FA00FFC03FC83700FF807F")
        << "Mitsubishi Heavy · 152 bits · inverted pairs ✓"
        << "byte 18 is 0x6F, not 0x7F";
    QTest::newRow("Toshiba AC") << "Toshiba AC" << QByteArray("F20D03FC0150000051")
                                << "Toshiba AC · 72 bits · inverted pairs + xor ✓"
                                << "xor: byte 8 is 0x41, not 0x51";
    QTest::newRow("Electra") << "Electra" << QByteArray("C3877C00A00000002000000086")
                             << "Electra · 104 bits · byte sum ✓"
                             << "byte 12 is 0x96, not 0x86";
    // The Hitachi AC, AC1, AC344 and AC424 states and the 264-bit one were sent by real
    // remotes; the AC3 states are a remote's reset state with its pairs worked out, and
    // the 424-bit Hitachi AC frame is the AC424 state sent most significant bit first.
    QTest::newRow("Hitachi AC") << "Hitachi AC"
                                << QByteArray("80080C02FD807F8848802004008000000001000000000000800000AC")
                                << "Hitachi AC · 224 bits · 0x3E minus bit-reversed sum ✓"
                                << "byte 27 is 0xBC, not 0xAC";
    QTest::newRow("Hitachi AC, 53 bytes")
        << "Hitachi AC"
        << QByteArray(
               "80080002FDFF0033CC49B6C8373AC500FF00FF00FF00FF00FFCA358F7000FF00FF01FEC03F807F11EE00FF00FF"
               "FF00FF00FF00FF00")
        << "Hitachi AC · 424 bits · inverted pairs ✓"
        << "byte 52 is 0x10, not 0x00";
    QTest::newRow("Hitachi AC1") << "Hitachi AC1" << QByteArray("B2AE4D51F061840000000030B8")
                                 << "Hitachi AC1 · 104 bits · bit-reversed nibble sum ✓"
                                 << "byte 12 is 0xA8, not 0xB8";
    QTest::newRow("Hitachi AC3") << "Hitachi AC3"
                                 << QByteArray("01100040BFFF00E81789760BF43FC015EA00FF00FF4BB418E700FF")
                                 << "Hitachi AC3 · 216 bits · inverted pairs ✓"
                                 << "byte 26 is 0xEF, not 0xFF";
    QTest::newRow("Hitachi AC3, cancel timer")
        << "Hitachi AC3" << QByteArray("01100040BFFF00E81789760BF43FC0")
        << "Hitachi AC3 · 120 bits · inverted pairs ✓"
        << "byte 14 is 0xD0, not 0xC0";
    QTest::newRow("Hitachi AC344")
        << "Hitachi AC344"
        << QByteArray(
               "01100040BFFF00CC33A95644BB788700FF00FF00FF00FF00FF53ACF10E06F903FC807F00FF609F00FF9B64")
        << "Hitachi AC344 · 344 bits · inverted pairs ✓"
        << "byte 42 is 0x74, not 0x64";
    QTest::newRow("Hitachi AC344, 264 bits")
        << "Hitachi AC344" << QByteArray("01100040BFFF00CC33926D13EC6C9300FF00FF00FF00FF00FF33CCD12E00FF00FF")
        << "Hitachi AC344 · 264 bits · inverted pairs ✓"
        << "byte 32 is 0xEF, not 0xFF";
    QTest::newRow("Hitachi AC424")
        << "Hitachi AC424"
        << QByteArray(
               "01100040BFFF00CC33926D13EC5CA300FF00FF00FF00FF00FF53ACF10E00FF00FF807F03FC01FE887700FF00FF"
               "FF00FF00FF00FF00")
        << "Hitachi AC424 · 424 bits · inverted pairs ✓"
        << "byte 52 is 0x10, not 0x00";
}

// A capture of a published state decodes as its family with the check passing; with one
// bit flipped it still shows the family, and the check failing says where.
void TestAcFamilies::capturesDecodeWithTheirCheck()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(QString, failure);
    std::mt19937 random(uint(qHash(family)));
    const Published &timings = published(family);

    const std::vector<quint8> state = bytesOf(bytes);
    const QByteArray record = received(idealFrame(timings, state), random);
    const Decoding decoding = decodeRecord(record, DefaultUnitUs);
    QCOMPARE(decoding.frames.size(), size_t(1));
    const Frame &frame = decoding.frames.front();
    QCOMPARE(describe(frame), line);
    QCOMPARE(frame.bytes, state);
    QVERIFY(frame.valid);
    // The frame covers every pulse, its sections joined across their gaps.
    QCOMPARE(frame.firstPulse, 0);
    QCOMPARE(frame.pulseCount, int(decoding.train.pulses.size()));
    QCOMPARE(frame.bitSpans.size(), size_t(frame.bits));

    std::vector<quint8> damaged = state;
    damaged.back() ^= 0x10;
    const std::vector<Frame> frames =
        decodeTrain(trainFromRecord(received(idealFrame(timings, damaged), random), DefaultUnitUs));
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(protocolName(frames.front()), family);
    QCOMPARE(frames.front().bytes, damaged);
    QVERIFY(!frames.front().valid);
    QVERIFY(!frames.front().checkPassed);
    QCOMPARE(frames.front().checkFailure, failure);
    QCOMPARE(describe(frames.front()), QString(line).replace(QStringLiteral("✓"), QStringLiteral("✗"))
                                           + QStringLiteral(" · check failed: ") + failure);
}

void TestAcFamilies::commandAndTimerFrames_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // Coolix timer frames as two remotes sent them (an off timer of an hour): B2 4D and a
    // pair, then two bytes that are no pair. A bit or two lost from a whole state's last
    // pair still shows as that state's failure.
    QTest::newRow("Coolix timer") << "Coolix" << QByteArray("B24DA35C6C7F")
                                  << "Coolix · 48 bits · timer frame: inverted pairs ✓";
    QTest::newRow("Coolix timer, another remote")
        << "Coolix" << QByteArray("B24DA35C707F") << "Coolix · 48 bits · timer frame: inverted pairs ✓";
    QTest::newRow("Coolix timer, sent twice")
        << "Coolix" << QByteArray("B24DA35C707FB24DA35C707F")
        << "Coolix · 96 bits · timer frame: inverted pairs per section ✓";
    QTest::newRow("Coolix timer, its pair broken")
        << "Coolix" << QByteArray("B24DA35D707F")
        << "Coolix · 48 bits · timer frame: inverted pairs ✗ · check failed: byte 3 is 0x5D, not 0x5C";
    QTest::newRow("Coolix timer twice, the second pair broken")
        << "Coolix" << QByteArray("B24DA35C707FB24DA25C707F")
        << "Coolix · 96 bits · timer frame: inverted pairs per section ✗ · check failed: byte 9 is 0x5C, not "
           "0x5D";
    QTest::newRow("Coolix, a bit lost in byte 4")
        << "Coolix" << QByteArray("B24D1FE0D927")
        << "Coolix · 48 bits · inverted pairs ✗ · check failed: byte 5 is 0x27, not 0x26";
    QTest::newRow("Coolix, two bits lost in byte 5")
        << "Coolix" << QByteArray("B24D1FE0D824")
        << "Coolix · 48 bits · inverted pairs ✗ · check failed: byte 5 is 0x24, not 0x27";
}

// Frames whose layout leaves bytes unchecked decode with the check their layout keeps,
// passing or failing.
void TestAcFamilies::commandAndTimerFrames()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    std::mt19937 random(uint(qHash(bytes)));
    Published timings = published(family);
    const std::vector<quint8> state = bytesOf(bytes);
    // Sent twice, the frames 5.2 ms apart.
    if (state.size() == 12) {
        timings.sections = {6, 6};
        timings.gapUs = 5200;
    }

    const std::vector<Frame> frames =
        decodeRecord(received(idealFrame(timings, state), random), DefaultUnitUs).frames;
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(describe(frames.front()), line);
    QCOMPARE(frames.front().bytes, state);
    QCOMPARE(frames.front().valid, line.contains(QStringLiteral("✓")));
}

// Random Coolix timer frames read as timer frames with their pairs passing, unless their
// last two bytes come within two bits of a pair: then they are a whole state with bits
// lost, and show its failure.
void TestAcFamilies::randomCoolixTimersReadAsTimers()
{
    std::mt19937 random(1694);
    std::uniform_int_distribution<int> byte(0, 255);
    const Published &timings = published(QStringLiteral("Coolix"));
    int timers = 0;
    for (int i = 0; i < 60; ++i) {
        const auto pair = quint8(byte(random));
        const auto hours = quint8(byte(random));
        const auto minutes = quint8(byte(random));
        const std::vector<quint8> state{0xB2, 0x4D, pair, quint8(~pair), hours, minutes};
        const std::vector<Frame> frames =
            decodeRecord(received(idealFrame(timings, state), random), DefaultUnitUs).frames;
        QCOMPARE(frames.size(), size_t(1));
        QCOMPARE(frames.front().bytes, state);
        const bool nearPair = qPopulationCount(quint8(~hours ^ minutes)) <= 2;
        const QString rule =
            nearPair ? QStringLiteral("inverted pairs") : QStringLiteral("timer frame: inverted pairs");
        QVERIFY2(frames.front().checkRule == rule, qPrintable(describe(frames.front())));
        QCOMPARE(frames.front().checkPassed, !nearPair || quint8(~hours) == minutes);
        timers += !nearPair;
    }
    QVERIFY(timers > 40);
}

// Fujitsu AC's six-byte commands are 14 63, the remote's number in byte 2's high nibble,
// 10 10 and the command: frames of the Fujitsu protocol, whose vendor code is 14 63, and
// decoding reads them as that protocol before any air conditioner family. The family
// still writes them, its fixed bytes set.
void TestAcFamilies::fujitsuCommandsAreFujitsuProtocolFrames()
{
    std::mt19937 random(6);
    const QString family = QStringLiteral("Fujitsu AC");
    const std::vector<quint8> off = validAcBytes(family, {0x00, 0x00, 0x30, 0x00, 0x00, 0x02});
    QCOMPARE(off, bytesOf("146330101002"));
    const std::vector<Frame> frames =
        decodeRecord(received(encodeAcFrame(family, off), random), DefaultUnitUs).frames;
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(describe(frames.front()),
             QStringLiteral("Fujitsu · address 0x10 · subdevice 0x10 · command 0x02 · extension 0x3"));
}

// Random states of every family and length, checks set, sent, disturbed and read back,
// give the same bytes with the check passing; the Fujitsu AC commands are shown above to
// read as the Fujitsu protocol.
void TestAcFamilies::randomStatesSurviveTheReceiver()
{
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> byte(0, 255);
    QCOMPARE(acFamilyNames().size(), qsizetype(publishedFamilies().size()));
    for (const QString &family : acFamilyNames()) {
        QVERIFY2(!acFrameLengths(family).empty(), qPrintable(family));
        for (const int length : acFrameLengths(family)) {
            if (family == QLatin1String("Fujitsu AC") && length == 6)
                continue;
            for (int i = 0; i < 40; ++i) {
                std::vector<quint8> state(static_cast<size_t>(length));
                for (quint8 &b : state)
                    b = quint8(byte(random));
                state = validAcBytes(family, state);
                const std::vector<Frame> frames =
                    decodeRecord(received(encodeAcFrame(family, state), random), DefaultUnitUs).frames;
                const QString where = QStringLiteral("%1, %2 bytes").arg(family).arg(length);
                QVERIFY2(frames.size() == 1, qPrintable(where + ": " + describeFrames(frames).join(" / ")));
                QVERIFY2(protocolName(frames.front()) == family,
                         qPrintable(where + ": " + describe(frames.front())));
                QVERIFY2(frames.front().bytes == state, qPrintable(where));
                QVERIFY2(frames.front().checkPassed, qPrintable(where + ": " + frames.front().checkFailure));
            }
        }
    }
    QVERIFY(encodeAcFrame(QStringLiteral("Coolix"), std::vector<quint8>(5)).empty());
    QVERIFY(encodeAcFrame(QStringLiteral("Nobody"), std::vector<quint8>(6)).empty());
}

// Frames no family's layout fits keep the decoding they had: a Coolix frame a byte short
// reads as bits, so does a frame of a family's length whose timings and check are both
// off, and a known protocol at a family's timings stays that protocol.
void TestAcFamilies::framesOfOtherShapesStayAsTheyWere()
{
    std::mt19937 random(7);
    const std::vector<quint8> coolix = bytesOf("B24D1FE0D827");
    std::vector<double> short40 = idealFrame(published(QStringLiteral("Coolix")), coolix);
    short40.erase(short40.end() - 17, short40.end() - 1);
    const std::vector<Frame> frames = decodeRecord(received(short40, random), DefaultUnitUs).frames;
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(describe(frames.front()), QStringLiteral("PulseDistance · 40 bits · B24D1FE0D8"));

    // A fifth slower, a Coolix state still shows as Coolix while its check passes; with
    // its check failing too, nothing says it is Coolix's and it keeps its bits.
    std::vector<quint8> damaged = coolix;
    damaged[5] ^= 0x10;
    const auto slower = [&](const std::vector<quint8> &state) {
        std::vector<double> us = idealFrame(published(QStringLiteral("Coolix")), state);
        for (double &duration : us)
            duration *= 1.2;
        return describe(decodeRecord(received(us, random), DefaultUnitUs).frames.at(0));
    };
    QCOMPARE(slower(coolix), QStringLiteral("Coolix · 48 bits · inverted pairs ✓"));
    QCOMPARE(slower(damaged), QStringLiteral("PulseDistance · 48 bits · B24D1FE0D837"));

    // NEC's header and bits are Electra's and Gree's within tolerance, but 32 bits are
    // no family's length.
    std::vector<double> necFrame = encode(Protocol::Nec, {{"D", 0x04}, {"F", 0x08}});
    necFrame.pop_back();
    const std::vector<Frame> nec = decodeRecord(received(necFrame, random), DefaultUnitUs).frames;
    QCOMPARE(nec.front().protocol, Protocol::Nec);
}

QTEST_GUILESS_MAIN(TestAcFamilies)
#include "tst_ac_families.moc"
