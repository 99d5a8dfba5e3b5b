#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the record list commands decide, kept apart from the list widget.
namespace RecordCommands {

// The row to select after deleting row `deleted`, given the rows left; -1 when none.
int rowAfterDelete(int deleted, int rowsLeft);

// Writes the bytes, exactly and nothing else, to path. The old file, if any, is
// replaced only once every byte has been written; on failure it stays untouched and the
// returned message names the file and the system's reason. Only where the folder allows
// no new file is an existing writable file written in place; a failure then may leave
// it cut short, and the message says so. Saving a record and exporting files both write
// through here.
std::optional<QString> saveFile(const QString &path, const QByteArray &bytes);

// Writes the record's bytes to path, as saveFile does.
inline std::optional<QString> saveRecord(const QString &path, const QByteArray &record)
{
    return saveFile(path, record);
}

} // namespace RecordCommands
