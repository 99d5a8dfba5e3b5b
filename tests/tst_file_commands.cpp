/*
 * Drives a real main window through opening, dropping and exporting files, and checks the list,
 * the files written and the messages shown. The dialogs are replaced by an object that holds the
 * answers a test sets beforehand and records what was asked for, so answers must be in place
 * before the key press that needs them. Export answers are functions that receive the real export
 * dialog and can set it up. A fresh window, reset settings and an own folder come before each test
 * function or row, and several tests build ExportDialog directly to look at its layout and keys.
 * The two sample records are the list's first lines after a start, so row numbers and line counts
 * begin from two.
 */
#include "app/key_choice_table.h"
#include "app/list_commands.h"
#include "decode/ir_decode.h"
#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"
#include "signal/pulse_record.h"
#include "window_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

// Lets the format be a column type of the export table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(IrFormats::Format)

namespace {

const QByteArray sample1 = PulseRecord::sampleRecord1();
const QByteArray sample2 = PulseRecord::sampleRecord2();

// A record of count values, marks and spaces of about 500 µs, as the receiver sends it.
QByteArray longRecord(int count)
{
    QByteArray record = " ";
    // Even positions are marks, which carry 32768 on top of their length, and odd ones are spaces.
    // 22 units of 23.2 µs are 510.4 µs. A count of 2 gives " 32790 22 32767 ", and an even count
    // ends with a space before the closing 32767.
    for (int i = 0; i < count; ++i)
        record += QByteArray::number(i % 2 ? 22 : 32768 + 22) + ' ';
    return record + "32767 ";
}

} // namespace

class TestFileCommands : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openAppendsEveryFilesSignals();
    void brokenFileAddsNothing_data();
    void brokenFileAddsNothing();
    void droppedFilesOpen();
    void openAddsGoodSignalsAndListsSkippedOnes();
    void exportSelectedWarnsAndStillWrites();
    void exportAllWritesEveryLine_data();
    void exportAllWritesEveryLine();
    void exportNeedsALine();
    void exportDialogKeysAreEachOnes();
    void exportDialogChoosesKeysForAKeymap();
    void exportDialogIsAsTallAsItsWarnings();
    void openAndExportStartInTheFolderLastUsed();
    void completionListClosesWhenAFolderIsEntered();
    void failedExportKeepsTheOldFile();

private:
    QList<QByteArray> lines() const;
    // Builds a name inside the current test's folder and creates nothing, so it also serves for
    // files that are meant to be missing. It needs the folder made by init.
    QString path(const char *name) const { return m_folder->filePath(QString::fromLatin1(name)); }

    // A folder of its own for every test function and every row of a table, so no row
    // finds a file an earlier one left.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestFileCommands::init()
{
    // The settings are reset before the window opens, so that a folder remembered by an earlier
    // test cannot reach it. Qt Test skips the test function when a check in here fails.
    QVERIFY(settingsReset());
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(openWindow());
}

void TestFileCommands::cleanup()
{
    // The window goes first, since destroying the QTemporaryDir deletes the folder and the files
    // the window worked with. Qt Test calls this after a failed test as well.
    m_window.reset();
    m_folder.reset();
}

QList<QByteArray> TestFileCommands::lines() const
{
    // Reads the records in list order, so a comparison with this result checks content, order and
    // number of lines at once.
    QList<QByteArray> result;
    for (int row = 0; row < lineCount(); ++row)
        result.append(m_window->recordAt(row));
    return result;
}

