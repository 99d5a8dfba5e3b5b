// Learning a remote from the keyboard alone: the panel opens with Ctrl+L, takes the
// buttons and the presses needed, and each press arrives from a receiver as a real
// capture would; learned buttons name their lines and nothing else about the list
// changes.

#include "app/export_dialog.h"
#include "app/record_list_model.h"
#include "signal/record_text.h"
#include "window_test.h"

#include <QApplication>
#include <QLabel>

namespace {

QByteArray necRecord(quint64 command)
{
    return PulseRecord::recordFromDurations(IrDecode::encode("NEC", {{"D", 4}, {"S", 0xfb}, {"F", command}}),
                                            IrDecode::DefaultUnitUs);
}

const QByteArray VolUp = necRecord(2);
const QByteArray VolDown = necRecord(3);
const QByteArray Mute = necRecord(9);
// What a receiver that ends records at short pauses gives while Vol+ is held.
const QByteArray HeldRepeat = PulseRecord::recordFromDurations(
    IrDecode::encodeRepeat("NEC", {{"D", 4}, {"F", 2}}), IrDecode::DefaultUnitUs);

} // namespace

class TestLearnPanel : public WindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindowAndReceiver(); }

    void learnsARemoteFromTheKeyboard();
    void aClosedPanelTakesNoPresses();
    void anRc5PressWithItsToggleFlippedAgrees();

private:
    // Keys go where a person's would: to the widget with the keyboard focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    QString name(int row) const { return m_window->records().nameAt(row); }
    QString prompt() const { return control<QLabel>("LearnPrompt")->text(); }
    QString status() const { return control<QLabel>("LearnStatus")->text(); }
    bool focusInPanel() const
    {
        const QWidget *panel = control<QWidget>("LearnPanel");
        return QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget());
    }
};

