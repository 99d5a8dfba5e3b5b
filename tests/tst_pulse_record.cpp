/*
 * Table-driven tests of how a received record, a run of numbers set apart by spaces, becomes a
 * list of pulses. Each row of read_data pairs a record with the pulses and the error text it must
 * give, and read passes the record through readPulses, which chains tokenise, toInt32 and
 * classify. The built-in sample records go through the same helper and are then checked for shape
 * and counts.
 */
#include "signal/pulse_record.h"

#include <QList>
#include <QTest>

using PulseRecord::Pulse;
using PulseRecord::PulseKind;

Q_DECLARE_METATYPE(QList<PulseRecord::Pulse>)

namespace {

// The width is what remains of the token after 32768 is taken off: 32795 is expected as mark(27).
Pulse mark(qint32 width)
{
    return {PulseKind::Mark, width};
}
Pulse space(qint32 width)
{
    return {PulseKind::Space, width};
}
// Token 32767 is expected as this pulse, with the fixed width 10 rather than one worked out from
// the token.
Pulse end()
{
    return {PulseKind::EndOfSignal, 10};
}

// Reads a record the way the redraw does: pulses in order until the first token that is
// not an integer, whose error message is returned with them.
QList<Pulse> readPulses(const QByteArray &record, QString *error)
{
    QList<Pulse> pulses;
    for (const QByteArrayView token : PulseRecord::tokenise(record)) {
        const std::optional<qint32> value = PulseRecord::toInt32(token);
        if (!value) {
            *error = PulseRecord::conversionError(token);
            // Pulses read before the bad token stay in the list: " 1 x 3 y " gives space(1) and
            // the error for x. Without a bad token *error is never written, so the caller's string
            // stays empty.
            break;
        }
        pulses.append(PulseRecord::classify(*value));
    }
    return pulses;
}

QString invalid(const QString &token)
{
    return QLatin1Char('\'') + token + QLatin1String("' is not a valid integer value");
}

} // namespace

namespace QTest {
// Lets a failed QCOMPARE print a pulse as "mark 196". Qt Test releases the returned string with
// delete[], hence qstrdup.
template <> char *toString(const Pulse &pulse)
{
    const char *kind = pulse.kind == PulseKind::Mark    ? "mark"
                       : pulse.kind == PulseKind::Space ? "space"
                                                        : "end";
    return qstrdup(QByteArray(kind).append(' ').append(QByteArray::number(pulse.width)));
}
} // namespace QTest

class TestPulseRecord : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with read by the _data suffix and runs read once for each row.
    void read_data();
    void read();
    void sampleRecords();
};

