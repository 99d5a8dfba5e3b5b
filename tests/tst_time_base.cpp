/*
 * Checks how TimeBase rounds, limits, announces and stores its unit. Qt Test calls init() before
 * every test function and every data row, so the settings are reset each time. Values go in
 * through setUnitUs() or straight into the settings file, and the tests then look at what a
 * TimeBase reports.
 */
#include "app/time_base.h"
#include "temporary_settings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

class TestTimeBase : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(settingsReset()); }

    void startsAtTheDefault();
    void keepsTwoDecimalsWithinRange_data();
    void keepsTwoDecimalsWithinRange();
    void persistsForTheNextRun();
    void storedNonsenseIsIgnored();

private:
    // Reaches the stored value without going through TimeBase. Used as a temporary, the QSettings
    // dies at the end of its statement and writes out any pending change.
    static std::unique_ptr<QSettings> storedFile()
    {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Kesmora"), QStringLiteral("Kesmora"));
    }
};

void TestTimeBase::startsAtTheDefault()
{
    QCOMPARE(TimeBase().unitUs(), 23.2);
}

void TestTimeBase::keepsTwoDecimalsWithinRange_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("kept");
    QTest::newRow("two decimals") << 23.27 << 23.27;
    QTest::newRow("rounded up") << 23.275001 << 23.28;
    QTest::newRow("rounded down") << 23.2649 << 23.26;
    QTest::newRow("below range") << 0.2 << TimeBase::MinimumUnitUs;
    QTest::newRow("negative") << -23.2 << TimeBase::MinimumUnitUs;
    QTest::newRow("above range") << 1e9 << TimeBase::MaximumUnitUs;
    // Unlike 1e9, NaN and infinity are not clamped: the default 23.2 stays.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 23.2;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 23.2;
}

void TestTimeBase::keepsTwoDecimalsWithinRange()
{
    QFETCH(double, set);
    QFETCH(double, kept);
    TimeBase timeBase;
    QSignalSpy changed(&timeBase, &TimeBase::unitChanged);
    timeBase.setUnitUs(set);
    QCOMPARE(timeBase.unitUs(), kept);
    // A kept value equal to the default means no change, hence no signal.
    QCOMPARE(changed.size(), kept == 23.2 ? 0 : 1);
    // Setting the kept value again changes nothing.
    timeBase.setUnitUs(kept);
    QCOMPARE(changed.size(), kept == 23.2 ? 0 : 1);
}

void TestTimeBase::persistsForTheNextRun()
{
    {
        // The inner block destroys this object before the next is built, so 24.56 must come from
        // storage.
        TimeBase timeBase;
        timeBase.setUnitUs(24.56);
    }
    QCOMPARE(TimeBase().unitUs(), 24.56);
    QCOMPARE(storedFile()->value(QStringLiteral("TimeBase/unitUs")).toDouble(), 24.56);
    // The file sits in the user's standard place under the program's name.
    QVERIFY(storedFile()->fileName().endsWith(QStringLiteral("/Kesmora/Kesmora.conf")));
    QVERIFY(storedFile()->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

void TestTimeBase::storedNonsenseIsIgnored()
{
    // Text falls back to the default, while the out-of-range number below is clamped to the
    // maximum.
    storedFile()->setValue(QStringLiteral("TimeBase/unitUs"), QStringLiteral("fast"));
    QCOMPARE(TimeBase().unitUs(), 23.2);
    storedFile()->setValue(QStringLiteral("TimeBase/unitUs"), 5000.0);
    QCOMPARE(TimeBase().unitUs(), TimeBase::MaximumUnitUs);
}

QTEST_GUILESS_MAIN(TestTimeBase)
#include "tst_time_base.moc"