void TestFileCommands::openAppendsEveryFilesSignals()
{
    // A file of saved records, and a mode2 capture.
    QVERIFY(writeFile(path("saved.txt"), " 32964 190 32767 \n" + QByteArray(" 32800 10 32790 20 32767 ")));
    // The times are multiples of 23.2 µs and convert without rounding: 4640 µs are 200 units and
    // 580 µs are 25, which as a mark is 32793. The timeout adds no space value; the expected
    // record goes straight to 32767.
    QVERIFY(writeFile(path("capture.mode2"), "pulse 9280\nspace 4640\npulse 580\ntimeout 100000\n"));

    m_dialogs->openAnswer = {path("saved.txt"), path("capture.mode2")};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_dialogs->openDialogsShown, 1);
    QCOMPARE(m_dialogs->openFileMode, QFileDialog::ExistingFiles);
    QVERIFY(m_dialogs->boxes.isEmpty());

    // 9280 µs at 23.2 µs a unit is 400 units, a mark with 32768 added.
    const QByteArray fromMode2 = " 33168 200 32793 32767 ";
    QCOMPARE(lines(), (QList<QByteArray>{sample1, sample2, " 32964 190 32767 ", " 32800 10 32790 20 32767 ",
                                         fromMode2}));
    // The two samples, two saved records and one capture make five lines, and the last one added
    // becomes the selected line. The current record, the drawing and the keyboard focus must
    // follow it.
    QCOMPARE(selectedRow(), 4);
    QCOMPARE(m_window->CurrentRecord, fromMode2);
    QCOMPARE(m_window->waveform().image(), drawingOf(fromMode2));
    QVERIFY(list()->hasFocus());
}

void TestFileCommands::brokenFileAddsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");

    QTest::newRow("unknown content") << QByteArray("hello\n")
                                     << QStringLiteral("line 1: expected an IR file");
    QTest::newRow("LIRC code with an even count")
        << QByteArray("begin remote\nname x\nbegin raw_codes\nname A\n100 200\nend raw_codes\nend remote\n")
        << QStringLiteral("line 4: expected an odd number of durations for A");
    // Empty content stands for a file that is not written at all, so the expected text is the
    // system's own message.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("No such file or directory");
}

void TestFileCommands::brokenFileAddsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, where);
    QVERIFY(writeFile(path("good.mode2"), "pulse 560\nspace 560\npulse 560\n"));
    const QString broken = path("broken.txt");
    if (!content.isEmpty())
        QVERIFY(writeFile(broken, content));
    // The good file comes first, so its signal has already been met when the broken one fails. The
    // unchanged list afterwards shows that opening several files adds all of them or, when a file
    // cannot be read, nothing.
    m_dialogs->openAnswer = {path("good.mode2"), broken};
    setCurrentRow(1);
    const QImage before = m_window->waveform().image();

    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);

    QCOMPARE(lines(), (QList<QByteArray>{sample1, sample2}));
    QCOMPARE(selectedRow(), 1);
    QCOMPARE(m_window->waveform().image(), before);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Critical);
    // Only the start of the message is compared, so it may go on after the expected words. The
    // file's full path must lead it.
    QVERIFY2(m_dialogs->boxes[0].text.startsWith(broken + QStringLiteral(": ") + where),
             qPrintable(m_dialogs->boxes[0].text));
}

void TestFileCommands::droppedFilesOpen()
{
    QVERIFY(writeFile(path("a.ir"),
                      "Filetype: IR signals file\nVersion: 1\n#\nname: A\ntype: raw\nfrequency: 38000\n"
                      "duty_cycle: 0.330000\ndata: 4640 2320 580\n"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("a.ir"))});
    // The events are sent straight to the window without a real drag. They keep a pointer to the
    // mime data, which therefore has to live until both are handled. The drag must be accepted
    // first, as a drop follows only then in real use.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(lines().size(), 3);
    // 4640 µs are 200 units, and 32768 + 200 gives 32968. The space of 2320 µs is 100 units, and
    // the last mark of 580 µs is 32793.
    QCOMPARE(lines().last(), QByteArray(" 32968 100 32793 32767 "));
    QCOMPARE(selectedRow(), 2);
}

