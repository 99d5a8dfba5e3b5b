#include "app/record_line_delegate.h"
#include "signal/pulse_record.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

// A record list as the window builds it, at the given width.
struct RecordList {
    QListWidget list;

    RecordList(int width, const QStringList &lines, int scrolledTo)
    {
        list.setUniformItemSizes(true);
        list.setItemDelegate(new RecordLineDelegate(&list));
        list.addItems(lines);
        list.setCurrentRow(1);
        list.resize(width, 200);
        list.show();
        list.horizontalScrollBar()->setValue(scrolledTo);
    }

    QImage viewport(const QSize &size) { return list.viewport()->grab(QRect(QPoint(0, 0), size)).toImage(); }
};

} // namespace

class RecordLineDelegateTest : public QObject {
    Q_OBJECT
private slots:
    void narrowViewShowsWhatAWideOneShows_data();
    void narrowViewShowsWhatAWideOneShows();
};

void RecordLineDelegateTest::narrowViewShowsWhatAWideOneShows_data()
{
    QTest::addColumn<int>("scrolledTo");
    QTest::newRow("at the start") << 0;
    QTest::newRow("scrolled right") << 900;
}

// Lines far wider than the view are laid out only as far as they can show: the columns a
// narrow view shows are the very pixels a view wide enough for every character shows.
void RecordLineDelegateTest::narrowViewShowsWhatAWideOneShows()
{
    QFETCH(int, scrolledTo);
    const QString record = QString::fromLatin1(PulseRecord::sampleRecord1());
    const QStringList lines = {record, record.repeated(3), QStringLiteral("\xe9\xff AV Wa ") + record,
                               QStringLiteral(" 1 2 3 ")};
    RecordList narrow(260, lines, scrolledTo);
    RecordList wide(5000, lines, scrolledTo);
    QVERIFY(QTest::qWaitForWindowExposed(&narrow.list));
    QVERIFY(QTest::qWaitForWindowExposed(&wide.list));
    QCOMPARE(narrow.list.horizontalScrollBar()->value(), scrolledTo);
    QCOMPARE(wide.list.horizontalScrollBar()->value(), scrolledTo);
    const QSize shown = narrow.list.viewport()->size();
    const QImage expected = wide.viewport(shown);
    QCOMPARE(narrow.viewport(shown), expected);
    // Text is drawn in the columns compared (antialiased glyphs bring many shades), so
    // the comparison means something.
    QSet<QRgb> shades;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            shades.insert(expected.pixel(x, y));
    QVERIFY2(shades.size() > 4, qPrintable(QString::number(shades.size())));
}

QTEST_MAIN(RecordLineDelegateTest)
#include "tst_record_line_delegate.moc"
