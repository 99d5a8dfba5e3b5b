// The list kept across sessions, as a user meets it: lines captured in one window come
// back through File > Recover in the next with their reference line, also when the window's process was
// killed; a saved session opens as the same list, and a journal that cannot be written is said once while
// capture goes on.

#include "app/information_area.h"
#include "journal/journal_format.h"
#include "window_test.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set in the environment of a copy of this test that runs a window as the program does,
// listening on the receiver path the variable gives, and naming each captured line.
constexpr char ReceiverVariable[] = "KESMORA_TEST_KILLED_WINDOW_RECEIVER";

// The name that copy gives a captured record.
QString keyName(const QByteArray &record)
{
    return QStringLiteral("key ") + QString::fromLatin1(record.trimmed());
}

} // namespace

class TestSessions : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void capturedLinesAreRecoveredInTheNextWindow();
    void aKilledWindowsLinesAndNamesAreRecovered();
    void aSavedSessionOpensAsTheSameList();
    void anUnwritableJournalIsSaidOnceAndCaptureGoesOn();

public:
    // The copy's whole run: connect, name every captured line with keyName(), until killed.
    int runWindowUntilKilled(const QString &receiverPath);

private:
    void trigger(const char *action) const { control<QAction>(action)->trigger(); }
    void setReferenceToSelected() const
    {
        for (QAction *action : m_window->findChildren<QAction *>())
            if (action->text() == QStringLiteral("Set as &reference"))
                action->trigger();
    }
    QString name(int row) const
    {
        return QString::fromUtf8(list()->model()->index(row, 0).data(Qt::UserRole + 1).toByteArray());
    }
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
    setCurrentRow(2);
    setReferenceToSelected();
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
    // The reference came back with its line, the first recovered one.
    m_dialogs->saveAnswer = m_state->filePath(QStringLiteral("recovered.kesmora-session"));
    trigger("saveSessionAction");
    QVERIFY(readFile(m_dialogs->saveAnswer).endsWith("F 2\n"));
}

int TestSessions::runWindowUntilKilled(const QString &receiverPath)
{
    if (!openWindow())
        return 2;
    connect(list()->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                QMetaObject::invokeMethod(
                    this,
                    [this, first, last] {
                        for (int row = first; row <= last; ++row) {
                            setCurrentRow(row);
                            m_dialogs->textAnswer = keyName(m_window->recordAt(row));
                            trigger("ActionNameLine");
                        }
                    },
                    Qt::QueuedConnection);
            });
    choosePort(receiverPath);
    control<QPushButton>("ButtonConnect")->click();
    if (!showsOpen())
        return 3;
    // The link drops what waited on the port before it opened: the test sends after this.
    std::fputs("listening\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Another process runs the window, captures and names five lines and is killed without
// warning; the next window recovers all five, named and in order.
void TestSessions::aKilledWindowsLinesAndNamesAreRecovered()
{
    PseudoTerminal receiver;
    QVERIFY(receiver.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ReceiverVariable), receiver.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    const auto stopChild = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, 20000));
    QCOMPARE(child.readLine(), "listening\n");

    const QDir folder(m_state->filePath(QStringLiteral("kesmora")));
    const auto journal = [&] {
        const QStringList files = folder.entryList(QDir::Files);
        QFile file(folder.filePath(files.value(0)));
        return files.size() == 1 && file.open(QIODevice::ReadOnly) ? Journal::replay(file.readAll())
                                                                   : Journal::ListState{};
    };
    QCOMPARE(journal().lines.size(), size_t(2));
    const QList<QByteArray> records{" 1 ", " 2 3 ", " 32800 25 \xe4\xff ", " 4 ", " 5 "};
    for (const QByteArray &record : records)
        QVERIFY(receiver.write("s" + record + "e"));
    const auto allNamed = [&] {
        const Journal::ListState state = journal();
        return state.lines.size() == 7 && state.lines.back().name == keyName(records.constLast()).toUtf8();
    };
    QVERIFY(QTest::qWaitFor(allNamed, 20000));
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QVERIFY(openWindow());
    m_dialogs->itemAnswer = 0;
    trigger("recoverAction");
    QCOMPARE(lineCount(), 2 + records.size());
    for (int n = 0; n < records.size(); ++n) {
        QCOMPARE(m_window->recordAt(2 + n), records[n]);
        QCOMPARE(name(2 + n), keyName(records[n]));
    }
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
    setReferenceToSelected();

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

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSessions test;
    if (qEnvironmentVariableIsSet(ReceiverVariable))
        return test.runWindowUntilKilled(qEnvironmentVariable(ReceiverVariable));
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sessions.moc"