void TestFileCommands::openAddsGoodSignalsAndListsSkippedOnes()
{
    const QByteArray header = "Filetype: IR signals file\nVersion: 1\n";
    QVERIFY(
        writeFile(path("remote.ir"), header
                                         + "#\nname: Good\ntype: raw\nfrequency: 38000\ndata: 4640 2320 580\n"
                                           "#\nname: Vol+\ntype: parsed\nprotocol: Bogus\n"
                                           "#\nname: Slow\ntype: raw\ndata: 580 10000000 580\n"));
    // This signal has no frequency and must open all the same, so a missing frequency is no reason
    // to leave one out.
    QVERIFY(writeFile(path("more.ir"), header + "#\nname: Also good\ntype: raw\ndata: 4640 2320 580\n"));
    m_dialogs->openAnswer = {path("remote.ir"), path("more.ir")};

    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);

    const QByteArray good = " 32968 100 32793 32767 ";
    QCOMPARE(lines(), (QList<QByteArray>{sample1, sample2, good, good}));
    QCOMPARE(selectedRow(), 3);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Warning);
    // One box covers all the files of an opening, with a line for each signal left out. 32767 ends
    // a record, so a length can reach 32766 units, which at 23.2 µs are about 760 ms.
    QCOMPARE(m_dialogs->boxes[0].text,
             QStringLiteral("2 signals were left out; the others were opened:\n") + path("remote.ir")
                 + QStringLiteral(":11: Vol+: expected a protocol Flipper Zero knows, not Bogus\n")
                 + path("remote.ir")
                 + QStringLiteral(":13: Slow: 10.0 s is longer than the 760 ms a record line can hold"));
}

void TestFileCommands::exportSelectedWarnsAndStillWrites()
{
    m_dialogs->openAnswer.clear();
    QVERIFY(writeFile(path("long.txt"), longRecord(1210)));
    m_window->findChild<ListCommands *>()->openFiles({path("long.txt")});
    QCOMPARE(selectedRow(), 2);

    QStringList shown;
    // Runs while the key press below is being handled, so the captured locals are still alive. The
    // warnings are read after format and name are set, because both go into the text, and are
    // copied out for the check that follows. Returning true accepts the dialog.
    m_dialogs->exportAnswer = [&](ExportDialog &dialog) {
        dialog.setFormat(IrFormats::Format::Flipper);
        dialog.baseNameEdit()->setText(QStringLiteral("AC"));
        shown = dialog.warnings();
        return true;
    };
    m_dialogs->saveAnswer = path("ac");
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);

    QCOMPARE(m_dialogs->exportDialogsShown, 1);
    QCOMPARE(shown, QStringList{"AC_1: 1210 values: a Flipper Zero accepts at most 1024"});
    // The save dialog adds the format's suffix; the file holds the signal all the same.
    const QByteArray written = readFile(path("ac.ir"));
    QVERIFY2(written.startsWith("Filetype: IR signals file\nVersion: 1\n#\nname: AC_1\ntype: raw\n"),
             written.constData());
    // The file is read back with the program's own importer, which shows that a signal above the
    // limit of 1024 values is written whole and not cut at the limit.
    const IrFormats::ImportResult read = IrFormats::importContent(written);
    QVERIFY(!read.error);
    // The receiver ended the signal: the gap written after its last mark is the 1210th value.
    QCOMPARE(read.signalList.at(0).us.size(), size_t(1210));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

void TestFileCommands::exportAllWritesEveryLine_data()
{
    QTest::addColumn<IrFormats::Format>("format");
    for (IrFormats::Format format : IrFormats::allFormats()) {
        // ir-ctl holds one signal a file; a keymap is not read back.
        if (format != IrFormats::Format::IrCtl && IrFormats::isReadable(format))
            QTest::newRow(qPrintable(IrFormats::formatName(format))) << format;
    }
}

void TestFileCommands::exportAllWritesEveryLine()
{
    QFETCH(IrFormats::Format, format);
    m_dialogs->exportAnswer = [&](ExportDialog &dialog) {
        dialog.setFormat(format);
        return true;
    };
    m_dialogs->saveAnswer = path("all.out");
    // With nothing selected, only the list itself can tell the command what to export, so the test
    // shows that it does not depend on a selection.
    list()->clearSelection();
    m_window->findChild<QAction *>(QStringLiteral("ActionExportAll"))->trigger();

    // Reading the file back gives a line for each line exported.
    m_dialogs->openAnswer = {path("all.out")};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    // value(0) gives a default box when the list is empty, so the failure message can be built in
    // either case.
    QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(m_dialogs->boxes.value(0).text));
    QCOMPARE(lines().size(), 4);
    // The raw format must return the records byte for byte. For the other formats the test asks
    // for the number of lines alone, two samples plus two read back.
    if (format == IrFormats::Format::Raw)
        QCOMPARE(lines().mid(2), (QList<QByteArray>{sample1, sample2}));
}

