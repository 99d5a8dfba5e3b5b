// The list kept across sessions, as a user meets it: lines captured in one window come
// back through File > Recover in the next, a saved session opens as the same list, and a
// journal that cannot be written is said once while capture goes on.

#include "app/information_area.h"
#include "window_test.h"

#include <QAction>
#include <QTemporaryDir>

class TestSessions : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void capturedLinesAreRecoveredInTheNextWindow();
    void aSavedSessionOpensAsTheSameList();
    void anUnwritableJournalIsSaidOnceAndCaptureGoesOn();

private:
    void trigger(const char *action) const { control<QAction>(action)->trigger(); }
    QList<QByteArray> lineBytes() const
    {
        QList<QByteArray> lines;
        for (int row = 0; row < lineCount(); ++row)
            lines << list()->model()->index(row, 0).data(Qt::UserRole).toByteArray();
        return lines;
    }

    std::unique_ptr<QTemporaryDir> m_state;
};

void TestSessions::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", m_state->path().toLocal8Bit());
}

void TestSessions::cleanup()
{
    m_window.reset();
}

void TestSessions::capturedLinesAreRecoveredInTheNextWindow()
{
    QVERIFY(openWindow());
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(receiver.write("s 32800 25 \xe4\xff e"));
    QTRY_COMPARE(lineCount(), 3);
    QVERIFY(receiver.write("s 1 e"));
    QTRY_COMPARE(lineCount(), 4);
    QVERIFY(receiver.write("s 2 e"));
    QTRY_COMPARE(lineCount(), 5);
    // The first sample and the second capture are deleted before the window goes.
    setCurrentRow(0);
    control<QPushButton>("ButtonDeleteLine")->click();
    setCurrentRow(2);
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lineCount(), 3);
    m_window.reset();

    QVERIFY(openWindow());
    const QList<QByteArray> samples = lineBytes();
    m_dialogs->itemAnswer = 0;
    trigger("recoverAction");
    QCOMPARE(m_dialogs->offeredItems.size(), 1);
    QVERIFY2(m_dialogs->offeredItems.constFirst().contains(QStringLiteral("2 lines")),
             qPrintable(m_dialogs->offeredItems.constFirst()));
    const QList<QByteArray> recovered{" 32800 25 \xe4\xff ", " 2 "};
    QCOMPARE(lineBytes(), samples + recovered);
    QCOMPARE(selectedRow(), lineCount() - 1);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// Saved, cleared, opened and saved again: the same file, so every line's bytes, its name
// and the reference line came back.
void TestSessions::aSavedSessionOpensAsTheSameList()
{
    QVERIFY(openWindow());
    PseudoTerminal receiver;
    connectTo(receiver);
    QVERIFY(receiver.write("s 32800 25 32770 e"));
    QTRY_COMPARE(lineCount(), 3);
    setCurrentRow(1);
    for (QAction *action : m_window->findChildren<QAction *>())
        if (action->text() == QStringLiteral("Set as &reference"))
            action->trigger();

    const QString first = m_state->filePath(QStringLiteral("one.kesmora-session"));
    m_dialogs->saveAnswer = first;
    trigger("saveSessionAction");
    const QByteArray saved = readFile(first);
    QVERIFY(saved.startsWith("kesmora-session 1\n"));
    QVERIFY(saved.contains("F 1\n"));

    control<QPushButton>("ButtonClearListBox")->click();
    QCOMPARE(lineCount(), 0);
    m_dialogs->openAnswer = {first};
    trigger("openSessionAction");
    QCOMPARE(lineCount(), 3);
    QCOMPARE(lineBytes().constLast(), QByteArray(" 32800 25 32770 "));

    const QString second = m_state->filePath(QStringLiteral("two.kesmora-session"));
    m_dialogs->saveAnswer = second;
    trigger("saveSessionAction");
    QCOMPARE(readFile(second), saved);
    QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(m_dialogs->boxes.value(0).text));

    // Not a session: said, and the list stays.
    QVERIFY(writeFile(m_state->filePath(QStringLiteral("codes.txt")), "s 1 e\n"));
    m_dialogs->openAnswer = {m_state->filePath(QStringLiteral("codes.txt"))};
    trigger("openSessionAction");
    QCOMPARE(lineCount(), 3);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QVERIFY(m_dialogs->boxes.constFirst().text.contains(QStringLiteral("not a journal or session")));
}

void TestSessions::anUnwritableJournalIsSaidOnceAndCaptureGoesOn()
{
    // A file where the state folder should be: no journal can be made there.
    const QString blocked = m_state->filePath(QStringLiteral("file"));
    QVERIFY(writeFile(blocked, "x"));
    qputenv("XDG_STATE_HOME", blocked.toLocal8Bit());
    QVERIFY(openWindow());
    auto *information = m_window->findChild<InformationArea *>();
    QVERIFY(information);
    QTRY_COMPARE(information->lines(InformationSection::Journal).size(), 1);
    QVERIFY(information->lines(InformationSection::Journal)
                .constFirst()
                .startsWith(QStringLiteral("Lines are not being kept for recovery: ")));

    PseudoTerminal receiver;
    connectTo(receiver);
    for (int n = 0; n < 5; ++n)
        QVERIFY(receiver.write("s " + QByteArray::number(n) + " e"));
    QTRY_COMPARE(lineCount(), 7);
    QCOMPARE(information->lines(InformationSection::Journal).size(), 1);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

QTEST_MAIN(TestSessions)
#include "tst_sessions.moc"