void TestLearnPanel::learnsARemoteFromTheKeyboard()
{
    QWidget *panel = control<QWidget>("LearnPanel");
    QVERIFY(!panel->isVisible());
    press(Qt::Key_L, Qt::ControlModifier);
    QVERIFY(panel->isVisible());
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("LearnRemoteName"));
    type("TV");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("LearnNewButton"));
    type("Vol+");
    press(Qt::Key_Return);
    type("Mute");
    press(Qt::Key_Return);
    press(Qt::Key_P, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("LearnPresses"));
    press(Qt::Key_Down);
    // A button's Alt key presses it as a click does, after showing it pressed.
    press(Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(prompt(), QStringLiteral("Press Vol+ (1 of 2)"));
    // A screen reader reads the prompt by its name.
    QCOMPARE(control<QLabel>("LearnPrompt")->accessibleName(), prompt());

    const int first = lineCount();
    QVERIFY(capture(VolUp));
    QCOMPARE(prompt(), QStringLiteral("Press Vol+ (2 of 2)"));
    // The press stays a line; deleting it leaves the session pointing at no other line.
    setCurrentRow(first);
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(lineCount(), first);
    control<QWidget>("LearnSkip")->setFocus();

    QVERIFY(capture(VolDown));
    QVERIFY2(status().contains(QStringLiteral("command 0x02 vs 0x03")), qPrintable(status()));
    QCOMPARE(prompt(), QStringLiteral("Press Vol+ (2 of 2)"));
    QVERIFY(capture(VolUp));
    QCOMPARE(prompt(), QStringLiteral("Press Mute (1 of 2)"));
    QVERIFY(capture(HeldRepeat));
    QCOMPARE(status(), QStringLiteral("Vol+ held: repeat frames"));
    QVERIFY(capture(VolUp));
    QCOMPARE(status(), QStringLiteral("Same code as Vol+: press Mute again, or skip it"));
    // Records arriving leave the keyboard where the user works.
    QVERIFY(focusInPanel());
    QVERIFY(capture(Mute));
    QVERIFY(capture(Mute));
    QCOMPARE(prompt(), QStringLiteral("Learning finished."));

    const QStringList names{name(first),     name(first + 1), name(first + 2),
                            name(first + 3), name(first + 4), name(first + 5)};
    QCOMPARE(names, (QStringList{{}, "Vol+", {}, {}, "Mute", {}}));
    const QByteArrayList sent{VolDown, VolUp, HeldRepeat, VolUp, Mute, Mute};
    QCOMPARE(m_window->records().allRecords().mid(first), sent);
    QCOMPARE(control<QLabel>("LearnSummary")->text(),
             QStringLiteral("Learned 2 of 2 buttons of TV: Vol+, Mute\n"
                            "Same code as another button: Mute as Vol+\n"
                            "Repeat frames when held: Vol+\n"
                            "Protocols: NEC"));

    // Export remote… offers the learned lines with their names to the usual export.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("LearnExport"));
    QString exported;
    m_dialogs->exportAnswer = [&](ExportDialog &dialog) {
        dialog.setFormat(IrFormats::Format::Flipper);
        exported = dialog.result().text;
        return false;
    };
    press(Qt::Key_Return);
    QCOMPARE(m_dialogs->exportDialogsShown, 1);
    QVERIFY2(exported.contains(QStringLiteral("name: Vol+\n"))
                 && exported.contains(QStringLiteral("name: Mute\n")),
             qPrintable(exported));
    QCOMPARE(exported.count(QStringLiteral("name: ")), 2);

    // Back learns Mute again: its line gives the name back until a new press is taken.
    press(Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(prompt(), QStringLiteral("Press Mute (1 of 2)"));
    QCOMPARE(name(first + 4), QString());
    QCOMPARE(name(first + 1), QStringLiteral("Vol+"));
}

void TestLearnPanel::aClosedPanelTakesNoPresses()
{
    press(Qt::Key_L, Qt::ControlModifier);
    press(Qt::Key_N, Qt::AltModifier);
    type("Power");
    press(Qt::Key_Return);
    press(Qt::Key_P, Qt::AltModifier);
    type("\b1");
    press(Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(prompt(), QStringLiteral("Press Power (1 of 1)"));
    QWidget *close = control<QWidget>("LearnClose");
    close->setFocus();
    press(Qt::Key_Space);
    QVERIFY(!control<QWidget>("LearnPanel")->isVisible());

    const int first = lineCount();
    QVERIFY(capture(VolUp));
    QCOMPARE(name(first), QString());
    press(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(prompt(), QStringLiteral("Press Power (1 of 1)"));
    QVERIFY(capture(Mute));
    QCOMPARE(name(first + 1), QStringLiteral("Power"));
    QCOMPARE(prompt(), QStringLiteral("Learning finished."));
}

// An RC5 remote flips its toggle bit at every press: the presses still agree.
void TestLearnPanel::anRc5PressWithItsToggleFlippedAgrees()
{
    const auto rc5 = [](quint64 toggle) {
        return PulseRecord::recordFromDurations(IrDecode::encode("RC5", {{"D", 0}, {"F", 12}, {"T", toggle}}),
                                                IrDecode::DefaultUnitUs);
    };
    press(Qt::Key_L, Qt::ControlModifier);
    press(Qt::Key_N, Qt::AltModifier);
    type("Power");
    press(Qt::Key_Return);
    press(Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(prompt(), QStringLiteral("Press Power (1 of 3)"));
    const int first = lineCount();
    QVERIFY(capture(rc5(0)));
    QVERIFY(capture(rc5(1)));
    QCOMPARE(prompt(), QStringLiteral("Press Power (3 of 3)"));
    QVERIFY(capture(rc5(0)));
    QCOMPARE(prompt(), QStringLiteral("Learning finished."));
    QCOMPARE(name(first), QStringLiteral("Power"));
    QVERIFY(control<QLabel>("LearnSummary")->text().contains(QStringLiteral("Protocols: RC5")));
}

QTEST_MAIN(TestLearnPanel)
#include "tst_learn_panel.moc"
