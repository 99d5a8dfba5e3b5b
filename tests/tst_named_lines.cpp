// Lines with names: given with F2, brought in by files that name their signals, kept
// through a crash and written out by every export that holds names; the line's own text
// never changes.

#include "app/export_dialog.h"
#include "app/list_commands.h"
#include "formats/ir_formats.h"
#include "journal/journal_store.h"
#include "window_test.h"

#include <QAction>
#include <QTemporaryDir>

class TestNamedLines : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_window.reset(); }

    void f2NamesTheSelectedLineAndLeavesItsText();
    void namesComeInWithFilesAndGoOutWithExports();
    void namesAreKeptForRecovery();

private:
    QString name(int row) const
    {
        return QString::fromUtf8(list()->model()->index(row, 0).data(Qt::UserRole + 1).toByteArray());
    }
    QString path(const char *file) const { return m_dir->filePath(QString::fromLatin1(file)); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNamedLines::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
    QVERIFY(openWindow());
}

void TestNamedLines::f2NamesTheSelectedLineAndLeavesItsText()
{
    const QString text = lineText(1);
    setCurrentRow(1);
    list()->setFocus();
    m_dialogs->textAnswer = QStringLiteral("  Lautstärke +  ");
    QTest::keyClick(list(), Qt::Key_F2);
    QCOMPARE(name(1), QStringLiteral("Lautstärke +"));
    QCOMPARE(lineText(1), text);
    QCOMPARE(name(0), QString());

    // The dialog offers the name to edit; cancelling keeps it, an empty one takes it away.
    m_dialogs->textAnswer.reset();
    QTest::keyClick(list(), Qt::Key_F2);
    QCOMPARE(m_dialogs->offeredText, QStringLiteral("Lautstärke +"));
    QCOMPARE(name(1), QStringLiteral("Lautstärke +"));
    m_dialogs->textAnswer = QString();
    QTest::keyClick(list(), Qt::Key_F2);
    QCOMPARE(name(1), QString());
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestNamedLines::namesComeInWithFilesAndGoOutWithExports()
{
    QVERIFY(writeFile(path("remote.ir"), "Filetype: IR signals file\nVersion: 1\n#\n"
                                         "name: Power\ntype: parsed\nprotocol: NEC\naddress: 04 00 00 00\n"
                                         "command: 08 00 00 00\n#\n"
                                         "name: Vol+\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\n"
                                         "data: 9000 4500 560 560 560 1690 560\n"));
    m_window->findChild<ListCommands *>()->openFiles({path("remote.ir")});
    QCOMPARE(lineCount(), 4);
    QCOMPARE(name(2), QStringLiteral("Power"));
    QCOMPARE(name(3), QStringLiteral("Vol+"));

    m_dialogs->exportAnswer = [](ExportDialog &dialog) {
        dialog.setFormat(IrFormats::Format::Flipper);
        dialog.baseNameEdit()->setText(QStringLiteral("Key"));
        return true;
    };
    m_dialogs->saveAnswer = path("out");
    m_window->findChild<QAction *>(QStringLiteral("ActionExportAll"))->trigger();
    const IrFormats::ImportResult read = IrFormats::importContent(readFile(path("out.ir")));
    QVERIFY(!read.error);
    QStringList names;
    for (const IrFormats::ImportedSignal &signal : read.signalList)
        names << signal.name;
    // Unnamed lines are numbered after the base name, by their place, as before.
    QCOMPARE(names, (QStringList{"Key_1", "Key_2", "Power", "Vol+"}));
}

void TestNamedLines::namesAreKeptForRecovery()
{
    setCurrentRow(0);
    m_dialogs->textAnswer = QStringLiteral("Mute");
    m_window->findChild<QAction *>(QStringLiteral("ActionNameLine"))->trigger();
    QVERIFY(writeFile(path("codes.txt"), " 32800 25 32770 \n"));
    m_window->findChild<ListCommands *>()->openFiles({path("codes.txt")});
    m_window.reset();
    const std::vector<Journal::SessionSummary> sessions = Journal::earlierSessions(path("state/kesmora"));
    QCOMPARE(int(sessions.size()), 1);

    QVERIFY(openWindow());
    // The sample line named in the first window is the list's beginning, left out; the
    // opened line is recovered.
    QCOMPARE(sessions.front().lineCount, 1);
    m_dialogs->itemAnswer = 0;
    m_window->findChild<QAction *>(QStringLiteral("recoverAction"))->trigger();
    QCOMPARE(lineCount(), 3);
    const Journal::ListState kept = Journal::recover(sessions.front().path);
    QCOMPARE(kept.lines.front().record, QByteArray(" 32800 25 32770 "));
    // The name given to a sample line is in the journal too.
    QVERIFY(readFile(sessions.front().path).contains("N 0 4\nMute\n"));
}

QTEST_MAIN(TestNamedLines)
#include "tst_named_lines.moc"
