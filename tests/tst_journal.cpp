// The session journal: the list's changes kept on disk as they happen, and read back
// after a crash, a kill or a cut-off write.

#include "journal/journal_format.h"
#include "journal/journal_store.h"
#include "journal/journal_writer.h"
#include "journal/model_journal.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>

namespace {

// The values run upward from Qt::UserRole, so none can collide with a role of Qt's own such as
// DisplayRole. The journal is handed only the model, not this enum, so recordModel must give every
// role its name.
enum Role { RecordRole = Qt::UserRole, NameRole, CarrierRole, OverflowRole };

// A list model holding records under the role names a record list uses.
std::unique_ptr<QStandardItemModel> recordModel()
{
    auto model = std::make_unique<QStandardItemModel>();
    // setItemRoleNames replaces the model's whole table of names, so display has to be listed
    // again beside the four record roles.
    model->setItemRoleNames({{Qt::DisplayRole, "display"},
                             {RecordRole, "record"},
                             {NameRole, "name"},
                             {CarrierRole, "carrierHz"},
                             {OverflowRole, "overflow"}});
    return model;
}

// The new item has no owner until appendRow or insertRow gives it to a model, so every result must
// go straight into one. The line's base flag is dropped, as no role holds it.
QStandardItem *item(const Journal::Line &line)
{
    auto *item = new QStandardItem;
    item->setData(line.record, RecordRole);
    item->setData(line.name, NameRole);
    item->setData(line.carrierHz, CarrierRole);
    item->setData(line.overflow, OverflowRole);
    return item;
}

// Reads rows from the given one to the end. The last member, base, is always set to false because
// the model cannot tell which lines it began with.
std::vector<Journal::Line> linesOf(const QStandardItemModel &model, int from = 0)
{
    std::vector<Journal::Line> lines;
    for (int row = from; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        lines.push_back({index.data(RecordRole).toByteArray(), index.data(NameRole).toByteArray(),
                         index.data(CarrierRole).toInt(), index.data(OverflowRole).toBool(), false});
    }
    return lines;
}

// Every byte value, newlines and the entry kinds' own letters among them.
QByteArray awkwardBytes(QRandomGenerator &random)
{
    // bounded(40) gives 0 to 39 random bytes, so the middle part may be empty.
    QByteArray bytes(int(random.bounded(40)), '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    // The fixed tail puts a newline before text shaped like an entry. A reader that split the
    // journal at newlines, instead of trusting the stated lengths, would take that data for an
    // entry. The result is 23 to 62 bytes long.
    return " 32800 " + bytes + "\nI 0 0 0 5 0\n e ";
}

// Bytes are written as hex so that a failed comparison prints legibly whatever they hold. A line
// with record "a", no name, carrier 0 and overflow set becomes 61//0/o. The base flag is not part
// of the text.
QString describe(const std::vector<Journal::Line> &lines)
{
    QStringList text;
    for (const Journal::Line &line : lines)
        text << QString::fromLatin1(line.record.toHex()) + QLatin1Char('/')
                    + QString::fromLatin1(line.name.toHex()) + QLatin1Char('/')
                    + QString::number(line.carrierHz) + (line.overflow ? "/o" : "");
    return text.join(u'\n');
}

} // namespace

// Qt Test runs the private slots one after another on the same object, so they share m_dir and
// nothing else. A new test there needs file names of its own.
class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void everyChangeOfTheListIsReplayed();
    void aCutOffEntryLeavesTheWholeOnes();
    void badEntriesAreSkippedAndNamed();
    void sessionTextGivesTheSameList();
    void aKilledProgramsRecordsAreRecovered();
    void anUnwritableFolderIsReportedOnce();
    void oldSessionsArePruned();
    void earlierSessionsAreListedNewestFirst();

private:
    // Removed with its content when the test object is destroyed. The tests that prune or list a
    // whole folder make their own, as other tests' files would change their counts.
    QTemporaryDir m_dir;
};