void TestPulseRecord::read_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QList<Pulse>>("pulses");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("empty") << QByteArray() << QList<Pulse>{} << none;
    QTest::newRow("mark, space, end")
        << QByteArray(" 32769 5 32767 ") << QList<Pulse>{mark(1), space(5), end()} << none;
    // The lowest mark is 32769. 32768 itself stays a space of full width, not a mark of width 0.
    QTest::newRow("32768 is a space") << QByteArray(" 32768 ") << QList<Pulse>{space(32768)} << none;
    QTest::newRow("around the mark bit") << QByteArray(" 32766 32767 32768 32769 ")
                                         << QList<Pulse>{space(32766), end(), space(32768), mark(1)} << none;
    // A token counts only once a space follows it, so the unfinished 34 gives neither a pulse nor
    // an error.
    QTest::newRow("text after the last space ignored")
        << QByteArray(" 12 34") << QList<Pulse>{space(12)} << none;
    QTest::newRow("no space at all") << QByteArray("32769") << QList<Pulse>{} << none;
    QTest::newRow("markers ignored") << QByteArray(" s 32795 e ") << QList<Pulse>{mark(27)} << none;
    QTest::newRow("empty tokens ignored") << QByteArray("  40  ") << QList<Pulse>{space(40)} << none;
    QTest::newRow("negative space") << QByteArray(" -20 ") << QList<Pulse>{space(-20)} << none;
    QTest::newRow("plus sign and leading zeros")
        << QByteArray(" +7 00032769 -0 ") << QList<Pulse>{space(7), mark(1), space(0)} << none;
    // The upper limit is a mark of 2147483647 - 32768 = 2147450879. The lower one is written as a
    // subtraction because 2147483648 does not fit an int.
    QTest::newRow("32-bit limits") << QByteArray(" 2147483647 -2147483648 ")
                                   << QList<Pulse>{mark(2147483647 - 32768), space(-2147483647 - 1)} << none;

    QTest::newRow("above INT32_MAX") << QByteArray(" 2147483648 ") << QList<Pulse>{} << invalid("2147483648");
    QTest::newRow("below INT32_MIN") << QByteArray(" -2147483649 ") << QList<Pulse>{}
                                     << invalid("-2147483649");
    QTest::newRow("many digits") << QByteArray(" 99999999999999999999999 ") << QList<Pulse>{}
                                 << invalid("99999999999999999999999");
    QTest::newRow("hex") << QByteArray(" 0x10 ") << QList<Pulse>{} << invalid("0x10");
    // Only the space separates tokens. The carriage return stays part of the last one, which then
    // fails instead of ending the signal.
    QTest::newRow("carriage return") << QByteArray(" 32769 32767\r ") << QList<Pulse>{mark(1)}
                                     << invalid("32767\r");
    QTest::newRow("tab inside") << QByteArray(" 1\t2 ") << QList<Pulse>{} << invalid("1\t2");
    QTest::newRow("leading tab") << QByteArray(" \t5 ") << QList<Pulse>{} << invalid("\t5");
    QTest::newRow("sign alone") << QByteArray(" 3 - ") << QList<Pulse>{space(3)} << invalid("-");
    QTest::newRow("double sign") << QByteArray(" +-5 ") << QList<Pulse>{} << invalid("+-5");
    QTest::newRow("trailing sign") << QByteArray(" 5- ") << QList<Pulse>{} << invalid("5-");
    QTest::newRow("markers are case sensitive") << QByteArray(" S ") << QList<Pulse>{} << invalid("S");
    QTest::newRow("stops at the first bad token")
        << QByteArray(" 1 x 3 y ") << QList<Pulse>{space(1)} << invalid("x");
    QTest::newRow("8-bit bytes shown one character each")
        << QByteArray(" 1\xe9\xff ") << QList<Pulse>{}
        << invalid(QStringLiteral("1") + QChar(0xe9) + QChar(0xff));
    // The length 5 is given because the constructor would otherwise stop at the NUL. The literal
    // is split so that \0 and the digit 2 are not read as one octal escape.
    QTest::newRow("NUL byte kept") << QByteArray(" 1\0"
                                                 "2 ",
                                                 5)
                                   << QList<Pulse>{}
                                   << invalid(QStringLiteral("1") + QChar(0) + QLatin1Char('2'));
}

void TestPulseRecord::read()
{
    QFETCH(QByteArray, record);
    QFETCH(QList<Pulse>, pulses);
    QFETCH(QString, error);

    QString actualError;
    QCOMPARE(readPulses(record, &actualError), pulses);
    QCOMPARE(actualError, error);
}

void TestPulseRecord::sampleRecords()
{
    struct Expected {
        QByteArray record;
        int tokens;
        int marks;
        QList<Pulse> first;
    };
    const Expected samples[] = {
        {PulseRecord::sampleRecord1(), 68, 34, {mark(196), space(190)}},
        {PulseRecord::sampleRecord2(), 78, 39, {mark(106), space(25)}},
    };
    // The length counts the leading and trailing space too.
    QCOMPARE(PulseRecord::sampleRecord1().size(), 311);
    for (const Expected &sample : samples) {
        QVERIFY(sample.record.startsWith(" 3"));
        QVERIFY(sample.record.endsWith(" 32767 "));
        QVERIFY(!sample.record.contains("  "));

        QString error;
        const QList<Pulse> pulses = readPulses(sample.record, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(pulses.size(), sample.tokens);
        // Of 68 tokens 34 are marks, which leaves 34 for the spaces and the closing end.
        QCOMPARE(std::count_if(pulses.begin(), pulses.end(),
                               [](const Pulse &p) { return p.kind == PulseKind::Mark; }),
                 sample.marks);
        QCOMPARE(pulses.mid(0, 2), sample.first);
        QCOMPARE(pulses.last(), end());
    }
}

QTEST_APPLESS_MAIN(TestPulseRecord)
#include "tst_pulse_record.moc"
