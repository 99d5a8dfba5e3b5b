// Sending from the window: a line made from a protocol's fields, then sent through the
// receiver's LED with Ctrl+T, answered, refused or never answered; the list, its
// selection and the drawing stay as they were.

#include "app/information_area.h"
#include "app/new_signal_dialog.h"
#include "decode/ir_decode.h"
#include "window_test.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

class TestSendWindow : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { closeWindowAndReceiver(); }

    void aNewSignalIsCheckedAsTypedAndAddedAsANamedLine();
    void theSelectedLineGoesOutThroughTheReceiversLed();
    void aRefusalOrSilenceIsSaid();
    void aHeldKeySendsRepeatFrames();

private:
    QStringList sendingLines() const
    {
        return m_window->findChild<InformationArea *>()->lines(InformationSection::Sending);
    }
    // Makes NEC D=4 F=8 with the dialog, as a user fills it in.
    void addNecLine()
    {
        m_dialogs->dialogAnswer = [](QDialog &dialog) {
            auto &fields = static_cast<NewSignalDialog &>(dialog);
            fields.protocolChooser()->setCurrentIndex(
                fields.protocolChooser()->findText(QStringLiteral("NEC1 (NEC)")));
            QTest::keyClicks(fields.fieldEdit(QStringLiteral("D")), QStringLiteral("4"));
            QTest::keyClicks(fields.fieldEdit(QStringLiteral("F")), QStringLiteral("8"));
            return true;
        };
        control<QAction>("newSignalAction")->trigger();
    }
    // What the program wrote to the receiver, up to and including the next line end.
    QByteArray heardLine()
    {
        QByteArray line;
        (void)QTest::qWaitFor(
            [&] {
                char byte;
                while (::read(m_receiver->master(), &byte, 1) == 1) {
                    line += byte;
                    if (byte == '\n')
                        return true;
                }
                return false;
            },
            5000);
        return line;
    }
    // The sentinel record connects the receiver and ends with the window having read all.
    void connectReceiver() { QVERIFY(capture(" 1 ")); }
};

void TestSendWindow::init()
{
    QVERIFY(openWindow());
}

void TestSendWindow::aNewSignalIsCheckedAsTypedAndAddedAsANamedLine()
{
    QString problemWhileTyping;
    m_dialogs->dialogAnswer = [&](QDialog &dialog) {
        auto &fields = static_cast<NewSignalDialog &>(dialog);
        fields.protocolChooser()->setCurrentIndex(
            fields.protocolChooser()->findText(QStringLiteral("NEC1 (NEC)")));
        QTest::keyClicks(fields.fieldEdit(QStringLiteral("D")), QStringLiteral("4"));
        QTest::keyClicks(fields.fieldEdit(QStringLiteral("F")), QStringLiteral("300"));
        problemWhileTyping = fields.problemLabel()->text();
        fields.fieldEdit(QStringLiteral("F"))->clear();
        QTest::keyClicks(fields.fieldEdit(QStringLiteral("F")), QStringLiteral("0x08"));
        return fields.problemLabel()->text().isEmpty();
    };
    control<QAction>("newSignalAction")->trigger();
    QCOMPARE(problemWhileTyping, QStringLiteral("command is 0..255"));
    QCOMPARE(lineCount(), 3);
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(list()->model()->index(2, 0).data(Qt::UserRole + 1).toByteArray(), QByteArray("NEC D=4 F=8"));
    const IrDecode::Decoding decoding =
        IrDecode::decodeRecord(m_window->recordAt(2), IrDecode::DefaultUnitUs);
    QVERIFY(!decoding.frames.empty());
    QCOMPARE(decoding.frames.front().protocol, IrDecode::Protocol::Nec);
    QCOMPARE(decoding.frames.front().command, quint64(8));
    QCOMPARE(m_window->CurrentRecord, m_window->recordAt(2));

    // A cancelled dialog adds nothing.
    m_dialogs->dialogAnswer = {};
    control<QAction>("newSignalAction")->trigger();
    QCOMPARE(lineCount(), 3);
}

void TestSendWindow::theSelectedLineGoesOutThroughTheReceiversLed()
{
    connectReceiver();
    addNecLine();
    const int row = lineCount() - 1;
    const QImage drawn = view()->grab().toImage();
    m_dialogs->textAnswer = QStringLiteral("2");
    control<QAction>("sendRepeatCountAction")->trigger();

    QTest::keyClick(list(), Qt::Key_T, Qt::ControlModifier);
    const QByteArray line = heardLine();
    // The line's own durations at 23.2 µs a unit: 389 units of header mark are 9025 µs.
    QVERIFY2(line.startsWith("t 38000 9025 4501 557 557 557 557 557 1694 "), line.constData());
    // Twice, a frame period apart: 2 × 67 values and the gap between.
    QCOMPARE(line.count(' '), 1 + 67 * 2 + 1);
    QVERIFY(sendingLines().constFirst().startsWith(QStringLiteral("Sending ")));
    QCOMPARE(selectedRow(), row);
    QCOMPARE(view()->grab().toImage(), drawn);
    QVERIFY(m_receiver->write("s 32800 e\r\nOK\r\n"));
    QTRY_COMPARE(sendingLines(),
                 QStringList{QStringLiteral("Sent “NEC D=4 F=8” (NEC 04:08) ×2 at 38 kHz through "
                                            "the receiver on %1.")
                                 .arg(m_receiver->path())});
    // The record the receiver sent meanwhile is listed as any capture is.
    QCOMPARE(lineCount(), row + 2);
    QCOMPARE(m_window->recordAt(row + 1), QByteArray(" 32800 "));
}

void TestSendWindow::aRefusalOrSilenceIsSaid()
{
    connectReceiver();
    addNecLine();
    control<QAction>("sendSelectedAction")->trigger();
    QVERIFY(heardLine().startsWith("t "));
    QVERIFY(m_receiver->write("NO 3\r\n"));
    QTRY_VERIFY(sendingLines().constFirst().endsWith(
        QStringLiteral("refused the signal: the carrier is out of its range.")));

    // A receiver without sending never answers.
    control<QAction>("sendSelectedAction")->trigger();
    QVERIFY(heardLine().startsWith("t "));
    QTRY_VERIFY_WITH_TIMEOUT(
        sendingLines().constFirst().contains(QStringLiteral("this receiver cannot send")), 5000);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// With Send while held on, Ctrl+T repeating as a held key does sends NEC's repeat code
// after the first frame.
void TestSendWindow::aHeldKeySendsRepeatFrames()
{
    connectReceiver();
    addNecLine();
    control<QAction>("sendWhileHeldAction")->setChecked(true);
    control<QAction>("sendSelectedAction")->trigger();
    QVERIFY(heardLine().startsWith("t 38000 9025 4501 "));
    QVERIFY(m_receiver->write("OK\n"));
    QTRY_VERIFY(sendingLines().constFirst().startsWith(QStringLiteral("Sent ")));
    control<QAction>("sendSelectedAction")->trigger();
    QCOMPARE(heardLine(), QByteArray("t 38000 8960 2240 560\n"));
    QVERIFY(m_receiver->write("OK\n"));
    QTRY_VERIFY(sendingLines().constFirst().contains(QStringLiteral("repeat frame")));
}

QTEST_MAIN(TestSendWindow)
#include "tst_send_window.moc"
