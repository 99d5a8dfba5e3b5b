/*
 * Builds the lines of a learning session's summary: the count of learned buttons comes first, then
 * one line for each of the other lists that is not empty.
 */
#include "learn/learning_summary.h"

namespace Learning {

QStringList Summary::lines() const
{
    const QString comma = QStringLiteral(", ");
    QStringList lines;
    // The remote's and buttons' names are appended after the counts are filled in, so a "%1"
    // inside a name stays as typed.
    QString learnedLine = QStringLiteral("Learned %1 of %2 buttons").arg(learned.size()).arg(buttonCount);
    if (!remoteName.isEmpty())
        learnedLine += QStringLiteral(" of %1").arg(remoteName);
    if (!learned.isEmpty())
        learnedLine += QStringLiteral(": ") + learned.join(comma);
    lines << learnedLine;
    if (!skipped.isEmpty())
        lines << QStringLiteral("Skipped: ") + skipped.join(comma);
    if (!duplicates.isEmpty())
        lines << QStringLiteral("Same code as another button: ") + duplicates.join(comma);
    if (!withRepeats.isEmpty())
        lines << QStringLiteral("Repeat frames when held: ") + withRepeats.join(comma);
    if (!protocols.isEmpty())
        lines << QStringLiteral("Protocols: ") + protocols.join(comma);
    return lines;
}

} // namespace Learning
