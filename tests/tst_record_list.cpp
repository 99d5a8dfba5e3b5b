/*
 * Drives the window's record list through button clicks, key presses and mouse events, then
 * compares the stored lines, the selected row, the waveform image and the noted dialogs with what
 * each case expects. Qt Test runs init() and cleanup() around every data row, so each row works on
 * a window opened for it. Longer or different lists are made by prepare(), which feeds records in
 * through capture(). m_dialogs is shared state: it supplies the answer to the save dialog and
 * gathers boxes and beeps, so forgetDialogs() has to run between the setup and the step being
 * checked. Saves are judged by comparing whole-folder snapshots.
 */
#include "signal/pulse_record.h"
#include "window_test.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These are rows 0 and 1 of the list once init() has run. Tests that skip prepare() rely on it,
// for instance when they look for their first captured record in row 2.
const QByteArray sample1 = PulseRecord::sampleRecord1();
const QByteArray sample2 = PulseRecord::sampleRecord2();
// A third record as the receiver would frame it, for lists longer than the samples.
const QByteArray captured = " 32968 180 32800 40 32790 300 32767 ";

// What the test expects to see in the image besides a drawn line of the list.
constexpr int Blank = -1;
// Negative like Blank, so that both fit in the same column as row numbers, which start at 0.
constexpr int Unchanged = -2;

// Everything a folder holds, so a save can be checked to write its one file and nothing else.
QMap<QString, QByteArray> snapshot(const QString &path)
{
    // A map sorts by name, so two snapshots compare equal whatever order the folder is read in.
    QMap<QString, QByteArray> entries;
    const QDir dir(path);
    // Hidden entries count too, so a stray dot file left by a save would make the comparison fail.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A subfolder is noted by a marker and not entered; reading it as a file would give
        // nothing useful.
        entries.insert(entry.fileName(), entry.isDir() ? QByteArray("<folder>") : readFile(entry.filePath()));
    }
    return entries;
}

} // namespace

// The private slots are the tests. A slot whose name ends in _data fills the table for the slot of
// the same name without the ending, which then runs once for each row.
class TestRecordList : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listCommands_data();
    void listCommands();
    void deleteKeyWithAnyModifiers_data();
    void deleteKeyWithAnyModifiers();
    void arrowKeysDrawEachLinePassed();
    void mouseSelectionDrawsAndDeselectingDrawsNothing();
    void redrawFailureReportedOncePerChange();
    void commandsLeaveFramingAlone();
    void linesKeepTheirBytes();

    void save_data();
    void save();
    void saveRefused_data();
    void saveRefused();
    void saveDialogPreparedForEachShowing();

    void focusReturnsToList_data();
    void focusReturnsToList();

private:
    QImage blankImage() const;
    QList<QByteArray> lines() const;

    // Brings the list to these lines and this selection (-1 for none); a list that does
    // not start with the two samples is cleared first and filled by capture.
    bool prepare(const QList<QByteArray> &wanted, int selected);
    // Clears what the dialogs have noted so far but leaves saveAnswer alone, so the answer may be
    // set before or after the call.
    void forgetDialogs();
};

void TestRecordList::init()
{
    QVERIFY(openWindow());
}

void TestRecordList::cleanup()
{
    closeWindowAndReceiver();
}

QImage TestRecordList::blankImage() const
{
    // Size and format are taken from the image on show because QImage's comparison needs both to
    // match, not just the colours.
    const QImage &shown = m_window->waveform().image();
    QImage blank(shown.size(), shown.format());
    // A newly made QImage has undefined pixels until it is filled.
    blank.fill(background());
    return blank;
}

QList<QByteArray> TestRecordList::lines() const
{
    // Reads the stored bytes, not the displayed text; listCommands() checks the text separately
    // with lineText().
    QList<QByteArray> result;
    for (int row = 0; row < lineCount(); ++row)
        result.append(m_window->recordAt(row));
    return result;
}

