/*
 * Drives a list model of byte-string records through appends, captures, removals and a reset, then
 * compares rows, roles, return values and emitted signals with what is expected. Qt Test calls
 * init() before each test function and each data row, so a case starts from an empty model and
 * leaves nothing to the next. Values are read both through the model's own accessors and through
 * data(), by way of role(), so the two views have to agree. Several cases create a signal spy only
 * after filling the model, so that it counts just the step under test.
 */
#include "app/record_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The record list's model, always under Qt's model tester: every insertion, removal and
// reset is checked for consistent signals and indexes as it happens.
class TestRecordListModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void appendInsertsAllRecordsAtOnce();
    void everyByteSurvives();
    void captureKeepsWhatTheReceiverMeasured();
    void lateCarrierGoesToTheLastCapture();
    void removeAtGivesTheRowToSelectNext_data();
    void removeAtGivesTheRowToSelectNext();
    void clearEmptiesTheList();

private:
    QVariant role(int row, int role) const { return m_model->data(m_model->index(row), role); }

    // The tester points at the model, so it is declared after it: members are destroyed in reverse
    // order and the tester goes first.
    std::unique_ptr<RecordListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestRecordListModel::init()
{
    // The old tester has to go before the assignment below destroys the model it watches.
    m_tester.reset();
    m_model = std::make_unique<RecordListModel>();
    // Fatal mode aborts the program at the first inconsistency, so the failing call is still on
    // the stack.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
}

void TestRecordListModel::appendInsertsAllRecordsAtOnce()
{
    // The spy exists before the first append, so entry 0 is the two-line append and entry 1 the
    // burst.
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    m_model->append({" 1 ", " 2 "});
    QByteArrayList burst;
    for (int i = 0; i < 64; ++i)
        burst += QByteArray::number(i);
    m_model->append(burst);
    // An empty list must not announce an insertion: the count below stays at 2.
    m_model->append({});

    QCOMPARE(inserted.size(), 2);
    // The arguments of rowsInserted are parent, first and last. Two rows were there, so 64 more
    // take rows 2 to 2 + 64 - 1 = 65.
    QCOMPARE(inserted.at(1).at(1).toInt(), 2);
    QCOMPARE(inserted.at(1).at(2).toInt(), 65);
    QCOMPARE(m_model->rowCount(), 66);
    QCOMPARE(m_model->allRecords(), QByteArrayList({" 1 ", " 2 "}) + burst);
    // Burst entry n sits in row n + 2: "0" in row 2 and "63" in row 65.
    QCOMPARE(role(2, Qt::DisplayRole).toString(), QStringLiteral("0"));
    QCOMPARE(role(65, RecordListModel::RecordBytesRole).toByteArray(), QByteArray("63"));
    // Lines appended as records have no name and nothing measured.
    QCOMPARE(role(0, RecordListModel::NameRole).toByteArray(), QByteArray());
    QCOMPARE(role(0, RecordListModel::CarrierHzRole).toInt(), 0);
    QCOMPARE(role(0, RecordListModel::OverflowRole).toBool(), false);
    QCOMPARE(m_model->carriers(), QList<int>(66, 0));
    // Rows outside the list give nothing.
    QCOMPARE(m_model->recordAt(66), QByteArray());
    QCOMPARE(m_model->recordAt(-1), QByteArray());
}

void TestRecordListModel::everyByteSurvives()
{
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every += char(byte);
    // The second record is 8 bytes; its hex escapes end at the s, the spaces or the next
    // backslash.
    m_model->append({every, QByteArray("\xb5s \xff\x80 12", 8)});

    QCOMPARE(m_model->recordAt(0), every);
    QCOMPARE(role(0, RecordListModel::RecordBytesRole).toByteArray(), every);
    // The list shows each byte as its Latin-1 character.
    const QString shown = role(0, Qt::DisplayRole).toString();
    // 256 bytes must give 256 characters, which rules out stopping at the zero byte and decoding
    // as UTF-8.
    QCOMPARE(shown.size(), 256);
    for (int byte = 0; byte < 256; ++byte)
        QCOMPARE(shown.at(byte).unicode(), char16_t(byte));
    QCOMPARE(role(1, Qt::DisplayRole).toString().toLatin1(), QByteArray("\xb5s \xff\x80 12", 8));
}

