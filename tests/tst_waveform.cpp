/*
 * Draws pulse records with Waveform and checks the picture pixel by pixel. For the rendering rows,
 * expectedImage() paints a list of black rectangles and difference() reports where the drawing
 * departs from it. Another test compares a redraw with a fresh drawing, and the sample test
 * rebuilds the expected pixels from the marks found on row 50. The outline trace lies on rows 50
 * to 100, the filled trace on rows 140 to 190.
 */
#include "signal/pulse_record.h"
#include "signal/waveform.h"

#include <QList>
#include <QPainter>
#include <QPair>
#include <QTest>

namespace {

const QColor Background(0xf0, 0xf0, 0xf0);
const QRgb Black = 0xff000000;
const int LastX = Waveform::ImageWidth - 1;

// Expected drawing as inclusive pixel rectangles: a line includes both end points, a block
// its columns and rows as given.
QRect hLine(int x1, int x2, int y)
{
    // A QRect built from two corner points includes both, so hLine(10, 20, 100) is 11 pixels wide.
    return QRect(QPoint(x1, y), QPoint(x2, y));
}
QRect vLine(int x, int y1, int y2)
{
    return QRect(QPoint(x, y1), QPoint(x, y2));
}
QRect block(int x1, int x2, int top, int bottom)
{
    return QRect(QPoint(x1, top), QPoint(x2, bottom));
}

// Rectangles may overlap, as all are black. An empty list gives the blank image.
QImage expectedImage(const QList<QRect> &black)
{
    QImage image(Waveform::ImageWidth, Waveform::ImageHeight, QImage::Format_RGB32);
    image.fill(Background);
    QPainter painter(&image);
    for (const QRect &rect : black)
        painter.fillRect(rect, Qt::black);
    return image;
}

// Empty when the images match, otherwise where and how many pixels differ.
QString difference(const QImage &actual, const QImage &expected)
{
    // This has to come first: the loops take their bounds from the actual image alone and read
    // both images as 32-bit pixels.
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return QStringLiteral("size or format differs");
    int count = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // The && keeps count unchanged for equal pixels, so first is set once, at the leftmost
            // difference of the topmost differing row.
            if (a[x] != e[x] && count++ == 0)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(actual.pixel(first), 8, 16)
        .arg(expected.pixel(first), 8, 16);
}

bool isBlack(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == Black;
}

// Runs of black pixels along a row, as inclusive (first, last) columns.
QList<QPair<int, int>> blackRuns(const QImage &image, int y)
{
    QList<QPair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (!isBlack(image, x, y))
            continue;
        const int start = x;
        // Leaves x on the last column of the run. Runs that touch become one: marks one column
        // apart, ending at 21 and starting at 22, would be counted as a single mark.
        while (x + 1 < image.width() && isBlack(image, x + 1, y))
            ++x;
        runs.append({start, x});
    }
    return runs;
}

} // namespace

class TestWaveform : public QObject {
    Q_OBJECT

private slots:
    void blankImage();
    void render_data();
    void render();
    void redrawMatchesFreshDrawing_data();
    void redrawMatchesFreshDrawing();
    void samples_data();
    void samples();
};

void TestWaveform::blankImage()
{
    Waveform waveform(Background);
    QCOMPARE(waveform.background(), Background);
    QCOMPARE(waveform.image().size(), QSize(16000, 264));
    QCOMPARE(waveform.image().format(), QImage::Format_RGB32);
    const QImage blankImage = expectedImage({});
    QCOMPARE(difference(waveform.image(), blankImage), QString());

    // The returned optional holds the error text, so an empty one means the record was drawn in
    // full.
    QVERIFY(!waveform.Odrysowac(PulseRecord::sampleRecord1()));
    // Makes sure there is something for blank() to erase.
    QVERIFY(!difference(waveform.image(), blankImage).isEmpty());
    waveform.blank();
    QCOMPARE(difference(waveform.image(), blankImage), QString());
}