void TestFileCommands::exportNeedsALine()
{
    list()->clearSelection();
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].text, QStringLiteral("First select line to export."));
    QCOMPARE(m_dialogs->exportDialogsShown, 0);

    // A cancelled export dialog writes nothing and asks for no file.
    setCurrentRow(0);
    // No export answer has been set in this test, which counts as cancelling the dialog.
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->exportDialogsShown, 1);
    QCOMPARE(m_dialogs->saveDialogsShown, 0);

    // An empty list offers no export; the keys do nothing, not even a beep.
    auto *exportSelected = m_window->findChild<QAction *>(QStringLiteral("ActionExportSelected"));
    auto *exportAll = m_window->findChild<QAction *>(QStringLiteral("ActionExportAll"));
    QVERIFY(exportSelected->isEnabled() && exportAll->isEnabled());
    control<QPushButton>("ButtonClearListBox")->click();
    QVERIFY(!exportSelected->isEnabled());
    QVERIFY(!exportAll->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    // Triggering a disabled action does nothing in Qt, so the counts checked next must stay where
    // the earlier steps left them: one box and one export dialog.
    exportAll->trigger();
    QCOMPARE(m_dialogs->beeps, 0);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->exportDialogsShown, 1);
    // The Delete button still beeps on an empty list.
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(m_dialogs->beeps, 1);
    // A line back, and export is offered again.
    QVERIFY(writeFile(path("one.txt"), "1 2 3\n"));
    m_dialogs->openAnswer = {path("one.txt")};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(lineCount(), 1);
    QVERIFY(exportSelected->isEnabled() && exportAll->isEnabled());
}