bool TestRecordList::prepare(const QList<QByteArray> &wanted, int selected)
{
    // The number of leading lines that are already in place. For {sample1, sample2, captured} it
    // is 2 and one capture follows; for {captured} the list is cleared and one capture follows;
    // for an empty list it is cleared and nothing is captured.
    qsizetype kept = 0;
    if (wanted.size() >= 2 && wanted[0] == sample1 && wanted[1] == sample2)
        kept = 2;
    else
        control<QPushButton>("ButtonClearListBox")->click();
    // Stops at the first failed capture, since later lines would land in the wrong rows.
    for (qsizetype i = kept; i < wanted.size(); ++i) {
        if (!capture(wanted[i]))
            return false;
    }
    // The selection comes last because each capture selects the line it appends.
    if (selected < 0)
        list()->clearSelection();
    else
        setCurrentRow(selected);
    // Also catches a call made when the list no longer held just the two samples, where keeping
    // two lines would give the wrong list.
    return lines() == wanted && selectedRow() == selected;
}

void TestRecordList::forgetDialogs()
{
    m_dialogs->boxes.clear();
    m_dialogs->beeps = 0;
    m_dialogs->saveDialogsShown = 0;
}

// ---- the list commands ---------------------------------------------------------------

void TestRecordList::listCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<QByteArray>>("before");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<QByteArray>>("after");
    // Deleting row r leaves r - 1 selected, or 0 if r was 0 and lines remain, or -1 once the list
    // is empty. So deleting row 2 of 3 expects 1, and deleting row 0 of 3 expects 0, which is then
    // the former row 1.
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("drawn"); // a row of after, Blank or Unchanged
    QTest::addColumn<int>("beeps");
    // The text of the one error box expected; empty means that no box may appear.
    QTest::addColumn<QString>("box");

    using Lines = QList<QByteArray>;
    const Lines samples{sample1, sample2};
    const Lines three{sample1, sample2, captured};
    const Lines none;
    const QString selectFirst = QStringLiteral("First select line to delete.");

    // The Delete key must do exactly what the button does, so every delete case runs both ways.
    for (const char *command : {"delete button", "Delete key"}) {
        // Starts a row labelled with the command and fills its first cell; the caller streams in
        // the other seven. A pointer is returned because a plain auto return type would try to
        // copy the QTestData, which cannot be copied. The row belongs to Qt Test and outlives the
        // lambda.
        const auto row = [command](const char *name) {
            const QString label = QStringLiteral("%1: %2").arg(QLatin1String(command), QLatin1String(name));
            return &(QTest::newRow(qPrintable(label)) << QString::fromLatin1(command));
        };
        *row("line 1 of 2 selects line 0") << samples << 1 << Lines{sample1} << 0 << 0 << 0 << QString();
        *row("line 0 of 3 selects the new line 0")
            << three << 0 << Lines{sample2, captured} << 0 << 0 << 0 << QString();
        *row("middle line selects the one above")
            << three << 1 << Lines{sample1, captured} << 0 << 0 << 0 << QString();
        *row("last line of 3") << three << 2 << samples << 1 << 1 << 0 << QString();
        *row("only line blanks the image") << Lines{captured} << 0 << none << -1 << Blank << 0 << QString();
        *row("empty list only beeps") << none << -1 << none << -1 << Unchanged << 1 << QString();
        *row("no selection asks for one") << samples << -1 << samples << -1 << Unchanged << 0 << selectFirst;
    }
    // Unlike delete, clear needs no selection, and on an empty list it still blanks the image and
    // does not beep.
    QTest::newRow("clear: two lines") << "clear" << samples << 0 << none << -1 << Blank << 0 << QString();
    QTest::newRow("clear: no selection") << "clear" << three << -1 << none << -1 << Blank << 0 << QString();
    QTest::newRow("clear: empty list") << "clear" << none << -1 << none << -1 << Blank << 0 << QString();
}

