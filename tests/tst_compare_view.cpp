#include "ac_frames.h"
#include "app/information_area.h"
#include "app/line_tags.h"
#include "app/waveform_overlay.h"
#include "app/waveform_view.h"
#include "compare/record_compare.h"
#include "window_test.h"

#include <QMenu>
#include <QMenuBar>

// Comparing in the window, with records captured through a pseudo-terminal as a
// receiver sends them.
class TestCompareView : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_window.reset(); }

    void twoAirConditionerCapturesShowTheirTwoBits();
    void referenceOutlivesOtherLinesButNotItsOwn();
    void nextDifferentCodeSkipsRepeats();
    void reencodedSignalIsLaidOverADecodedRecord();

private:
    // Sends one record and waits until the window lists it.
    bool capture(const QByteArray &record)
    {
        const int before = lineCount();
        if (!m_receiver->write("s" + record + "e"))
            return false;
        return QTest::qWaitFor([&] { return lineCount() == before + 1; }, 10000);
    }
    QStringList compareLines() const
    {
        return control<InformationArea>("InformationArea")->lines(InformationSection::Compare);
    }
    LineTags *tags() const { return m_window->findChild<LineTags *>(); }
    void press(QKeyCombination key) { QTest::keyClick(list(), key.key(), key.keyboardModifiers()); }

    std::unique_ptr<PseudoTerminal> m_receiver;
};

void TestCompareView::init()
{
    QVERIFY(openWindow());
    m_receiver = std::make_unique<PseudoTerminal>();
    QVERIFY(m_receiver->isValid());
    connectTo(*m_receiver);
    QVERIFY(showsOpen());
}

void TestCompareView::twoAirConditionerCapturesShowTheirTwoBits()
{
    const QString at22 = AcBits22;
    const QString at23 = flipped(AcBits22, {41, 42});
    QVERIFY(capture(acRecord(at22)));
    press(Qt::CTRL | Qt::Key_R);
    QCOMPARE(compareLines().value(1), QStringLiteral("Same code as the reference: PulseDistance, 48 bits"));
    QVERIFY(capture(acRecord(at23, 1.04)));

    // The information area names exactly the two bits, with both payloads around them.
    QCOMPARE(
        compareLines(),
        QStringList({"Reference: PD 48b A0A020DF\u2026", "Differs from the reference: PulseDistance, 48 bits",
                     QStringLiteral("bits 41, 42 differ: \u2026%1\u2026 vs \u2026%2\u2026")
                         .arg(at22.mid(39, 6), at23.mid(39, 6))}));
    // The tags: the reference's own line is marked as its code, the new one is not.
    QVERIFY(tags()->sameAsReference(2));
    QVERIFY(!tags()->sameAsReference(3));
    QCOMPARE(tags()->tagAt(3)->text, QStringLiteral("PD 48b A0A020DF\u2026"));

    // The ghost and the highlights darken the background only: every black pixel of the
    // shown record's traces stays black, and the reference shows beside them.
    auto *view = control<WaveformView>("ImageSygnal");
    const QImage shown = view->grab(QRect(0, 0, 1200, 264)).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage traces = drawingOf(acRecord(at23, 1.04)).convertToFormat(QImage::Format_RGB32);
    int ghostPixels = 0;
    for (int y = 46; y <= 190; ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb drawn = traces.pixel(x, y);
            const QRgb painted = shown.pixel(x, y);
            if (drawn == qRgb(0, 0, 0))
                QVERIFY2(painted == drawn,
                         qPrintable(QStringLiteral("trace pixel %1,%2 changed").arg(x).arg(y)));
            else if (painted != drawn && y <= 102)
                ++ghostPixels;
        }
    }
    QVERIFY(ghostPixels > 100);
}

void TestCompareView::referenceOutlivesOtherLinesButNotItsOwn()
{
    QVERIFY(capture(acRecord(AcBits22)));
    press(Qt::CTRL | Qt::Key_R);
    QVERIFY(capture(acRecord(flipped(AcBits22, {3}))));
    // Deleting another line, then clearing the list, keeps the reference.
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lineCount(), 3);
    QCOMPARE(compareLines().value(0), QStringLiteral("Reference: PD 48b A0A020DF\u2026"));
    control<QPushButton>("ButtonClearListBox")->click();
    QCOMPARE(compareLines(), QStringList({"Reference: PD 48b A0A020DF\u2026"}));
    QVERIFY(capture(acRecord(flipped(AcBits22, {5}))));
    QVERIFY2(compareLines().value(2).startsWith("bit 5 differs: "), qPrintable(compareLines().join('\n')));
    QVERIFY(capture(acRecord(AcBits22)));
    QVERIFY(tags()->sameAsReference(1) && !tags()->sameAsReference(0));

    // Clear reference unpins it; set again, deleting its own line unpins it too.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    QVERIFY(compareLines().isEmpty());
    QVERIFY(!tags()->sameAsReference(1));
    press(Qt::CTRL | Qt::Key_R);
    QCOMPARE(compareLines().size(), 2);
    press(Qt::Key_Delete);
    QCOMPARE(lineCount(), 1);
    QVERIFY(compareLines().isEmpty());

    // Nothing selected: nothing to pin.
    control<QPushButton>("ButtonClearListBox")->click();
    press(Qt::CTRL | Qt::Key_R);
    QCOMPARE(m_dialogs->beeps, 1);
}

void TestCompareView::nextDifferentCodeSkipsRepeats()
{
    const QByteArray a = acRecord(AcBits22);
    const QByteArray b = acRecord(flipped(AcBits22, {0}));
    // Lines: the two samples, then a a b b a, each a little off in timing as captures are.
    for (const QByteArray &record :
         {a, acRecord(AcBits22, 1.05), b, acRecord(flipped(AcBits22, {0}), 0.97), a})
        QVERIFY(capture(record));
    setCurrentRow(2);
    for (const int expected : {4, 6}) {
        press(Qt::Key_F3);
        QCOMPARE(selectedRow(), expected);
        QCOMPARE(m_window->CurrentRecord, m_window->recordAt(expected));
    }
    press(Qt::Key_F3);
    QCOMPARE(selectedRow(), 6);
    QCOMPARE(m_dialogs->beeps, 1);
}

void TestCompareView::reencodedSignalIsLaidOverADecodedRecord()
{
    // The Compare menu shows on the bar, not behind its extension button.
    auto *compare = m_window->findChild<QMenu *>("CompareMenu");
    auto *bar = qobject_cast<QMenuBar *>(compare->parentWidget());
    QVERIFY(bar && bar->rect().contains(bar->actionGeometry(compare->menuAction())));

    auto *view = control<WaveformView>("ImageSygnal");
    setCurrentRow(0);
    const QImage plain = view->grab(QRect(0, 0, 1200, 110)).toImage();
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_I);
    QVERIFY(view->grab(QRect(0, 0, 1200, 110)).toImage() != plain);
    QVERIFY(control<InformationArea>("InformationArea")->lines(InformationSection::Reencoded).isEmpty());
    // A generic decoding has no encoder: the user is told so.
    QVERIFY(capture(acRecord(AcBits22)));
    QCOMPARE(control<InformationArea>("InformationArea")->lines(InformationSection::Reencoded),
             QStringList({"Re-encoded: no frame of a protocol that can be encoded"}));
}

QTEST_MAIN(TestCompareView)
#include "tst_compare_view.moc"
