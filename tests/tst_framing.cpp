/*
 * Tests how a byte stream is cut into records that open with "s" and close with "e", and how that
 * cutting is spread over slices with a time budget. Pieces are appended to a RecordFraming, then
 * SzukacPoczatek() consumes up to a start marker and SzukacKoniec() hands out the record up to its
 * end marker, in turn, until hasWork() says no. Expected results come from hand-written rows and
 * from a byte-by-byte reference. The slicer tests pass in a clock that is a plain variable moved
 * on by the listing callback, so real time plays no part.
 */
#include "capture/framing.h"
#include "capture/framing_slicer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The last piece may be shorter, since mid() stops at the end: 18 bytes in pieces of 7 give 7, 7
// and 4. Empty input gives an empty list, and pieceSize must be above zero or the loop would not
// advance.
QByteArrayList piecesOf(const QByteArray &bytes, qsizetype pieceSize)
{
    QByteArrayList pieces;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        pieces.append(bytes.mid(at, pieceSize));
    return pieces;
}

// One step as the window takes it on an idle pass.
void step(RecordFraming &framing, QByteArrayList &records)
{
    // One call does one half of the work, so a record takes at least two steps. An empty record
    // still comes back as a filled optional and is appended; only nullopt, meaning no end marker
    // yet, adds nothing.
    if (!framing.StartFound())
        framing.SzukacPoczatek();
    else if (auto record = framing.SzukacKoniec())
        records.append(*record);
}

// Steps until no work is left. A step that makes no progress while hasWork() still
// says yes would spin the window's loop forever, so that fails here instead.
void drain(RecordFraming &framing, QByteArrayList &records)
{
    // A failing QVERIFY2 returns from this helper only, not from the test that called it, so
    // callers look at QTest::currentTestFailed() before they go on.
    while (framing.hasWork()) {
        // Both values are taken before the step, because the step may flip StartFound() and the
        // checks below depend on which kind of step it was.
        const bool seekingStart = !framing.StartFound();
        const qsizetype before = records.size();
        step(framing, records);
        if (seekingStart)
            QVERIFY2(framing.StartFound() || !framing.hasWork(), "seek-start step left work");
        else if (records.size() == before)
            QVERIFY2(!framing.hasWork(), "seek-end step found nothing and left work");
    }
}

// Byte by byte, the rules as they read: outside a record everything but "s" is
// dropped; inside, everything up to "e" is the record.
struct ReferenceFramer {
    QByteArrayList records;
    // Keeps the last record's bytes after its "e" until the next "s" clears them, so it is an
    // unfinished record only while inRecord is true.
    QByteArray current;
    bool inRecord = false;

    void feed(QByteArrayView bytes)
    {
        for (const char byte : bytes) {
            if (!inRecord) {
                // The start marker is looked for only outside a record. An "s" inside one falls
                // through to the last branch and becomes data, so "s 1 s 2 e" gives " 1 s 2 ".
                if (byte == 's') {
                    inRecord = true;
                    current.clear();
                }
            } else if (byte == 'e') {
                records.append(current);
                inRecord = false;
            } else {
                current.append(byte);
            }
        }
    }
};

// An excluded byte is dropped and drawn again, so the result has exactly the asked size. Noise is
// made without "s" so that it opens no record, and record content without "e" so that it closes
// none.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size, char excluded)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Markers and 8-bit bytes come often enough to matter in short runs.
        const quint32 pick = random.bounded(8);
        // One draw in eight goes to each marker and one to the range 0x80 to 0xff; the other five
        // take any byte value, which may be a marker too.
        char byte = pick == 0   ? 's'
                    : pick == 1 ? 'e'
                    : pick == 2 ? char(0x80 + random.bounded(0x80))
                                : char(random.bounded(0x100));
        if (byte != excluded)
            bytes.append(byte);
    }
    return bytes;
}