void TestWaveform::render_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QList<QRect>>("black");
    QTest::addColumn<QString>("error");

    const QString none;
    const QString overflow = QStringLiteral("Integer overflow");
    // A mark is as wide as its value less 32768, so 32964 gives 196 columns, from 20 to 216. The
    // line from 10 to 20 is the lead-in before any pulse.
    const QList<QRect> markOutline = {hLine(10, 20, 100), vLine(20, 50, 100), hLine(20, 216, 50),
                                      vLine(216, 50, 100)};

    // Without pulses, the lead-in from 10 to 20 is followed directly by a 10-pixel tail to 30, on
    // both traces.
    QTest::newRow("empty record") << QByteArray() << QList<QRect>{hLine(10, 30, 100), hLine(10, 30, 190)}
                                  << none;
    // 32767 adds 10 pixels, not its own value: 20 to 30, then the tail to 40.
    QTest::newRow("end value") << QByteArray(" 32767 ")
                               << QList<QRect>{hLine(10, 40, 100), hLine(10, 40, 190)} << none;
    // The block stops at 215, one column before the falling edge at 216, so that it fills exactly
    // 196 columns.
    QTest::newRow("one mark") << QByteArray(" 32964 ")
                              << markOutline
                                     + QList<QRect>{hLine(216, 226, 100), block(20, 215, 140, 189),
                                                    hLine(10, 226, 190)}
                              << none;
    // The space takes the cursor from 216 back to 116, the one-pixel mark ends at 117 and the tail
    // at 127. The bottom line ends at 127 too, not at 216, the furthest column reached.
    QTest::newRow("negative space draws backwards")
        << QByteArray(" 32964 -100 32769 ")
        << markOutline + QList<QRect>{hLine(116, 216, 100),      vLine(116, 50, 100),
                                      hLine(116, 117, 50),       vLine(117, 50, 100),
                                      hLine(117, 127, 100),      block(20, 215, 140, 189),
                                      block(116, 116, 140, 189), hLine(10, 127, 190)}
        << none;

    QTest::newRow("bad token: outline so far kept, filled trace undrawn")
        << QByteArray(" 32964 1x 32769 ") << markOutline
        << QStringLiteral("'1x' is not a valid integer value");
    // The first space ends at 216 - 2147483647 = -2147483431, which still fits, and its line is
    // clipped at column 0. The second would pass INT32_MIN.
    QTest::newRow("overflow after a backward space")
        << QByteArray(" 32964 -2147483647 -2147483647 ") << markOutline + QList<QRect>{hLine(0, 216, 100)}
        << overflow;

    // Values above 32768 are marks, so only marks carry the cursor far to the right.
    const QList<QRect> farMark = {hLine(10, 20, 100), vLine(20, 50, 100), hLine(20, LastX, 50),
                                  block(20, LastX, 140, 189), hLine(10, LastX, 190)};
    QTest::newRow("far mark clipped") << QByteArray(" 2000000000 32964 ") << farMark << none;
    QTest::newRow("widest mark clipped") << QByteArray(" 2147483647 ") << farMark << none;
    // The first mark ends at 20 + 2147450879 = 2147450899, the second at 2147483637, and the
    // 10-pixel tail lands on 2147483647.
    QTest::newRow("cursor reaches INT32_MAX exactly") << QByteArray(" 2147483647 65506 ") << farMark << none;
    // One more pixel than the row above puts the tail's end past the limit. mid(0, 3) picks the
    // lead-in, rising edge and top from farMark, so those must stay its first three entries.
    QTest::newRow("tail passes INT32_MAX")
        << QByteArray(" 2147483647 65507 ") << farMark.mid(0, 3) << overflow;
    QTest::newRow("mark passes INT32_MAX")
        << QByteArray(" 2147483647 2147483647 ") << farMark.mid(0, 3) << overflow;
    // 20 - 2147483648 = -2147483628 still fits. Both marks and the tail stay left of the image, so
    // only the lines running back from 20 show.
    QTest::newRow("INT32_MIN space then marks") << QByteArray(" -2147483648 32769 32769 ")
                                                << QList<QRect>{hLine(0, 20, 100), hLine(0, 20, 190)} << none;
    // After the mark the cursor is at -2147482979, and 1000 less no longer fits. The filled trace
    // is then missing altogether.
    QTest::newRow("space passes INT32_MIN")
        << QByteArray(" -2147483000 32769 -1000 ") << QList<QRect>{hLine(0, 20, 100)} << overflow;
}

void TestWaveform::render()
{
    QFETCH(QByteArray, record);
    QFETCH(QList<QRect>, black);
    QFETCH(QString, error);

    Waveform waveform(Background);
    // A drawing across the whole width before shows that a redraw leaves nothing of it.
    QVERIFY(!waveform.Odrysowac(" 32964 190 2147483647 "));

    const std::optional<QString> result = waveform.Odrysowac(record);
    QCOMPARE(result.has_value(), !error.isEmpty());
    QCOMPARE(result.value_or(QString()), error);
    QCOMPARE(difference(waveform.image(), expectedImage(black)), QString());
}