void TestRecordList::listCommands()
{
    QFETCH(QString, command);
    QFETCH(QList<QByteArray>, before);
    QFETCH(int, selected);
    QFETCH(QList<QByteArray>, after);
    QFETCH(int, selectedAfter);
    QFETCH(int, drawn);
    QFETCH(int, beeps);
    QFETCH(QString, box);

    QVERIFY(prepare(before, selected));
    // prepare() may have clicked Clear and captured records, so anything noted up to here belongs
    // to the setup.
    forgetDialogs();
    // The image and record are kept from just before the command, after prepare() has drawn its
    // own lines, for the Unchanged cases.
    const QImage imageBefore = m_window->waveform().image();
    const QByteArray recordBefore = m_window->CurrentRecord;

    // The key goes to the list itself, as it would when the list has the focus. Any other command
    // name means clear.
    if (command == QLatin1String("delete button"))
        control<QPushButton>("ButtonDeleteLine")->click();
    else if (command == QLatin1String("Delete key"))
        QTest::keyClick(list(), Qt::Key_Delete);
    else
        control<QPushButton>("ButtonClearListBox")->click();

    QCOMPARE(lines(), after);
    QCOMPARE(selectedRow(), selectedAfter);
    for (int row = 0; row < after.size(); ++row)
        QCOMPARE(lineText(row), QString::fromLatin1(after[row]));
    // A row number refers to the list after the command: for "last line of 3" it is 1, so sample2
    // must be both the current record and the picture.
    if (drawn >= 0) {
        QCOMPARE(m_window->CurrentRecord, after[drawn]);
        QCOMPARE(m_window->waveform().image(), drawingOf(after[drawn]));
    } else if (drawn == Blank) {
        // Only the picture is checked here; what CurrentRecord holds after the last line is gone
        // is left open.
        QCOMPARE(m_window->waveform().image(), blankImage());
    } else {
        QCOMPARE(m_window->CurrentRecord, recordBefore);
        QCOMPARE(m_window->waveform().image(), imageBefore);
    }
    QCOMPARE(m_dialogs->beeps, beeps);
    // The count is checked before boxes[0] is read, because a failed QCOMPARE leaves the function
    // and so keeps the index in range.
    if (box.isEmpty()) {
        QCOMPARE(m_dialogs->boxes.size(), 0);
    } else {
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_dialogs->boxes[0].text, box);
    }
}

void TestRecordList::deleteKeyWithAnyModifiers_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Single modifiers are wrapped because a cell's type must match its column's exactly, and a
    // bare enum value is not a Qt::KeyboardModifiers. Joining several with | already gives the
    // flags type.
    QTest::newRow("none") << Qt::KeyboardModifiers();
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+Alt") << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QTest::newRow("keypad Delete") << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestRecordList::deleteKeyWithAnyModifiers()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Starts from the two samples, so deleting row 1 must leave sample1 alone and selected.
    setCurrentRow(1);

    QTest::keyClick(list(), Qt::Key_Delete, modifiers);

    QCOMPARE(lines(), QList<QByteArray>{sample1});
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(m_window->waveform().image(), drawingOf(sample1));

    // Once more with no selection: the button's message, not the list's own handling.
    list()->clearSelection();
    // No forgetDialogs() comes first, so the count of one below also proves that the first
    // deletion showed no box.
    QTest::keyClick(list(), Qt::Key_Delete, modifiers);
    QCOMPARE(lines(), QList<QByteArray>{sample1});
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].text, QStringLiteral("First select line to delete."));
}

void TestRecordList::arrowKeysDrawEachLinePassed()
{
    QVERIFY(prepare({sample1, sample2, captured}, 0));
    // The walk starts at row 0, goes down to 2 and back, so row 1 is reached from both sides.
    const struct {
        Qt::Key key;
        int row;
        QByteArray record;
    } steps[] = {
        {Qt::Key_Down, 1, sample2},
        {Qt::Key_Down, 2, captured},
        {Qt::Key_Up, 1, sample2},
        {Qt::Key_Up, 0, sample1},
    };
    for (const auto &step : steps) {
        // Each key press is checked before the next, so a line that was passed without being drawn
        // cannot go unnoticed.
        QTest::keyClick(list(), step.key);
        QCOMPARE(selectedRow(), step.row);
        QCOMPARE(m_window->CurrentRecord, step.record);
        QCOMPARE(m_window->waveform().image(), drawingOf(step.record));
    }
    QCOMPARE(lines(), QList<QByteArray>({sample1, sample2, captured}));
}