// Holds neither "s" nor "e", so it can be repeated and wrapped in markers without changing where a
// record starts or ends.
const QByteArray sampleRecord =
    " 32964 190 32795 69 32796 21 32795 69 32796 22 32795 21 32793 23 32793 22 32795 21 "
    "32794 70 32796 21 32795 69 32794 24 32794 21 32795 21 32795 21 32795 21 32793 23 "
    "32794 21 32794 69 32795 23 32795 20 32795 22 32795 21 32793 22 32795 69 32795 70 "
    "32796 21 32795 69 32794 70 32796 69 32795 70 32796 70 32796 32767 ";

} // namespace

class RecordFramingTest : public QObject {
    Q_OBJECT
private slots:
    void cutsRecords_data();
    void cutsRecords();
    void stepsHandOutOneRecordEach();
    void matchesReferenceFramer_data();
    void matchesReferenceFramer();
    void slicesKeepEveryRecordInOrder();
    void sliceStopsWhenItsBudgetIsSpent_data();
    void sliceStopsWhenItsBudgetIsSpent();
};

void RecordFramingTest::cutsRecords_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("records");
    // What ReceivedText() must still hold once all pieces are drained: the bytes of a record that
    // was begun and not ended, otherwise nothing.
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<bool>("startFound");

    const QByteArray one = "s 32795 69 32767 e";
    QTest::newRow("whole") << QByteArrayList{one} << QByteArrayList{" 32795 69 32767 "} << QByteArray()
                           << false;
    QTest::newRow("single bytes") << piecesOf(one, 1) << QByteArrayList{" 32795 69 32767 "} << QByteArray()
                                  << false;

    const QByteArray around = "\r\n1 2 3 s 1 e\r\ns 2 e\r\n";
    QTest::newRow("text around records")
        << QByteArrayList{around} << QByteArrayList{" 1 ", " 2 "} << QByteArray() << false;
    QTest::newRow("text around records, single bytes")
        << piecesOf(around, 1) << QByteArrayList{" 1 ", " 2 "} << QByteArray() << false;

    // The expected list holds one empty record, which is not the same as the empty list of the
    // rows where no record is found.
    QTest::newRow("empty record") << QByteArrayList{"se"} << QByteArrayList{""} << QByteArray() << false;
    QTest::newRow("inner start marker")
        << QByteArrayList{"s 1 s 2 e"} << QByteArrayList{" 1 s 2 "} << QByteArray() << false;
    QTest::newRow("end marker before the start")
        << QByteArrayList{"e 1 e s 2 e"} << QByteArrayList{" 2 "} << QByteArray() << false;
    // The empty second piece arrives in the middle of a record and must change nothing. The start
    // and end markers of both records come in different pieces.
    QTest::newRow("markers in separate pieces") << QByteArrayList{"s 1 ", "", "e", "s", " 2 e"}
                                                << QByteArrayList{" 1 ", " 2 "} << QByteArray() << false;
    QTest::newRow("record ends where a piece ends")
        << QByteArrayList{"s 1 e", "s 2 e", "\r\n"} << QByteArrayList{" 1 ", " 2 "} << QByteArray() << false;
    // The final "s" opens a record with no bytes yet, so the leftover is empty while startFound is
    // true. Only the flag tells this from a stream that ended outside a record.
    QTest::newRow("start marker last in a piece")
        << QByteArrayList{"xx s", " 1 e", "s"} << QByteArrayList{" 1 "} << QByteArray() << true;
    QTest::newRow("end marker first in a piece")
        << QByteArrayList{"s 1", "e s 2", "es"} << QByteArrayList{" 1", " 2"} << QByteArray() << true;
    // The lengths are given because a QByteArray made from a plain literal would end at its first
    // NUL. The record takes three bytes from the first piece after its "s" and two from the
    // second: NUL, space, "1", NUL, NUL.
    QTest::newRow("NUL bytes") << QByteArrayList{QByteArray("\0s\0 1\0", 6), QByteArray("\0e\0", 3)}
                               << QByteArrayList{QByteArray("\0 1\0\0", 5)} << QByteArray() << false;
    // The space after \xe9 also keeps the "e" out of the hex escape, which would otherwise swallow
    // it as another digit.
    QTest::newRow("8-bit bytes") << QByteArrayList{"\x80s\xff 1\xe9 e\xf3"} << QByteArrayList{"\xff 1\xe9 "}
                                 << QByteArray() << false;

    // Noise is dropped at once rather than held until an "s" comes.
    QTest::newRow("no start marker") << QByteArrayList{"32795 69 32767 e\r\n"} << QByteArrayList{}
                                     << QByteArray() << false;
    QTest::newRow("no start marker, in pieces")
        << QByteArrayList{"123 ", "456\r\n", "e"} << QByteArrayList{} << QByteArray() << false;

    QTest::newRow("unfinished record")
        << QByteArrayList{"xx s 1 ", "2 3"} << QByteArrayList{} << QByteArray(" 1 2 3") << true;
    QTest::newRow("record done, next begun")
        << QByteArrayList{"s 1 es 2", " 3"} << QByteArrayList{" 1 "} << QByteArray(" 2 3") << true;

    const QByteArray longRecord = sampleRecord.repeated(800);
    // The sample is 311 bytes, so the record has 248,800 and arrives in about 35,500 pieces, with
    // an end marker sought after each of them.
    QTest::newRow("long record in small pieces")
        << piecesOf("\r\ns" + longRecord + "e\r\n", 7) << QByteArrayList{longRecord} << QByteArray() << false;
    // The third record has no "e", so it is expected as leftover and not in the list. The 497,916
    // bytes make 488 pieces, cut without regard to the markers.
    QTest::newRow("long records back to back, in uneven pieces")
        << piecesOf("s" + longRecord + "es" + sampleRecord + "es" + longRecord, 1021)
        << QByteArrayList{longRecord, sampleRecord} << longRecord << true;
}

