/*
 * Names, lists, reads back and thins out the journals in a folder. The UTC stamp that begins a new
 * journal's name drives the rest: listing by name gives oldest first, which earlierSessions walks
 * backwards and prune forwards, and a summary's start time is parsed from it. Nothing is
 * remembered between calls; the folder is read afresh.
 */
#include "journal/journal_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Journal {

namespace {

const QString Suffix = QStringLiteral(".journal");
// Gives 19 characters both as a pattern and as a stamp, so earlierSessions can cut the stamp out
// of a name by this string's own length.
const QString TimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Oldest first: the names begin with the time the session began.
QFileInfoList journals(const QString &folder)
{
    return QDir(folder).entryInfoList({QLatin1Char('*') + Suffix}, QDir::Files, QDir::Name);
}

} // namespace

QString defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG's base directory rules: a relative path is to be ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kesmora");
}

QString newJournalPath(const QString &folder)
{
    const QString stem = QDateTime::currentDateTimeUtc().toString(TimeFormat) + QLatin1Char('-')
                         + QString::number(QCoreApplication::applicationPid());
    QString path = folder + QLatin1Char('/') + stem + Suffix;
    // The process id tells apart programs starting in the same millisecond; the count, from -2 on,
    // tells apart journals of one process.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + stem + QLatin1Char('-') + QString::number(n) + Suffix;
    return path;
}

ListState recover(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ListState state;
        state.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return state;
    }
    ListState state = replay(file.readAll());
    const int reference = state.referenceRow;
    std::vector<Line> kept;
    for (size_t row = 0; row < state.lines.size(); ++row) {
        // Kept lines close up, so the reference becomes the number kept before it: after two base
        // lines, row 3 becomes 1. On a base line it ends as -1, because that line is dropped.
        if (int(row) == reference)
            state.referenceRow = int(kept.size());
        if (!state.lines[row].base)
            kept.push_back(std::move(state.lines[row]));
        else if (int(row) == reference)
            state.referenceRow = -1;
    }
    state.lines = std::move(kept);
    return state;
}

std::vector<SessionSummary> earlierSessions(const QString &folder, const QString &except)
{
    std::vector<SessionSummary> sessions;
    const QFileInfoList files = journals(folder);
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (it->absoluteFilePath() == QFileInfo(except).absoluteFilePath())
            continue;
        const ListState state = recover(it->absoluteFilePath());
        if (state.error)
            continue;
        SessionSummary summary;
        summary.path = it->absoluteFilePath();
        summary.started = QDateTime::fromString(it->completeBaseName().left(TimeFormat.size()), TimeFormat);
        // The stamp was parsed as local time; this relabels it as UTC without moving the clock
        // digits.
        summary.started.setTimeSpec(Qt::UTC);
        if (!summary.started.isValid())
            summary.started = it->birthTime().isValid() ? it->birthTime() : it->lastModified();
        summary.lineCount = int(state.lines.size());
        for (const Line &line : state.lines) {
            if (!line.name.isEmpty())
                summary.names << QString::fromLatin1(line.name);
        }
        sessions.push_back(summary);
    }
    return sessions;
}

QStringList prune(const QString &folder, const QString &keep, int keepCount, qint64 maxBytes)
{
    QFileInfoList files = journals(folder);
    const QString kept = QFileInfo(keep).absoluteFilePath();
    qint64 bytes = 0;
    for (const QFileInfo &file : files)
        bytes += file.size();
    QStringList removed;
    for (const QFileInfo &file : files) {
        // Both limits must hold to stop: 22 files against a keepCount of 20 lose at least two. The
        // file to keep counts toward both totals though it is passed over.
        if (int(files.size()) - int(removed.size()) <= keepCount && bytes <= maxBytes)
            break;
        if (file.absoluteFilePath() == kept)
            continue;
        // A file that cannot be removed stays in both totals, so a newer one may go instead.
        if (QFile::remove(file.absoluteFilePath())) {
            removed << file.absoluteFilePath();
            bytes -= file.size();
        }
    }
    return removed;
}

} // namespace Journal
