#include "app/error_report_queue.h"
#include "signal/pulse_record.h"
#include "window_test.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

// A message box as the user met it on the screen.
struct SeenBox {
    QMessageBox::Icon icon;
    QString caption;
    Qt::TextFormat format;
    QString text;
    // The label's text as accessibility tools read it out: as shown, markup rendered.
    QString readOut;
};

// Watches for modal message boxes, notes what each one shows and presses its OK button.
class BoxCloser : public QObject {
public:
    BoxCloser()
    {
        connect(&m_poll, &QTimer::timeout, this, &BoxCloser::closeOpenBox);
        m_poll.start(10);
    }
    QList<SeenBox> seen;

private:
    void closeOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QAccessibleInterface *readOut =
            label ? QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label)) : nullptr;
        seen.append({box->icon(), box->windowTitle(), label ? label->textFormat() : Qt::AutoText,
                     label ? label->text() : QString(),
                     readOut ? readOut->text(QAccessible::Name) : QString()});
        box->button(QMessageBox::Ok)->click();
    }

    QTimer m_poll;
};

// Stands in for a modal box: while the first box is "open", whileFirstBoxOpen runs,
// free to turn the event loop as a real box's loop does.
class LoopingRecorder : public DialogRecorder {
public:
    void message(QMessageBox::Icon icon, const QString &caption, const QString &text) override
    {
        DialogRecorder::message(icon, caption, text);
        if (boxes.size() == 1 && whileFirstBoxOpen)
            whileFirstBoxOpen();
    }
    std::function<void()> whileFirstBoxOpen;
};

} // namespace

class TestMessageBoxes : public WindowTest {
    Q_OBJECT

private slots:
    void cleanup() { m_window.reset(); }

    void screenBoxShowsTextAsGiven_data();
    void screenBoxShowsTextAsGiven();
    void recordWithMarkupReportedAsText();
    void oneErrorReportBoxAtATime();
    void errorsDuringOpenBoxesFollowInOrder();

private:
    bool openWindow(std::unique_ptr<UserDialogs> dialogs)
    {
        m_window = std::make_unique<TForm1>(std::move(dialogs));
        m_window->show();
        return QTest::qWaitForWindowActive(m_window.get());
    }
};

void TestMessageBoxes::screenBoxShowsTextAsGiven_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    QTest::newRow("default error report, record with markup")
        << int(QMessageBox::Critical) << "Kesmora"
        << PulseRecord::conversionError("<b>12</b><br>&amp;") + u'.';
    QTest::newRow("error box, file name with markup")
        << int(QMessageBox::Critical) << "Error"
        << "Cannot save \"/tmp/<i>codes</i> & <u>more</u>/Knopka.txt\": Permission denied";
    QTest::newRow("short-read warning") << int(QMessageBox::NoIcon) << "Kesmora"
                                        << "Zly odczyt z COM porta";
}

void TestMessageBoxes::screenBoxShowsTextAsGiven()
{
    QFETCH(int, icon);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    QWidget parent;
    parent.show();
    BoxCloser closer;
    ScreenDialogs(&parent).message(QMessageBox::Icon(icon), caption, text);

    QCOMPARE(closer.seen.size(), 1);
    const SeenBox &box = closer.seen.constFirst();
    QCOMPARE(box.icon, QMessageBox::Icon(icon));
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(box.readOut, text);
    QCOMPARE(box.format, Qt::PlainText);
}

// End to end: a framed record that holds markup, reported by the window's own box.
void TestMessageBoxes::recordWithMarkupReportedAsText()
{
    QVERIFY(openWindow(nullptr));
    BoxCloser closer;
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(showsOpen());

    QVERIFY(receiver.write("s <b>12</b><br>&amp; e"));
    QTRY_COMPARE(lineCount(), 3);
    QTRY_COMPARE(closer.seen.size(), 1);
    const SeenBox &box = closer.seen.constFirst();
    const QString expected = QStringLiteral("'<b>12</b><br>&amp;' is not a valid integer value.");
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Kesmora"));
    QCOMPARE(box.text, expected);
    QCOMPARE(box.readOut, expected);
    QCOMPARE(box.format, Qt::PlainText);
}