void RecordFramingTest::cutsRecords()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, records);
    QFETCH(QByteArray, leftover);
    QFETCH(bool, startFound);

    RecordFraming framing;
    QByteArrayList framed;
    for (const QByteArray &piece : pieces) {
        framing.append(piece);
        // Draining after each piece makes the end marker be sought again whenever bytes arrive,
        // which is the case the rows with split records are about.
        drain(framing, framed);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(framed, records);
    QCOMPARE(framing.ReceivedText().toByteArray(), leftover);
    QCOMPARE(framing.StartFound(), startFound);
    QVERIFY(!framing.hasWork());
}

// Many records in one read, stepped one at a time with more bytes arriving between the
// steps: each step consumes exactly its share, and what is left stays as it came.
void RecordFramingTest::stepsHandOutOneRecordEach()
{
    RecordFraming framing;
    framing.append("\r\ns 1 es 2 e\r\ns 3 e");
    QVERIFY(framing.hasWork());
    QVERIFY(framing.SzukacPoczatek());
    // Seeking the start consumes the noise and the "s" itself, but nothing of the record behind
    // it.
    QCOMPARE(framing.ReceivedText(), " 1 es 2 e\r\ns 3 e");
    QCOMPARE(framing.SzukacKoniec(), QByteArray(" 1 "));
    QCOMPARE(framing.StartFound(), false);
    QCOMPARE(framing.ReceivedText(), "s 2 e\r\ns 3 e");

    // These bytes arrive between two records, with no start found, and must simply join the tail:
    // "s 3 e" followed by "s 4" reads "s 3 es 4".
    framing.append("s 4");
    QCOMPARE(framing.ReceivedText(), "s 2 e\r\ns 3 es 4");
    QVERIFY(framing.SzukacPoczatek());
    QCOMPARE(framing.SzukacKoniec(), QByteArray(" 2 "));
    QCOMPARE(framing.ReceivedText(), "\r\ns 3 es 4");
    QVERIFY(framing.SzukacPoczatek());
    // This time a start has been found and its record is complete but not yet taken. The new bytes
    // must leave " 3 " alone and complete the later record to " 4 5 ".
    framing.append(" 5 e\r\n");
    QCOMPARE(framing.SzukacKoniec(), QByteArray(" 3 "));
    QVERIFY(framing.SzukacPoczatek());
    QCOMPARE(framing.SzukacKoniec(), QByteArray(" 4 5 "));
    QCOMPARE(framing.ReceivedText(), "\r\n");

    // Noise alone is dropped by the seek-start step; an unfinished record waits for more.
    QVERIFY(framing.hasWork());
    QVERIFY(!framing.SzukacPoczatek());
    QVERIFY(!framing.hasWork());
    framing.append("s 6");
    QVERIFY(framing.SzukacPoczatek());
    QVERIFY(framing.hasWork());
    // A failed search keeps the bytes but ends the work, so that an idle loop can rest. Only new
    // bytes make hasWork() true again; the empty append below does not.
    QCOMPARE(framing.SzukacKoniec(), std::nullopt);
    QVERIFY(!framing.hasWork());
    framing.append("");
    QVERIFY(!framing.hasWork());
    framing.append(" 7");
    QVERIFY(framing.hasWork());
    QCOMPARE(framing.SzukacKoniec(), std::nullopt);
    QVERIFY(!framing.hasWork());
    QCOMPARE(framing.ReceivedText(), " 6 7");
    framing.append("e");
    QCOMPARE(framing.SzukacKoniec(), QByteArray(" 6 7"));
    QVERIFY(!framing.hasWork());
    QCOMPARE(framing.ReceivedText(), "");
}