// Random insertions, renamings, carriers, removals and clearings of lines holding any
// bytes: the journal read back is the list as it was at the end.
void TestJournal::everyChangeOfTheListIsReplayed()
{
    // The fixed seed gives the same steps on every run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 20; ++round) {
        auto model = recordModel();
        // This row exists before the journal is attached, so no insertion signal announces it; it
        // must still turn up in the replayed list.
        model->appendRow(item({"s 1 e", {}, 0, false, true}));
        const QString path = m_dir.filePath(QStringLiteral("replay-%1.journal").arg(round));
        {
            // The writer is declared before the journal that points to it, so it is destroyed
            // after it. Both are gone before the file is read.
            Journal::JournalWriter writer(path, Journal::journalHeader());
            Journal::ModelJournal journal(model.get(), &writer);
            writer.start();
            for (int step = 0; step < 60; ++step) {
                // Counted anew at each step, because bounded(rows) needs at least one row and
                // yields 0 to rows - 1.
                const int rows = model->rowCount();
                // Values 4 to 9 fall to the default, so six steps in ten insert and the list tends
                // to grow. Clearing needs a 3 here and then one chance in four: one step in 40, or
                // about 1.5 times in a round of 60.
                switch (random.bounded(10)) {
                case 0:
                    if (rows > 0)
                        model->removeRows(int(random.bounded(rows)), 1);
                    break;
                case 1:
                    if (rows > 0)
                        model->item(int(random.bounded(rows)))->setData(awkwardBytes(random), NameRole);
                    break;
                case 2:
                    if (rows > 0)
                        model->item(int(random.bounded(rows)))
                            ->setData(int(random.bounded(60000)), CarrierRole);
                    break;
                case 3:
                    if (random.bounded(4) == 0)
                        model->clear();
                    break;
                default:
                    // bounded(rows + 1) includes rows itself, so lines are also added at the end,
                    // and an empty list can take its first one.
                    model->insertRow(
                        int(random.bounded(rows + 1)),
                        item({awkwardBytes(random), random.bounded(2) ? awkwardBytes(random) : QByteArray(),
                              int(random.bounded(60000)), random.bounded(2) == 1, false}));
                }
            }
            writer.waitUntilWritten();
        }
        const Journal::ListState state = Journal::replay(readFile(path));
        QVERIFY(!state.error && !state.cutOff && state.skipped.isEmpty());
        // clear() forgets the role names, so what is compared is read as the model holds it.
        std::vector<Journal::Line> expected = linesOf(*model);
        std::vector<Journal::Line> replayed = state.lines;
        for (Journal::Line &line : replayed)
            line.base = false;
        QCOMPARE(describe(replayed), describe(expected));
    }
}

// A crash may stop the journal anywhere in its last entry: every whole entry before it
// still counts, and the cut-off one is left out.
void TestJournal::aCutOffEntryLeavesTheWholeOnes()
{
    const Journal::Line first{" 32800 25 e", "Power", 38000, false, false};
    // Newlines inside both the record and the name let a cut fall right after a newline that does
    // not end the entry.
    const Journal::Line second{"s 32790\n 40 e", "Vol+\n", 0, true, false};
    QByteArray text = Journal::journalHeader() + Journal::insertEntry(0, first) + Journal::nameEntry(0, "On");
    const qsizetype whole = text.size();
    // Each kind would show if it were applied half read: the insertion would make two lines, the
    // removal none, and the renaming would change "On".
    for (const QByteArray &last :
         {Journal::insertEntry(1, second), Journal::removeEntry(0, 1), Journal::nameEntry(0, "Off")}) {
        const QByteArray full = text + last;
        // The cuts run from nothing of the last entry to all but its final byte. At the first one
        // the text ends exactly after a whole entry, so cutOff must be false there and true for
        // the rest.
        for (qsizetype cut = whole; cut < full.size(); ++cut) {
            const Journal::ListState state = Journal::replay(full.left(cut));
            QVERIFY2(state.lines.size() == 1 && state.lines[0].record == first.record
                         && state.lines[0].name == "On",
                     qPrintable(QStringLiteral("cut at %1 of %2").arg(cut).arg(full.size())));
            QCOMPARE(state.cutOff, cut > whole);
            // The two whole entries are the insertion of first and its renaming to "On".
            QCOMPARE(state.entries, 2);
        }
        QCOMPARE(Journal::replay(full).entries, 3);
    }
}