// Records go on arriving while the first error's box is open: every one is listed, the
// ones that cannot be drawn are counted, and one more box sums them up after it closes.
void TestMessageBoxes::oneErrorReportBoxAtATime()
{
    auto recorder = std::make_unique<LoopingRecorder>();
    LoopingRecorder *dialogs = recorder.get();
    QVERIFY(openWindow(std::move(recorder)));
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(showsOpen());

    // One at a time, each listed before the next is sent, so that each is drawn.
    bool listedWhileOpen = true;
    dialogs->whileFirstBoxOpen = [&] {
        for (const char *sent : {"s 1 x e", "s 32769 5 32767 e", "s 3 y e\r\n", "s z e"}) {
            const int listed = lineCount();
            QVERIFY(receiver.write(sent));
            listedWhileOpen =
                listedWhileOpen && QTest::qWaitFor([&] { return lineCount() == listed + 1; }, 5000);
        }
    };
    QVERIFY(receiver.write("s 32769 bad e"));
    QTRY_COMPARE(dialogs->boxes.size(), 2);

    QVERIFY(listedWhileOpen);
    const QList<QByteArray> lines = {" 32769 bad ", " 1 x ", " 32769 5 32767 ", " 3 y ", " z "};
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(m_window->recordAt(2 + i), lines[i]);
    QCOMPARE(selectedRow(), 6);
    QCOMPARE(m_window->CurrentRecord, QByteArray(" z "));

    for (const DialogRecorder::Box &box : std::as_const(dialogs->boxes)) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.caption, QStringLiteral("Kesmora"));
    }
    QCOMPARE(dialogs->boxes[0].text, QStringLiteral("'bad' is not a valid integer value."));
    QCOMPARE(dialogs->boxes[1].text,
             QStringLiteral("3 further records could not be drawn. The last error: 'z' is not a valid "
                            "integer value."));
    QCOMPARE(sentinelRow(receiver), 7);
    QCOMPARE(dialogs->boxes.size(), 2);

    // Once the boxes are closed, the next error has a box of its own again.
    QVERIFY(receiver.write("s w e"));
    QTRY_COMPARE(dialogs->boxes.size(), 3);
    QCOMPARE(dialogs->boxes[2].text, QStringLiteral("'w' is not a valid integer value."));
}

// The queue on its own: errors of other kinds wait their turn, failures during the
// summary box are summed up in one more box, and one failure reads in the singular.
void TestMessageBoxes::errorsDuringOpenBoxesFollowInOrder()
{
    QStringList shown;
    int boxesOpened = 0;
    ErrorReportQueue *reports = nullptr;
    ErrorReportQueue queue([&](const QString &text) {
        shown.append(text);
        QVERIFY(reports->boxOpen());
        if (++boxesOpened == 1) {
            reports->reportDrawingFailure(QStringLiteral("a."));
            reports->report(QStringLiteral("Device gone."));
            reports->reportDrawingFailure(QStringLiteral("b."));
        } else if (boxesOpened == 2) {
            reports->reportDrawingFailure(QStringLiteral("c."));
        }
    });
    reports = &queue;

    queue.reportDrawingFailure(QStringLiteral("first."));
    QCOMPARE(shown, (QStringList{QStringLiteral("first."),
                                 QStringLiteral("2 further records could not be drawn. The last error: b."),
                                 QStringLiteral("1 further record could not be drawn. The last error: c."),
                                 QStringLiteral("Device gone.")}));
    QVERIFY(!queue.boxOpen());

    shown.clear();
    queue.report(QStringLiteral("alone."));
    QCOMPARE(shown, QStringList{QStringLiteral("alone.")});
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TForm1::setApplicationTitle();
    TestMessageBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_message_boxes.moc"