void RecordFramingTest::matchesReferenceFramer_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxPiece");
    const int maxPieces[] = {1, 5, 64, 1025};
    for (quint32 seed = 1; seed <= 40; ++seed) {
        // Spreads the 40 seeds evenly, ten for each limit: seed 1 takes pieces up to 5 bytes, seed
        // 4 pieces of 1 byte.
        const int maxPiece = maxPieces[seed % 4];
        QTest::addRow("seed %u, pieces up to %d", seed, maxPiece) << seed << maxPiece;
    }
}

// Random records with noise between them, cut at random and framed with a random
// number of steps between pieces (idle passes do not keep up with every read), give
// what the plain byte-by-byte rules give.
void RecordFramingTest::matchesReferenceFramer()
{
    QFETCH(quint32, seed);
    QFETCH(int, maxPiece);
    QRandomGenerator random(seed);

    QByteArray stream;
    QByteArrayList sent;
    const int recordCount = random.bounded(25);
    for (int i = 0; i < recordCount; ++i) {
        stream += randomBytes(random, random.bounded(40), 's');
        // Now and then a record far longer than one read.
        const qsizetype length = random.bounded(8) == 0 ? random.bounded(20000) : random.bounded(300);
        sent.append(randomBytes(random, length, 'e'));
        stream += 's' + sent.last() + 'e';
    }
    // The stream may end in noise or inside a record.
    if (random.bounded(2) == 0)
        stream += randomBytes(random, random.bounded(40), 's');
    else
        stream += 's' + randomBytes(random, random.bounded(3000), 'e');

    ReferenceFramer reference;
    reference.feed(stream);
    // Checks the reference against the records that were put in, so that a mistake in the
    // generator or the reference shows here and is not taken for one in the framing.
    QCOMPARE(reference.records, sent);

    RecordFraming framing;
    QByteArrayList framed;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = 1 + random.bounded(maxPiece);
        framing.append(QByteArrayView(stream).sliced(at, qMin(size, stream.size() - at)));
        // May step past the end of the stream. That is harmless, as the slice above was cut to
        // what was left and the loop then ends.
        at += size;
        // Zero to three steps, while a record needs two, so unread records may pile up and step()
        // is also called when there is no work.
        for (int steps = random.bounded(4); steps > 0; --steps)
            step(framing, framed);
    }
    drain(framing, framed);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(framed, reference.records);
    QCOMPARE(framing.StartFound(), reference.inRecord);
    // Outside a record the reference still holds its previous one, so an empty array is compared
    // instead.
    QCOMPARE(framing.ReceivedText().toByteArray(), reference.inRecord ? reference.current : QByteArray());
}