void TestJournal::badEntriesAreSkippedAndNamed()
{
    // The list has one row when the removal at row 5 and the renaming of row 3 come, so both are
    // out of range, and X is no known kind. The last insertion at row 1 fits only if "a" is still
    // there.
    const QByteArray text = Journal::journalHeader() + Journal::insertEntry(0, {"a", {}, 0, false, false})
                            + Journal::removeEntry(5, 1) + "X what\n" + Journal::nameEntry(3, "Mute")
                            + Journal::insertEntry(1, {"b", {}, 0, false, false});
    const Journal::ListState state = Journal::replay(text);
    QCOMPARE(int(state.lines.size()), 2);
    QCOMPARE(state.lines[1].record, QByteArray("b"));
    QCOMPARE(state.skipped.size(), 3);
    QVERIFY(state.skipped.join(u' ').contains(QStringLiteral("(X)")));
    // A wrong header is an error of the whole text, not one more skipped entry.
    QVERIFY(Journal::replay("pulse 9000\n").error);
}

void TestJournal::sessionTextGivesTheSameList()
{
    // The bytes ff and e4 are not valid UTF-8 here, so they survive only if the text is handled as
    // bytes. The other lines try an empty record and newlines in both parts.
    const std::vector<Journal::Line> lines{{" 32800 25 \xff e", "Lautst\xe4rke +", 36000, false, false},
                                           {"", {}, 0, true, false},
                                           {"s 1\n2 e", "\n", 0, false, false}};
    const Journal::ListState state = Journal::replay(Journal::sessionText(lines, 2));
    QCOMPARE(describe(state.lines), describe(lines));
    QCOMPARE(state.referenceRow, 2);
    QVERIFY(Journal::sessionText(lines, -1).startsWith(Journal::sessionHeader()));
}

// A child journals records one at a time and says when each is on the disk; it is killed
// after the fifth, and a new reading of its journal has every one of them.
void TestJournal::aKilledProgramsRecordsAreRecovered()
{
    const QString path = m_dir.filePath(QStringLiteral("killed.journal"));
    int acknowledged[2];
    QVERIFY(::pipe(acknowledged) == 0);
    // The child gets a copy of m_dir as well. It leaves only by _exit or by the kill, so no
    // destructor there removes the folder the parent still needs.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(acknowledged[0]);
        // A fork carries over only the calling thread, so the writer is made and started on the
        // child's side.
        auto model = recordModel();
        model->appendRow(item({"sample", {}, 0, false, false}));
        Journal::JournalWriter writer(path, Journal::journalHeader());
        Journal::ModelJournal journal(model.get(), &writer);
        writer.start();
        for (int n = 0;; ++n) {
            model->appendRow(
                item({"s " + QByteArray::number(n) + " e", "key " + QByteArray::number(n), n, false, false}));
            // The wait must come before the "+", or the parent would count a record that is not
            // yet on the disk.
            writer.waitUntilWritten();
            if (::write(acknowledged[1], "+", 1) != 1)
                ::_exit(1);
        }
    }
    ::close(acknowledged[1]);
    // The parent has closed its own writing end, so if the child dies early, read returns 0 and
    // the test fails instead of waiting forever.
    char ack;
    for (int n = 0; n < 5; ++n)
        QVERIFY(::read(acknowledged[0], &ack, 1) == 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acknowledged[0]);
    // Confirms that the kill ended the child, and not its own _exit(1).
    QVERIFY(WIFSIGNALED(status));

    const Journal::ListState state = Journal::recover(path);
    QVERIFY(!state.error);
    QVERIFY(state.lines.size() >= 5);
    for (int n = 0; n < int(state.lines.size()); ++n) {
        QCOMPARE(state.lines[size_t(n)].record, "s " + QByteArray::number(n) + " e");
        QCOMPARE(state.lines[size_t(n)].name, "key " + QByteArray::number(n));
    }
}

