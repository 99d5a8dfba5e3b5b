#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The text in which a session's list is kept: a journal, appended to as the list changes,
// and a saved session, which is the same entries for a list's end state. Records are
// arbitrary bytes, so every entry gives the length of what it carries; an entry cut off
// by a crash is left out and everything before it kept.
//
//   kesmora-journal 1                 first line (a saved session: kesmora-session 1)
//   I ROW CARRIER OVERFLOW RLEN NLEN  a line inserted at ROW, then RLEN record bytes and
//   <record><name>                    NLEN name bytes, then a newline
//   B ...                             as I, for a line the list held when the journal began
//   N ROW NLEN / <name>               the line at ROW renamed
//   H ROW CARRIER                     the carrier measured for the line at ROW
//   R ROW COUNT                       COUNT lines removed from ROW on
//   C                                 the list cleared
//   F ROW                             the reference line for comparing (-1: none)
namespace Journal {

struct Line {
    QByteArray record;
    QByteArray name;
    int carrierHz = 0;
    bool overflow = false;
    // The list held it when the journal began (the sample lines of a new window).
    bool base = false;
};

QByteArray journalHeader();
QByteArray sessionHeader();

QByteArray insertEntry(int row, const Line &line);
QByteArray nameEntry(int row, const QByteArray &name);
QByteArray carrierEntry(int row, int carrierHz);
QByteArray removeEntry(int row, int count);
QByteArray clearEntry();
QByteArray referenceEntry(int row);

// A list as its entries leave it.
struct ListState {
    std::vector<Line> lines;
    int referenceRow = -1;
    // Whole entries read.
    int entries = 0;
    // The text ended inside an entry, which was left out.
    bool cutOff = false;
    // Entries that could not apply (a row outside the list, an unknown kind); the rest
    // were read.
    QStringList skipped;
    // The text is no journal or session of this program.
    std::optional<QString> error;
};

ListState replay(const QByteArray &text);

// The lines as a saved session: the header and an insertion for each, then the reference.
QByteArray sessionText(const std::vector<Line> &lines, int referenceRow);

} // namespace Journal
