// Button names to Linux input keys: the common buttons and their usual spellings each
// name a key the kernel knows.

#include "formats/key_names.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace IrFormats;

// The tests hold keyNameFor() against a table of spellings, then walk commonButtons() and hold its
// entries against the kernel's own header.
class TestKeyNames : public QObject {
    Q_OBJECT

private slots:
    void buttonNamesGiveTheirKeys_data();
    void buttonNamesGiveTheirKeys();
    void everyCommonButtonNamesAKeyTheKernelKnows();
};

void TestKeyNames::buttonNamesGiveTheirKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyName");
    QTest::newRow("common") << "Vol+"
                            << "KEY_VOLUMEUP";
    QTest::newRow("other case and spaces") << " power "
                                           << "KEY_POWER";
    QTest::newRow("another spelling") << "Volume Down"
                                      << "KEY_VOLUMEDOWN";
    QTest::newRow("punctuation") << "play pause"
                                 << "KEY_PLAYPAUSE";
    QTest::newRow("digit") << "7"
                           << "KEY_NUMERIC_7";
    QTest::newRow("already a key") << "key_tv"
                                   << "KEY_TV";
    // A name that matches nothing gives an empty string, the same answer as for empty input
    // further down.
    QTest::newRow("unknown") << "Netflix"
                             << "";
    // The prefix alone does not make a key name: the space inside rules this out, while key_tv
    // above only needs capitals.
    QTest::newRow("not a key name") << "KEY_ tv"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestKeyNames::buttonNamesGiveTheirKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, keyName);
    QCOMPARE(keyNameFor(name), keyName);
}

void TestKeyNames::everyCommonButtonNamesAKeyTheKernelKnows()
{
    QFile header(QStringLiteral("/usr/include/linux/input-event-codes.h"));
    if (!header.open(QIODevice::ReadOnly))
        QSKIP("the kernel's input-event-codes.h is not installed");
    QSet<QString> known;
    // The white space after the group makes it take the whole name: "#define KEY_MUTE 113"
    // captures KEY_MUTE.
    static const QRegularExpression define(QStringLiteral("#define\\s+(KEY_[A-Z0-9_]+)\\s"));
    for (auto match = define.globalMatch(QString::fromLatin1(header.readAll())); match.hasNext();)
        known.insert(match.next().captured(1));
    QSet<QString> names;
    for (const CommonButton &button : commonButtons()) {
        QVERIFY2(known.contains(button.keyName), qPrintable(button.keyName));
        // The list and the lookup must agree: a listed button looked up by its own name has to
        // give the key listed beside it.
        QCOMPARE(keyNameFor(button.name), button.keyName);
        // Two entries of one name would leave it open which key wins. The comparison is exact, so
        // names differing in case count as two.
        QVERIFY2(!names.contains(button.name), qPrintable(button.name));
        names.insert(button.name);
    }
}

QTEST_APPLESS_MAIN(TestKeyNames)
#include "tst_key_names.moc"