// Every Alt key in the export dialog belongs to one control, its buttons' included.
// The opened format list covers the warnings box when there is nothing to warn of, so no
// white box shows below it as if it were part of the list; warnings still show whole.
void TestFileCommands::exportDialogIsAsTallAsItsWarnings()
{
    ExportDialog dialog({sample1, sample2}, 23.2, {0, 0}, m_window.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *format = dialog.findChild<QComboBox *>(QStringLiteral("ExportFormat"));
    auto *warnings = dialog.findChild<QPlainTextEdit *>(QStringLiteral("ExportWarnings"));
    QVERIFY(format && warnings);
    QVERIFY(dialog.warnings().isEmpty());
    format->showPopup();
    QWidget *list = format->view()->window();
    // The popup may appear a little after the call that opens it, so the check is repeated until
    // it shows or time runs out.
    QTRY_VERIFY(list->isVisible());
    // A point at the widget's full height lies one pixel below its last row, whereas bottom()
    // names the last row itself. A list from 100 with a height of 50 has bottom() 149 and its edge
    // at 150, hence the 1 added in the comparison.
    const int warningsBottom = warnings->mapToGlobal(QPoint(0, warnings->height())).y();
    QVERIFY2(warningsBottom <= list->geometry().bottom() + 1,
             qPrintable(QStringLiteral("the box ends at %1, the list at %2")
                            .arg(warningsBottom)
                            .arg(list->geometry().bottom())));
    format->hidePopup();

    // Each warning has its line, up to a box that scrolls.
    QList<QByteArray> records;
    // The space of 1000000 units is far beyond what a record value can hold, so the four records
    // give warnings to fill the box with.
    for (int i = 0; i < 4; ++i)
        records << QByteArray("s 32968 25 32790 1000000 32790 e ");
    ExportDialog warned(records, 23.2, {}, m_window.get());
    warned.show();
    QVERIFY(QTest::qWaitForWindowExposed(&warned));
    const auto *shown = warned.findChild<QPlainTextEdit *>(QStringLiteral("ExportWarnings"));
    QVERIFY(!warned.warnings().isEmpty());
    // The division drops a line that shows in part. Four warnings need at least four whole lines,
    // twelve need at least seven, and more than eight is too tall for any number.
    const int lines = shown->viewport()->height() / shown->fontMetrics().lineSpacing();
    QVERIFY2(lines >= std::min<int>(int(warned.warnings().size()), 7),
             qPrintable(QStringLiteral("%1 lines for %2 warnings").arg(lines).arg(warned.warnings().size())));
    QVERIFY(lines <= 8);
}

// The keys a keymap maps the signals to start as their names give them, and a key typed
// for a name that gives none puts its signal in the keymap.
void TestFileCommands::exportDialogChoosesKeysForAKeymap()
{
    QList<QByteArray> records;
    for (quint64 command : {8, 9}) {
        IrFormats::ImportedSignal nec;
        // Address 4 and command 8 make the scancode 0x0408 and command 9 makes 0x0409, the numbers
        // expected in the warning and in the keymap below.
        nec.us = IrDecode::encode(IrDecode::Protocol::Nec, {{"D", 4}, {"F", command}});
        records << IrFormats::recordOfImported(nec, 23.2).value();
    }
    ExportDialog dialog(records, 23.2, {0, 0}, m_window.get(),
                        {QStringLiteral("Netflix"), QStringLiteral("Vol+")});
    dialog.show();
    KeyChoiceTable *keys = dialog.keyTable();
    QVERIFY(keys->isHidden());
    dialog.setFormat(IrFormats::Format::Keymap);
    QVERIFY(keys->isVisible());
    // "Vol+" is recognised as a volume key, while "Netflix" gives an empty entry. A signal without
    // a key is left out of the keymap with a warning, and the other one stays.
    QCOMPARE(keys->keys(), (QStringList{QString(), QStringLiteral("KEY_VOLUMEUP")}));
    QCOMPARE(dialog.warnings(),
             QStringList{QStringLiteral("Netflix: no key: name it after a Linux input key (KEY_POWER, "
                                        "KEY_VOLUMEUP, ...) or choose its key: nec:0x0408 left out")});

    // Column 1 holds the key. Setting the item's text changes the table as typing would, and the
    // dialog has to update its warnings and its result from that.
    keys->item(0, 1)->setText(QStringLiteral("KEY_MEDIA"));
    QVERIFY2(dialog.warnings().isEmpty(), qPrintable(dialog.warnings().join(u'\n')));
    QVERIFY(dialog.result().text.contains("0x0408 = \"KEY_MEDIA\"\n0x0409 = \"KEY_VOLUMEUP\"\n"));
    // The key typed stays when the names change.
    dialog.baseNameEdit()->setText(QStringLiteral("TV"));
    QCOMPARE(keys->keys().value(0), QStringLiteral("KEY_MEDIA"));

    dialog.setFormat(IrFormats::Format::Pronto);
    QVERIFY(keys->isHidden());
}

void TestFileCommands::exportDialogKeysAreEachOnes()
{
    ExportDialog dialog({sample1}, 23.2, {0}, m_window.get());
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts << button->text();
    QMap<QChar, QString> owners;
    for (const QString &text : texts) {
        // A doubled "&" shows a plain one and sets no key. Two characters replace two, so
        // positions stay the same: in "A && &B" the search finds 5, and the key is read from
        // position 6 of the original text.
        const qsizetype amp = QString(text).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf(u'&');
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        // Alt keys do not tell upper from lower case, so "&F" and "&f" would clash.
        const QChar key = text.at(amp + 1).toLower();
        QVERIFY2(!owners.contains(key),
                 qPrintable(QStringLiteral("Alt+%1 is both %2 and %3").arg(key, owners.value(key), text)));
        owners.insert(key, text);
    }
    // Without a lower bound the test would also pass if it found no labels or buttons at all.
    QVERIFY2(owners.size() >= 6, qPrintable(texts.join(u'|')));
}

// Open and Export start where the user last opened or exported files, also after the
// program was started again; a folder that has gone gives the home folder.
// Typing a folder's path and Enter goes into the folder and empties the name field; the
// list of completions for the typed path goes with it.
void TestFileCommands::completionListClosesWhenAFolderIsEntered()
{
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("captures/tv")));
    // Two folders inside captures give the completion list something to offer once the path ends
    // in a slash.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("captures/tuner")));
    bool shownWhileTyping = false;
    // Both flags start with the value that fails. A check that fails inside the function below
    // leaves just that function, and the checks after the key press still have to notice it.
    bool shownAfterEntering = true;
    QString entered;
    m_dialogs->useOpenDialog = [&](QFileDialog &dialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name && name->completer());
        name->setFocus();
        QTest::keyClicks(name, path("captures/"));
        QTRY_VERIFY(name->completer()->popup()->isVisible());
        shownWhileTyping = true;
        // The open completion list takes the keyboard, so Enter is sent to it and not to the name
        // field.
        QTest::keyClick(name->completer()->popup(), Qt::Key_Return);
        QTRY_COMPARE(dialog.directory().absolutePath(), path("captures"));
        entered = dialog.directory().absolutePath();
        // Leaves time for a list that would open again late, after the folder has already changed.
        QTest::qWait(100);
        shownAfterEntering = name->completer()->popup()->isVisible();
        dialog.hide();
    };
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(shownWhileTyping);
    QCOMPARE(entered, path("captures"));
    QVERIFY(!shownAfterEntering);
}

