/*
 * Checks how a pulse record, a text of space-separated numbers, becomes a row of stretches along a
 * unit axis, and how those stretches become ink in pixel columns. The tests pass a record to
 * layOut and then examine the stretches directly, look one up by position, or hand the layout to
 * inkColumns. The column results are held against two independent references: the image that
 * Waveform draws, and a slow count of every unit. Each test builds its own layout, so they share
 * no state and can run in any order.
 */
#include "signal/pulse_layout.h"
#include "signal/pulse_record.h"
#include "signal/waveform.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using PulseLayout::ColumnInk;
using PulseLayout::Layout;
using PulseLayout::Stretch;

class TestPulseLayout : public QObject {
    Q_OBJECT

private slots:
    void placesPulsesAsTheWaveformDraws();
    void stopsAtATokenThatIsNotANumber();
    void atOneUnitPerPixelInksTheImagesColumns();
    void noMarkVanishesAtAnyScale();
    void stretchUnderAPoint();
};

void TestPulseLayout::placesPulsesAsTheWaveformDraws()
{
    // A mark's token is its width plus 32768, so 32778 is a mark of 10 and 32770 one of 2, while 5
    // and -3 are spaces. After the negative width the next stretch starts at 37 - 3 = 34, so
    // stretches can overlap.
    const Layout layout = PulseLayout::layOut(" 32778 5 32770 -3 32767 ");
    const std::vector<std::tuple<qint64, qint64, bool, int>> expected = {
        {10, 20, false, -1}, // lead-in
        {20, 30, true, 0},   {30, 35, false, 1},
        {35, 37, true, 2},   {34, 37, false, 3}, // a negative width runs leftwards
        {34, 44, false, 4},                      // end of signal: a 10-unit space
        {44, 54, false, -1},                     // tail
    };
    // Ends the test on a mismatch, before the loop could index past the shorter list.
    QCOMPARE(layout.stretches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Stretch &stretch = layout.stretches[i];
        QCOMPARE(std::make_tuple(stretch.left, stretch.right, stretch.mark, stretch.token), expected[i]);
    }
    QVERIFY(layout.stretches[5].endOfSignal);
    QVERIFY(layout.complete);
    QCOMPARE(layout.right(), 54);
}

void TestPulseLayout::stopsAtATokenThatIsNotANumber()
{
    // What precedes the bad token stays: lead-in 10 to 20, mark 20 to 30, space 30 to 35. No tail
    // follows, so the right end is 35.
    const Layout layout = PulseLayout::layOut(" 32778 5 x 32770 ");
    QVERIFY(!layout.complete);
    QCOMPARE(layout.stretches.size(), size_t(3));
    QCOMPARE(layout.right(), 35);
}

// Drawn from the columns' ink alone, the outline trace's rows and the filled trace's
// block rows come out as the waveform's own image at one unit per pixel.
void TestPulseLayout::atOneUnitPerPixelInksTheImagesColumns()
{
    for (const QByteArray &record : {PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()}) {
        Waveform waveform(Qt::white);
        QVERIFY(!waveform.Odrysowac(record));
        const QImage &image = waveform.image();
        // At scale 1.0 from column 0, column x is unit x and can be compared with image column x
        // directly.
        const auto columns = PulseLayout::inkColumns(PulseLayout::layOut(record), 1.0, 0, image.width());
        const auto inked = [&](int x, int y) { return image.pixelColor(x, y) == Qt::black; };
        for (int x = 0; x < image.width(); ++x) {
            const ColumnInk &ink = columns[size_t(x)];
            QCOMPARE(inked(x, 50), ink.mark || ink.edge);
            QCOMPARE(inked(x, 75), ink.edge);
            QCOMPARE(inked(x, 100), ink.space || ink.edge);
            QCOMPARE(inked(x, 160), ink.mark);
        }
    }
}

// Random records at random scales: a column has mark ink exactly when some unit of a
// mark lies in it, counted unit by unit.
void TestPulseLayout::noMarkVanishesAtAnyScale()
{
    // The fixed seed makes a failing record come up again on the next run.
    QRandomGenerator random(9);
    for (int round = 0; round < 200; ++round) {
        QByteArray record = " ";
        for (int pulse = 0, count = random.bounded(1, 40); pulse < count; ++pulse) {
            const bool mark = pulse % 2 == 0;
            // Marks are 1 to 29 units wide; spaces are 0 to 2999, so empty spaces between marks
            // occur too.
            const int width = random.bounded(mark ? 1 : 0, mark ? 30 : 3000);
            record += QByteArray::number(mark ? width + PulseRecord::MarkBit : width) + ' ';
        }
        const Layout layout = PulseLayout::layOut(record);
        // The exponent lies above -8 and up to 1, so scales run from about 1/256 to 2 pixels per
        // unit. At the small end a whole mark covers a fraction of one column and must still ink
        // it.
        const double scale = std::pow(2.0, random.bounded(-9.0) + 1.0);
        const int columnCount = int(std::ceil(double(layout.right()) * scale)) + 1;
        const auto columns = PulseLayout::inkColumns(layout, scale, 0, columnCount);
        std::vector<bool> expected(size_t(columnCount), false);
        for (const Stretch &stretch : layout.stretches) {
            for (qint64 unit = stretch.left; stretch.mark && unit < stretch.right; ++unit) {
                // Unit u covers [u, u + 1): every column that meets it.
                const auto first = qint64(std::floor(double(unit) * scale));
                // At scale 2 unit 3 covers columns 6 and 7; at 0.25 unit 100 covers only column
                // 25.
                const auto last = std::max(first, qint64(std::ceil(double(unit + 1) * scale)) - 1);
                for (qint64 column = first; column <= last; ++column)
                    expected[size_t(column)] = true;
            }
        }
        for (int column = 0; column < columnCount; ++column) {
            if (columns[size_t(column)].mark != expected[size_t(column)])
                QFAIL(qPrintable(QStringLiteral("record%1 at %2 px/unit: column %3")
                                     .arg(QString::fromLatin1(record))
                                     .arg(scale)
                                     .arg(column)));
        }
        // A part of the columns sees the same ink as the whole.
        const int first = columnCount / 3;
        // Index 0 of the part is column first of the whole, hence the offset in the comparison.
        const auto part = PulseLayout::inkColumns(layout, scale, first, columnCount / 2);
        for (size_t i = 0; i < part.size(); ++i)
            QCOMPARE(part[i].mark, columns[first + i].mark);
    }
}

void TestPulseLayout::stretchUnderAPoint()
{
    // The stretches are 10 to 20, 20 to 30, 30 to 35 and a tail to 45. Each owns its left edge but
    // not its right, so 20.0 is already the mark, and 45.0 lies outside the layout.
    const Layout layout = PulseLayout::layOut(" 32778 5 ");
    QCOMPARE(PulseLayout::stretchAt(layout, 19.9)->token, -1);
    QCOMPARE(PulseLayout::stretchAt(layout, 20.0)->token, 0);
    QCOMPARE(PulseLayout::stretchAt(layout, 29.99)->token, 0);
    QCOMPARE(PulseLayout::stretchAt(layout, 30.0)->token, 1);
    QVERIFY(!PulseLayout::stretchAt(layout, 45.0));
    QVERIFY(!PulseLayout::stretchAt(layout, 9.0));
}

QTEST_GUILESS_MAIN(TestPulseLayout)
#include "tst_pulse_layout.moc"