// The journal's folder cannot be made: the failure is reported once, and appending
// goes on without blocking.
void TestJournal::anUnwritableFolderIsReportedOnce()
{
    // A plain file in the folder's place stops even root, so this half needs no special user.
    const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
    QVERIFY(writeFile(blocker, "a file where the folder should be"));
    std::atomic<int> reports = 0;
    QString reason;
    {
        Journal::JournalWriter writer(blocker + QStringLiteral("/kesmora/x.journal"),
                                      Journal::journalHeader());
        // Connected before start so that an early failure is heard. The direct connection runs the
        // lambda in the emitting thread, without needing an event loop, which is why the count is
        // atomic.
        connect(
            &writer, &Journal::JournalWriter::failed, this,
            [&](const QString &why) {
                ++reports;
                reason = why;
            },
            Qt::DirectConnection);
        writer.start();
        // A hundred entries meet the same failure, yet the count below must be 1, and
        // waitUntilWritten must return although nothing was written.
        for (int n = 0; n < 100; ++n)
            writer.append(Journal::clearEntry());
        writer.waitUntilWritten();
    }
    QCOMPARE(reports.load(), 1);
    QVERIFY2(reason.contains(QStringLiteral("not-a-folder")), qPrintable(reason));

    // A folder this user may not write, where the test can make one (root may write any).
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // The block runs in a child process, and its count of failures comes back as text through
    // report.
    const ChildOutcome child = runInChild(
        [&](QByteArray &report) {
            std::atomic<int> failures = 0;
            Journal::JournalWriter writer(locked + QStringLiteral("/x.journal"), Journal::journalHeader());
            QObject::connect(
                &writer, &Journal::JournalWriter::failed, &writer, [&](const QString &) { ++failures; },
                Qt::DirectConnection);
            writer.start();
            writer.append(Journal::clearEntry());
            writer.waitUntilWritten();
            report = QByteArray::number(failures.load());
            return 0;
        },
        true);
    if (child.exitCode == ChildCouldNotDropRoot)
        QSKIP("could not become nobody to meet a folder it may not write");
    QCOMPARE(child.report, QByteArray("1"));
}

void TestJournal::oldSessionsArePruned()
{
    QTemporaryDir folder;
    for (int n = 0; n < 25; ++n)
        QVERIFY(writeFile(
            folder.filePath(QStringLiteral("20261201-0000%1-000-1.journal").arg(n, 2, 10, QLatin1Char('0'))),
            QByteArray(1000, 'x')));
    // This is the oldest of the 25 names, so it outlives the pruning only because it is passed as
    // the current journal.
    const QString current = folder.filePath(QStringLiteral("20261201-000000-000-1.journal"));
    // The files total 25,000 bytes, far below 50 << 20, so only the limit of 20 files acts: 25 -
    // 20 = 5 must go.
    const QStringList removed = Journal::prune(folder.path(), current, 20, 50 << 20);
    QCOMPARE(removed.size(), 5);
    QVERIFY(QFileInfo::exists(current));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("20261201-000001-000-1.journal"))));
    // Under a byte limit, older ones go until the rest fit.
    QCOMPARE(Journal::prune(folder.path(), current, 20, 5500).size(), 15);
    // At 1000 bytes a file, 5500 has room for five, so 15 of the 20 go and the current one is
    // among those left.
    QVERIFY(QFileInfo::exists(current));
}

void TestJournal::earlierSessionsAreListedNewestFirst()
{
    QTemporaryDir folder;
    const QByteArray older = Journal::journalHeader()
                             + Journal::insertEntry(0, {"sample", {}, 0, false, true})
                             + Journal::insertEntry(1, {"s 1 e", "Power", 0, false, false});
    // One of the two lines has no name: both count in lineCount, but only "Mute" appears in names.
    const QByteArray newer = Journal::journalHeader()
                             + Journal::insertEntry(0, {"s 2 e", {}, 0, false, false})
                             + Journal::insertEntry(1, {"s 3 e", "Mute", 0, false, false});
    QVERIFY(writeFile(folder.filePath(QStringLiteral("20261201-100000-000-1.journal")), older));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("20261202-100000-000-1.journal")), newer));
    const QString current = folder.filePath(QStringLiteral("20261203-100000-000-1.journal"));
    QVERIFY(writeFile(current, Journal::journalHeader()));
    const std::vector<Journal::SessionSummary> sessions = Journal::earlierSessions(folder.path(), current);
    QCOMPARE(int(sessions.size()), 2);
    QCOMPARE(sessions[0].lineCount, 2);
    QCOMPARE(sessions[0].names, QStringList{QStringLiteral("Mute")});
    // The files are written moments apart, so the start can only come from the name, whose 100000
    // reads as 10:00:00 UTC.
    QCOMPARE(sessions[0].started, QDateTime(QDate(2026, 12, 2), QTime(10, 0), Qt::UTC));
    // The lines the list began with are not the session's own.
    QCOMPARE(sessions[1].lineCount, 1);
    QCOMPARE(sessions[1].names, QStringList{QStringLiteral("Power")});
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
