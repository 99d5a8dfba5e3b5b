#pragma once

#include "journal/journal_format.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Where journals live: one file a session in $XDG_STATE_HOME/kesmora (by default
// ~/.local/state/kesmora), named after the time the session began so that names sort in
// time order.
namespace Journal {

QString defaultFolder();

// A name for a journal beginning now in folder; never one that exists.
QString newJournalPath(const QString &folder);

struct SessionSummary {
    QString path;
    QDateTime started;
    // Lines the list held at the session's end, not counting those it began with.
    int lineCount = 0;
    QStringList names;
};

// Every journal in folder but `except`, newest first, as a user chooses among them.
std::vector<SessionSummary> earlierSessions(const QString &folder, const QString &except = {});

// The lines of a session as they were at its end, without those the list began with.
ListState recover(const QString &path);

// Removes the oldest journals but `keep` until at most keepCount remain and together they
// take at most maxBytes. Returns the paths removed.
QStringList prune(const QString &folder, const QString &keep, int keepCount = 20, qint64 maxBytes = 50 << 20);

} // namespace Journal