void TestRecordListModel::captureKeepsWhatTheReceiverMeasured()
{
    m_model->append({" 1 "});
    m_model->appendCapture(" 2 ", 38000, false);
    m_model->appendCapture(" 3 ", 0, true);

    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->recordAt(1), QByteArray(" 2 "));
    QCOMPARE(role(1, RecordListModel::CarrierHzRole).toInt(), 38000);
    QCOMPARE(role(1, RecordListModel::OverflowRole).toBool(), false);
    QCOMPARE(role(2, RecordListModel::OverflowRole).toBool(), true);
    // Zero stands for no carrier, both for a plain line and for a capture without one.
    QCOMPARE(m_model->carriers(), QList<int>({0, 38000, 0}));
    QVERIFY(m_model->overflowAt(2));
    QVERIFY(!m_model->overflowAt(0));
    // The measurements move with their lines.
    m_model->removeAt(0);
    // With row 0 gone, the captures of rows 1 and 2 are rows 0 and 1.
    QCOMPARE(m_model->carrierHzAt(0), 38000);
    QVERIFY(m_model->overflowAt(1));
}

void TestRecordListModel::lateCarrierGoesToTheLastCapture()
{
    // With no capture yet there is no row to take the carrier, hence -1.
    QCOMPARE(m_model->keepLateCarrier(36000), -1);
    m_model->appendCapture(" 1 ", 0, false);
    // A plain line now follows the capture, so the last row and the last capture differ; the
    // carrier must go to row 0.
    m_model->append({" 2 "});
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // A carrier of 0 is refused and emits nothing, as the single dataChanged after both calls
    // shows.
    QCOMPARE(m_model->keepLateCarrier(0), -1);
    QCOMPARE(m_model->keepLateCarrier(36000), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_model->carriers(), QList<int>({36000, 0}));
    // Once its line is gone no other line takes the carrier.
    m_model->removeAt(0);
    QCOMPARE(m_model->keepLateCarrier(40000), -1);
    QCOMPARE(m_model->carriers(), QList<int>({0}));
}

// The expected row is the one above the removed row, or 0 when the first goes; it is -1 when
// nothing is left or the row does not exist, and then the list stays as it was.
void TestRecordListModel::removeAtGivesTheRowToSelectNext_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("next");
    QTest::addColumn<QByteArrayList>("left");
    QTest::newRow("first of three") << 3 << 0 << 0 << QByteArrayList{"b", "c"};
    QTest::newRow("middle: the line above") << 3 << 1 << 0 << QByteArrayList{"a", "c"};
    QTest::newRow("last") << 3 << 2 << 1 << QByteArrayList{"a", "b"};
    QTest::newRow("only line") << 1 << 0 << -1 << QByteArrayList{};
    QTest::newRow("no such row") << 2 << 5 << -1 << QByteArrayList{"a", "b"};
}

void TestRecordListModel::removeAtGivesTheRowToSelectNext()
{
    QFETCH(int, lines);
    QFETCH(int, removed);
    QFETCH(int, next);
    QFETCH(QByteArrayList, left);
    // Takes the first lines of a, b, c: a count of 2 gives a, b.
    m_model->append(QByteArrayList{"a", "b", "c"}.mid(0, lines));
    QCOMPARE(m_model->removeAt(removed), next);
    QCOMPARE(m_model->allRecords(), left);
}

void TestRecordListModel::clearEmptiesTheList()
{
    m_model->append({" 1 ", " 2 "});
    m_model->appendCapture(" 3 ", 38000, true);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->clear();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(m_model->allRecords().isEmpty());
    // Clearing also forgets the last capture, so a late carrier finds no row.
    QCOMPARE(m_model->keepLateCarrier(36000), -1);
    m_model->append({" 4 "});
    QCOMPARE(m_model->recordAt(0), QByteArray(" 4 "));
}

QTEST_MAIN(TestRecordListModel)
#include "tst_record_list_model.moc"
