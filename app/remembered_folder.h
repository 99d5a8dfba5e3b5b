#pragma once

#include <QString>

// The folder the user last opened files from or exported to, kept across runs, so that
// the Open and Export dialogs start where the user's files are rather than wherever the
// program was started.
namespace RememberedFolder {

// The folder last used while it still exists, else the home folder.
QString folder();
// Remembers the folder that holds filePath.
void rememberFileIn(const QString &filePath);

} // namespace RememberedFolder