void TestFileCommands::openAndExportStartInTheFolderLastUsed()
{
    // Started from another folder than home.
    const QString startedIn = QDir::currentPath();
    // Puts the working folder back even when a check ends the test early. The process would
    // otherwise stay in a folder that cleanup deletes.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    QVERIFY(QDir::setCurrent(m_folder->path()));
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_dialogs->openDirectory, QDir::homePath());

    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("codes")));
    const QString codes = path("codes");
    QVERIFY(writeFile(codes + QStringLiteral("/one.txt"), "1 2 3\n"));
    m_dialogs->openAnswer = {codes + QStringLiteral("/one.txt")};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(lineCount(), 3);

    // Started again: the export dialog opens in that folder.
    QVERIFY(openWindow());
    m_dialogs->exportAnswer = [](ExportDialog &) { return true; };
    m_dialogs->saveAnswer = path("out.ir");
    setCurrentRow(0);
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->shownDirectory, codes);
    QVERIFY(QFile::exists(path("out.ir")));
    // The export's folder is the next one.
    m_dialogs->openAnswer = {};
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    // The export wrote to the test's own folder, one level above codes, so that folder has
    // replaced codes as the last used.
    QCOMPARE(m_dialogs->openDirectory, QDir(m_folder->path()).absolutePath());

    // The process has to leave the folder before it is removed. Opening then meets a remembered
    // folder that is gone.
    QVERIFY(QDir::setCurrent(startedIn));
    QVERIFY(QDir(m_folder->path()).removeRecursively());
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_dialogs->openDirectory, QDir::homePath());
}

// A write cut short (here by the file size limit, as a full disk would) leaves the
// file that was there as it was, and says why.
void TestFileCommands::failedExportKeepsTheOldFile()
{
    const QByteArray old(20000, 'o');
    QVERIFY(writeFile(path("ac.ir"), old));
    // Written before the limit is set, because 1210 values take far more than the 1000 bytes
    // allowed later. The exported text passes the limit for the same reason.
    QVERIFY(writeFile(path("long.txt"), longRecord(1210)));
    m_window->findChild<ListCommands *>()->openFiles({path("long.txt")});
    m_dialogs->exportAnswer = [](ExportDialog &dialog) {
        dialog.setFormat(IrFormats::Format::Flipper);
        return true;
    };
    m_dialogs->saveAnswer = path("ac.ir");

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // The signal's default action ends the process. When it is ignored, the write fails with an
    // error the program can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the handler are put back before the first check, since a failed check returns
    // at once and later tests, and the test log, would still be bound by the limit.
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(readFile(path("ac.ir")), old);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Error"));
    QVERIFY2(m_dialogs->boxes[0].text.contains(path("ac.ir")), qPrintable(m_dialogs->boxes[0].text));
    // This is the system's text for a write beyond the size limit, so the box must pass on the
    // real reason along with the path.
    QVERIFY2(m_dialogs->boxes[0].text.contains(QLatin1String("File too large")),
             qPrintable(m_dialogs->boxes[0].text));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The tests use widgets, so they need a full application object and a display platform.
QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