// Bytes arrive between slices in uneven pieces while records are listed: every record
// comes out once, in order, in chunks no longer than ChunkSize.
void RecordFramingTest::slicesKeepEveryRecordInOrder()
{
    QRandomGenerator random(7);
    QByteArray stream;
    QByteArrayList sent;
    for (int i = 0; i < 20000; ++i) {
        // Every third record carries its own number, which would show a loss or a swap; the others
        // are empty. Record 3 is " 3 " and records 4 and 5 have no bytes.
        sent.append(i % 3 ? QByteArray() : " " + QByteArray::number(i) + " ");
        stream += (i % 50 ? "" : "\r\n") + ("s" + sent.constLast() + "e");
    }
    RecordFraming framing;
    qint64 now = 0;
    FramingSlicer slicer(framing, FramingSlicer::DefaultBudgetNs, [&now] { return now; });
    QByteArrayList listed;
    qsizetype at = 0;
    int slices = 0;
    while (at < stream.size() || slicer.hasWork()) {
        // Becomes 0 once the whole stream is appended; the loop then goes on with empty appends
        // until the slicer has no work left.
        const qsizetype piece = std::min<qsizetype>(random.bounded(1, 4000), stream.size() - at);
        framing.append(QByteArrayView(stream).sliced(at, piece));
        at += piece;
        const qsizetype before = listed.size();
        const qsizetype count = slicer.runSlice([&](const QByteArrayList &records) {
            QVERIFY(!records.isEmpty());
            QVERIFY(records.size() <= FramingSlicer::ChunkSize);
            listed += records;
            // Listing is the only thing that moves the clock, at 20 µs a record, so where a slice
            // ends does not depend on the machine.
            now += 20'000 * records.size();
        });
        QCOMPARE(count, listed.size() - before);
        ++slices;
    }
    QCOMPARE(listed.size(), sent.size());
    QCOMPARE(listed, sent);
    QVERIFY2(slices > 20, "the backlog was not cut into slices");
}

void RecordFramingTest::sliceStopsWhenItsBudgetIsSpent_data()
{
    QTest::addColumn<qint64>("costNs");
    QTest::newRow("cheap lines") << qint64(500);
    QTest::newRow("dear lines") << qint64(60'000);
    // At 1 ms a line, four lines already use up the 4 ms budget, so this row covers the promise
    // that a slice lists at least one chunk.
    QTest::newRow("a chunk dearer than the budget") << qint64(1'000'000);
}

// Listing costs a fixed amount per chunk and per line: a slice lists chunks while its
// budget lasts, overruns it by less than one chunk, and always lists at least one.
void RecordFramingTest::sliceStopsWhenItsBudgetIsSpent()
{
    QFETCH(qint64, costNs);
    constexpr qint64 budget = 4'000'000;
    constexpr qint64 perChunkNs = 100'000;
    RecordFraming framing;
    framing.append(QByteArray("se").repeated(100'000));
    qint64 now = 0;
    FramingSlicer slicer(framing, budget, [&now] { return now; });
    const qint64 chunkCost = perChunkNs + costNs * FramingSlicer::ChunkSize;
    qsizetype total = 0;
    for (int i = 0; i < 5; ++i) {
        const qint64 before = now;
        const qsizetype count = slicer.runSlice(
            [&](const QByteArrayList &records) { now += perChunkNs + costNs * records.size(); });
        const qint64 spent = now - before;
        QVERIFY(count >= FramingSlicer::ChunkSize);
        // The clock moves only while a chunk is listed. The last chunk may start just before the
        // budget ends, so the overrun stays below the cost of one chunk.
        QVERIFY2(spent < budget + chunkCost, qPrintable(QString::number(spent)));
        // With chunks cheaper than the budget, a slice must also not stop early while records are
        // waiting.
        if (chunkCost < budget)
            QVERIFY2(spent >= budget, qPrintable(QStringLiteral("stopped at %1 ns").arg(spent)));
        total += count;
    }
    QVERIFY(slicer.hasWork());
    QCOMPARE(framing.StartFound(), false);
    // Each "se" is two bytes, so 1,000 listed records would leave 198,000. With StartFound() false
    // as well, the slice has ended between records and not after a consumed "s".
    QCOMPARE(framing.ReceivedText().size(), 2 * (100'000 - total));
}

QTEST_GUILESS_MAIN(RecordFramingTest)
#include "tst_framing.moc"