void TestRecordList::mouseSelectionDrawsAndDeselectingDrawsNothing()
{
    // Item views take mouse events on their viewport, and visualRect() gives viewport coordinates,
    // so the click has to be sent there.
    QWidget *rows = list()->viewport();
    const QPoint second = list()->visualRect(list()->model()->index(1, 0)).center();

    QTest::mouseClick(rows, Qt::LeftButton, {}, second);
    QCOMPARE(selectedRow(), 1);
    QCOMPARE(m_window->CurrentRecord, sample2);
    QCOMPARE(m_window->waveform().image(), drawingOf(sample2));

    // A Ctrl click on the selected line deselects it. The record and picture last shown stay as
    // they were, and no message appears.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, second);
    QCOMPARE(selectedRow(), -1);
    QCOMPARE(m_window->CurrentRecord, sample2);
    QCOMPARE(m_window->waveform().image(), drawingOf(sample2));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// Selecting a line in code (framing, delete) must not also run the user's selection
// handler: only the line finally selected is drawn, and a record that cannot be drawn
// shows its error once.
void TestRecordList::redrawFailureReportedOncePerChange()
{
    // The "x" stands where a number is needed, so the record is framed and listed but cannot be
    // converted for drawing.
    const QByteArray broken = " 32868 x 32767 ";
    const QString error = PulseRecord::conversionError("x") + u'.';

    // A capture succeeds once the line is in the list, even if drawing it fails. It lands in row
    // 2, below the samples.
    QVERIFY(capture(broken));
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Kesmora"));
    QCOMPARE(m_dialogs->boxes[0].text, error);
    // The new line takes the selection, and the count stays at 1 because the broken line is not
    // drawn again.
    QVERIFY(capture(captured));
    QCOMPARE(m_dialogs->boxes.size(), 1);

    // Deleting the line below the broken one selects and draws it: one report.
    forgetDialogs();
    // The capture left row 3 selected, so deleting it moves the selection to the broken line in
    // row 2.
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lines(), QList<QByteArray>({sample1, sample2, broken}));
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(m_window->CurrentRecord, broken);
    QCOMPARE(m_window->waveform().image(), drawingOf(broken));
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes[0].text, error);

    // Deleting the line above it selects the line above that: the broken line, never
    // selected, must not be drawn or reported on the way.
    setCurrentRow(1);
    // Rows are now sample1, sample2, broken. Deleting row 1 moves the broken line up into that
    // row, so a selection that rested there even briefly would add a box.
    forgetDialogs();
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(lines(), QList<QByteArray>({sample1, broken}));
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(m_window->waveform().image(), drawingOf(sample1));
    QCOMPARE(m_dialogs->boxes.size(), 0);
}