void TestWaveform::redrawMatchesFreshDrawing_data()
{
    QTest::addColumn<QByteArray>("before");
    // Each pair takes two columns, so 3000 of them reach column 6020. That is beyond the end of
    // every record redrawn below, so leftovers would show.
    const QByteArray narrowPulses = QByteArray(" 32769 1").repeated(3000);
    QTest::newRow("a few spans before") << QByteArray(" 32964 190 32795 69 ");
    // Thousands of one-pixel pulses leave more spans than a redraw keeps track of.
    QTest::newRow("too many spans to keep before") << narrowPulses;
    QTest::newRow("too many spans, then a bad token") << narrowPulses + " x 32964 ";
    QTest::newRow("overflow before") << QByteArray(" 2147483647 2147483647 ");
}

// Whatever was drawn before, a redraw gives the very image a new waveform draws.
void TestWaveform::redrawMatchesFreshDrawing()
{
    QFETCH(QByteArray, before);
    const QByteArray records[] = {PulseRecord::sampleRecord1(), QByteArray(" 32769 "), QByteArray()};
    for (const QByteArray &record : records) {
        Waveform redrawn(Background);
        // The result is ignored because some of these records are meant to fail partway.
        redrawn.Odrysowac(before);
        redrawn.Odrysowac(record);
        Waveform fresh(Background);
        fresh.Odrysowac(record);
        QVERIFY2(redrawn.image() == fresh.image(), record.constData());
    }
}

void TestWaveform::samples_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("endX");
    QTest::addColumn<int>("marks");
    QTest::addColumn<int>("firstMarkEnd");

    // The first mark starts at 20, so an end of 216 means a width of 196, and 126 below means 106.
    QTest::newRow("sample 1") << PulseRecord::sampleRecord1() << 2575 << 34 << 216;
    QTest::newRow("sample 2") << PulseRecord::sampleRecord2() << 4676 << 39 << 126;
}

// The samples are checked by their shape: where the traces start and end, the first mark,
// each mark's width, and the two traces agreeing with each other.
void TestWaveform::samples()
{
    QFETCH(QByteArray, record);
    QFETCH(int, endX);
    QFETCH(int, marks);
    QFETCH(int, firstMarkEnd);

    Waveform waveform(Background);
    QVERIFY(!waveform.Odrysowac(record));
    QCOMPARE(waveform.DrawX, endX);
    QCOMPARE(waveform.DrawY, 190);
    const QImage &image = waveform.image();

    const QList<QPair<int, int>> tops = blackRuns(image, 50);
    // The count is checked before first() is called, which needs a list that is not empty.
    QCOMPARE(tops.size(), marks);
    QCOMPARE(tops.first(), qMakePair(20, firstMarkEnd));
    QList<int> widths;
    for (const QByteArrayView token : PulseRecord::tokenise(record)) {
        const PulseRecord::Pulse pulse = PulseRecord::classify(*PulseRecord::toInt32(token));
        if (pulse.kind == PulseRecord::PulseKind::Mark)
            widths.append(pulse.width);
    }
    QList<int> topWidths;
    for (const auto &top : tops)
        topWidths.append(top.second - top.first);
    // A top includes both of its edges, so last minus first is the mark's width: 216 - 20 = 196.
    QCOMPARE(topWidths, widths);

    // The three tests differ only at the ends of a mark. For one from 20 to 216, insideMark covers
    // 21 to 215, markEdge just 20 and 216, and inBlock 20 to 215.
    auto insideMark = [&tops](int x) {
        return std::any_of(tops.begin(), tops.end(),
                           [x](const auto &top) { return top.first < x && x < top.second; });
    };
    auto markEdge = [&tops](int x) {
        return std::any_of(tops.begin(), tops.end(),
                           [x](const auto &top) { return x == top.first || x == top.second; });
    };
    auto inBlock = [&tops](int x) {
        return std::any_of(tops.begin(), tops.end(),
                           [x](const auto &top) { return top.first <= x && x < top.second; });
    };
    // Gives the expected colour from the tops alone. The outline's base row is broken between a
    // mark's edges but black on them, while row 190 runs unbroken from 10 to endX. Rows outside
    // both traces must be background.
    auto expectBlack = [&](int x, int y) {
        const bool onTrace = x >= 10 && x <= endX;
        if (y > 50 && y < 100)
            return markEdge(x);
        if (y == 100)
            return onTrace && !insideMark(x);
        if (y >= 140 && y < 190)
            return inBlock(x);
        if (y == 190)
            return onTrace;
        return false;
    };
    for (int y = 0; y < image.height(); ++y) {
        if (y == 50)
            continue; // the tops above are this row
        for (int x = 0; x < image.width(); ++x) {
            if (isBlack(image, x, y) != expectBlack(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    }
}

QTEST_MAIN(TestWaveform)
#include "tst_waveform.moc"
