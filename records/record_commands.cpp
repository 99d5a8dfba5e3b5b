#include "records/record_commands.h"

#include <QDir>
#include <QSaveFile>

#include <sys/stat.h>

namespace RecordCommands {

int rowAfterDelete(int deleted, int rowsLeft)
{
    if (rowsLeft <= 0)
        return -1;
    // The row above the deleted one, or the new first row; clamped so a stale index
    // can never select past the end.
    const int row = deleted <= 0 ? 0 : deleted - 1;
    return qMin(row, rowsLeft - 1);
}

// True when the open file is the target itself rather than a temporary file beside it.
static bool writesInPlace(const QSaveFile &file, const QString &path)
{
    struct stat opened;
    struct stat target;
    return ::fstat(file.handle(), &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &target) == 0
           && opened.st_dev == target.st_dev && opened.st_ino == target.st_ino;
}

static QString saveFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

std::optional<QString> saveFile(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a temporary file beside the target, which is renamed over it only
    // once all of them are written: a failed save never costs the user the old file.
    // A folder the user may not create files in can still hold a file the user may
    // write: that one is written in place, and a failure then says the old content is
    // gone rather than letting the user believe it kept.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return saveFailure(path, file.errorString());
    const bool inPlace = writesInPlace(file, path);
    const auto failure = [&path, inPlace](const QString &reason) {
        if (!inPlace)
            return saveFailure(path, reason);
        return saveFailure(path, reason)
               + QStringLiteral(" (the folder is not writable, so the file was written in place"
                                " and may now be incomplete)");
    };

    // Unbuffered, so every short write shows here: Qt 6.4's commit() ignores a failed flush
    // of its buffer and renames the truncated file over the target all the same.
    // A short write is retried; the retry fails with the system's reason (e.g. EFBIG).
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting(); // commit() now discards the temporary file
            file.commit();
            return failure(reason);
        }
        written += n;
    }
    if (!file.commit())
        return failure(file.errorString());
    return std::nullopt;
}

} // namespace RecordCommands