// A record half received when the list is edited is completed and appended afterwards.
void TestRecordList::commandsLeaveFramingAlone()
{
    QVERIFY(capture(captured));
    // What comes before the "s" is dropped and what follows is kept, so " 32868 5" is waiting, cut
    // off in the middle of a number.
    QVERIFY(m_receiver->write("\r\n12 s 32868 5"));
    // Received bytes are handled by the event loop, so the check is repeated while events run.
    QTRY_COMPARE(m_window->framing().ReceivedText().toByteArray(), QByteArray(" 32868 5"));
    QVERIFY(m_window->framing().StartFound());

    // The first deletion removes sample1 and leaves row 0 selected; the key then removes sample2,
    // so only the captured line remains.
    setCurrentRow(0);
    control<QPushButton>("ButtonDeleteLine")->click();
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(lines(), QList<QByteArray>{captured});
    control<QPushButton>("ButtonClearListBox")->click();
    QVERIFY(m_window->framing().StartFound());
    QCOMPARE(m_window->framing().ReceivedText().toByteArray(), QByteArray(" 32868 5"));

    // The "0" joins the waiting "5" to make 50, and the "e" ends the record. The list was cleared,
    // so the record becomes row 0.
    QVERIFY(m_receiver->write("0 32767 e"));
    QTRY_COMPARE(lines(), QList<QByteArray>{" 32868 50 32767 "});
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(m_window->waveform().image(), drawingOf(" 32868 50 32767 "));
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// Every byte but the end marker, after the last space so that the record still draws.
void TestRecordList::linesKeepTheirBytes()
{
    QByteArray record = " 32868 50 ";
    // The counter is an int because a char could not go past 0xFF to end the loop. Two values are
    // skipped, so 254 bytes are added, among them zero, line breaks and "s".
    for (int b = 0; b <= 0xFF; ++b) {
        if (b != 'e' && b != ' ')
            record.append(char(b));
    }
    QVERIFY(capture(record));
    QCOMPARE(lineText(2), QString::fromLatin1(record));
    QCOMPARE(m_window->CurrentRecord, record);
    QCOMPARE(m_window->waveform().image(), drawingOf(record));

    // Drawn again from the list's bytes after another line was shown.
    setCurrentRow(0);
    // Showing row 0 in between makes sure that the picture compared next was drawn anew and not
    // left over.
    setCurrentRow(2);
    QCOMPARE(m_window->CurrentRecord, record);
    QCOMPARE(m_window->waveform().image(), drawingOf(record));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_dialogs->saveAnswer = dir.filePath(QStringLiteral("bytes.txt"));
    control<QPushButton>("ButtonSaveSelectedLine")->click();
    // Comparing exact bytes also shows that the save translates no line endings and adds none.
    QCOMPARE(snapshot(dir.path()), (QMap<QString, QByteArray>{{QStringLiteral("bytes.txt"), record}}));

    // Deleting the line below leaves it intact too.
    QVERIFY(capture(captured));
    // The capture selected row 3, so deleting it brings the selection, and with it CurrentRecord,
    // back to the record in row 2.
    control<QPushButton>("ButtonDeleteLine")->click();
    QCOMPARE(m_window->recordAt(2), record);
    QCOMPARE(m_window->CurrentRecord, record);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// ---- saving ------------------------------------------------------------------------

void TestRecordList::save_data()
{
    QTest::addColumn<int>("row");
    // Null and empty differ here: save() creates old.txt unless the value is null.
    QTest::addColumn<QByteArray>("existing"); // old.txt before the save; null for none
    QTest::addColumn<QString>("answer");      // typed into the dialog; empty cancels
    QTest::addColumn<QString>("savedAs");     // empty when nothing is to be saved
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("fails");

    QTest::newRow("first sample") << 0 << QByteArray() << "first.txt"
                                  << "first.txt" << sample1 << false;
    QTest::newRow("name without suffix gets .txt") << 0 << QByteArray() << "code"
                                                   << "code.txt" << sample1 << false;
    QTest::newRow("dialog's own name") << 1 << QByteArray() << "Knopka"
                                       << "Knopka.txt" << sample2 << false;
    // The old content is longer than the new, so a save that did not truncate the file would leave
    // a tail behind.
    QTest::newRow("over a longer file") << 1 << sample1 + sample1 << "old.txt"
                                        << "old.txt" << sample2 << false;
    QTest::newRow("cancel writes nothing") << 0 << sample2 << ""
                                           << "" << QByteArray() << false;
    // old.txt is created as a plain file, so no file can be made beneath it. The save must fail
    // and leave old.txt as it was.
    QTest::newRow("parent is a regular file") << 0 << sample2 << "old.txt/Knopka.txt"
                                              << "" << QByteArray() << true;
}

void TestRecordList::save()
{
    QFETCH(int, row);
    QFETCH(QByteArray, existing);
    QFETCH(QString, answer);
    QFETCH(QString, savedAs);
    QFETCH(QByteArray, contents);
    QFETCH(bool, fails);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!existing.isNull())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("old.txt")), existing));
    // The expectation is the folder as it stands plus the saved file. Inserting an existing name
    // replaces its contents, as the overwrite case needs; a cancelled or failed save inserts
    // nothing.
    QMap<QString, QByteArray> expected = snapshot(dir.path());
    if (!savedAs.isEmpty())
        expected.insert(savedAs, contents);
    setCurrentRow(row);
    forgetDialogs();
    // An empty answer must stay empty to cancel, since filePath() would turn it into the path of
    // the folder itself.
    m_dialogs->saveAnswer = answer.isEmpty() ? QString() : dir.filePath(answer);

    control<QPushButton>("ButtonSaveSelectedLine")->click();

    // The dialog is shown once in every case, including those that are cancelled or fail.
    QCOMPARE(m_dialogs->saveDialogsShown, 1);
    QCOMPARE(snapshot(dir.path()), expected);
    QCOMPARE(m_dialogs->beeps, 0);
    if (fails) {
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Error"));
        // Only the path is looked for in the message, in the platform's own separators, which are
        // backslashes on Windows.
        QVERIFY2(m_dialogs->boxes[0].text.contains(QDir::toNativeSeparators(dir.filePath(answer))),
                 qPrintable(m_dialogs->boxes[0].text));
    } else {
        QVERIFY(m_dialogs->boxes.isEmpty());
    }
    // Saving leaves the list and its selection as they were.
    QCOMPARE(lines(), QList<QByteArray>({sample1, sample2}));
    QCOMPARE(selectedRow(), row);
}

void TestRecordList::saveRefused_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty list beeps") << true << 1 << QString();
    QTest::newRow("no selection asks for one") << false << 0 << "First select line to save.";
}

void TestRecordList::saveRefused()
{
    QFETCH(bool, empty);
    QFETCH(int, beeps);
    QFETCH(QString, box);

    if (empty)
        control<QPushButton>("ButtonClearListBox")->click();
    else
        list()->clearSelection();
    // Runs after the list is emptied or deselected, so that only the save click is counted.
    forgetDialogs();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A usable answer is set on purpose: if the dialog were shown after all, never.txt would turn
    // up in the snapshot.
    m_dialogs->saveAnswer = dir.filePath(QStringLiteral("never.txt"));

    control<QPushButton>("ButtonSaveSelectedLine")->click();

    QCOMPARE(m_dialogs->saveDialogsShown, 0);
    QCOMPARE(snapshot(dir.path()), (QMap<QString, QByteArray>()));
    QCOMPARE(m_dialogs->beeps, beeps);
    QCOMPARE(m_dialogs->boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(m_dialogs->boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs->boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(m_dialogs->boxes[0].text, box);
    }
}

// Splits a Qt name filter "Label (patterns)" into its label and patterns.
static QStringList labelAndPatterns(const QString &filter)
{
    // The pattern is anchored at the end, so the last brackets are split off and earlier ones stay
    // in the label: "Text files (.txt) (*.txt)" gives "Text files (.txt)" and "*.txt".
    static const QRegularExpression form(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = form.match(filter);
    // A filter of another form comes back whole as a single item, so the comparison fails and
    // shows it.
    return match.hasMatch() ? QStringList{match.captured(1), match.captured(2)} : QStringList{filter};
}

void TestRecordList::saveDialogPreparedForEachShowing()
{
    // The same dialog object serves every save, which is why settings from one showing could leak
    // into the next.
    auto *dialog = control<QFileDialog>("SaveDialog1");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Save file"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(dialog->isSizeGripEnabled());
    // With this option the patterns are hidden from the user, so the labels carry their own
    // "(.txt)" and "(*)".
    QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
    const QStringList filters = dialog->nameFilters();
    QCOMPARE(filters.size(), 2);
    QCOMPARE(labelAndPatterns(filters[0]), QStringList({"Text files (.txt)", "*.txt"}));
    QCOMPARE(labelAndPatterns(filters[1]), QStringList({"All files (*)", "*"}));

    // The user's last folder, name and file type do not carry over to the next save.
    const QString programFolder = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The first round accepts a name in another folder and the second cancels. Both need a
    // selected line, which the opened window already has; without one the dialog would not be
    // shown.
    for (const QString &answer : {dir.filePath(QStringLiteral("code.txt")), QString()}) {
        m_dialogs->saveAnswer = answer;
        control<QPushButton>("ButtonSaveSelectedLine")->click();
        QCOMPARE(m_dialogs->shownDirectory, programFolder);
        // The name "Knopka", read back with the default suffix the dialog adds.
        QCOMPARE(m_dialogs->shownFileName, QDir(programFolder).filePath(QStringLiteral("Knopka.txt")));
        // The dialog shows, and reports, the file type without its patterns.
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Text files (.txt)"));
        // Picks the other file type, so the check in the second round passes only if the type was
        // reset.
        dialog->selectNameFilter(filters[1]);
    }
    QCOMPARE(m_dialogs->saveDialogsShown, 2);
    QVERIFY(m_dialogs->boxes.isEmpty());
}

// ---- focus -----------------------------------------------------------------------

void TestRecordList::focusReturnsToList_data()
{
    QTest::addColumn<QList<QByteArray>>("before");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");

    using Lines = QList<QByteArray>;
    const Lines samples{sample1, sample2};
    const QString del = QStringLiteral("ButtonDeleteLine");
    const QString clear = QStringLiteral("ButtonClearListBox");
    const QString save = QStringLiteral("ButtonSaveSelectedLine");
    QTest::newRow("delete") << samples << 1 << del << QString();
    QTest::newRow("clear") << samples << 0 << clear << QString();
    QTest::newRow("clear an empty list") << Lines() << -1 << clear << QString();
    QTest::newRow("save") << samples << 0 << save << "code.txt";
    QTest::newRow("save cancelled") << samples << 0 << save << QString();
    // The temporary folder is new and holds no code.txt, so the path leads through a folder that
    // does not exist and the save fails.
    QTest::newRow("save failing") << samples << 0 << save << "code.txt/Knopka.txt";
    // The last two rows are refused before the dialog is shown, so their answer goes unused; the
    // focus must return all the same.
    QTest::newRow("save with no selection") << samples << -1 << save << "code.txt";
    QTest::newRow("save on an empty list") << Lines() << -1 << save << "code.txt";
}

void TestRecordList::focusReturnsToList()
{
    QFETCH(QList<QByteArray>, before);
    QFETCH(int, selected);
    QFETCH(QString, button);
    QFETCH(QString, answer);

    QVERIFY(prepare(before, selected));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_dialogs->saveAnswer = answer.isEmpty() ? QString() : dir.filePath(answer);
    // Qt reports a focus widget only while one of the program's windows is active, so the checks
    // below have to wait for that.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    // Pressing the button takes the focus; the command, run on release, gives it back.
    auto *pushButton = control<QPushButton>(qPrintable(button));
    QTest::mousePress(pushButton, Qt::LeftButton);
    // Press and release are sent separately to prove that the focus really left the list;
    // otherwise the last check could pass without anything being given back.
    QCOMPARE(QApplication::focusWidget(), pushButton);
    QTest::mouseRelease(pushButton, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), list());
}

int main(int argc, char *argv[])
{
    // Widgets can be created only once a QApplication exists, so it comes before the test object.
    QApplication app(argc, argv);
    // redrawFailureReportedOncePerChange() expects this same text as the caption of the conversion
    // error box, so the two must be changed together.
    QApplication::setApplicationName(QStringLiteral("Kesmora"));
    TestRecordList test;
    // The result is the number of failed tests, so the process exits with 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_record_list.moc"
