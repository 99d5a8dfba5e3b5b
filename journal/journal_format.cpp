/*
 * Writes a list's edits as text entries and plays such text back into the list. The entry
 * functions each return one edit as bytes, a header line of space-separated words led by a kind
 * letter, with payload lengths stated in it where names or records follow. replay walks those
 * entries through Reader and applies them in order to one ListState, so a row number means the row
 * at that moment, after the entries before it. sessionText writes a finished list with the same
 * entries under another heading, so replay reads both.
 */
#include "journal/journal_format.h"

#include <QByteArrayView>

namespace Journal {

namespace {

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The lengths come before the payload, so record and name may hold newlines or spaces themselves.
// Row 2 at 38000 Hz without overflow, with record "abcde" and name "TV", gives "I 2 38000 0 5 2",
// a newline, "abcdeTV" and a newline.
QByteArray insertion(char kind, int row, const Line &line)
{
    // The parentheses join the space to a QByteArray first; kind + ' ' alone would add two chars
    // as integers.
    return kind + (' ' + number(row)) + ' ' + number(line.carrierHz) + ' ' + (line.overflow ? "1" : "0") + ' '
           + number(line.record.size()) + ' ' + number(line.name.size()) + '\n' + line.record + line.name
           + '\n';
}

// Reads entries one at a time from the text, each a header line of numbers and, for some,
// a payload of known length closed by a newline.
class Reader {
public:
    explicit Reader(const QByteArray &text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }

    // The next header line's words; nothing when the text ends before its newline.
    std::optional<QList<QByteArray>> headerLine()
    {
        const qsizetype end = m_text.indexOf('\n', m_at);
        if (end < 0)
            return std::nullopt;
        const QByteArray line = m_text.mid(m_at, end - m_at);
        m_at = end + 1;
        return line.split(' ');
    }

    // length bytes and the newline after them; nothing when the text ends first.
    std::optional<QByteArray> payload(qint64 length)
    {
        // The extra byte is the closing newline, so a payload that ends exactly at the end of the
        // text counts as incomplete. On failure the position stays where it was.
        if (length < 0 || m_text.size() - m_at < length + 1)
            return std::nullopt;
        const QByteArray bytes = m_text.mid(m_at, length);
        if (m_text.at(m_at + length) != '\n')
            return std::nullopt;
        m_at += length + 1;
        return bytes;
    }

    qsizetype position() const { return m_at; }

private:
    // Held by reference, so the text must outlive the reader.
    const QByteArray &m_text;
    qsizetype m_at = 0;
};

// Nothing for a missing word as well as for one that is not a whole number, so callers test both
// cases at once.
std::optional<qint64> numberAt(const QList<QByteArray> &words, int index)
{
    if (index >= words.size())
        return std::nullopt;
    bool ok = false;
    const qint64 value = words[index].toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QByteArray journalHeader()
{
    return "kesmora-journal 1\n";
}

QByteArray sessionHeader()
{
    return "kesmora-session 1\n";
}

QByteArray insertEntry(int row, const Line &line)
{
    return insertion(line.base ? 'B' : 'I', row, line);
}

QByteArray nameEntry(int row, const QByteArray &name)
{
    return "N " + number(row) + ' ' + number(name.size()) + '\n' + name + '\n';
}

QByteArray carrierEntry(int row, int carrierHz)
{
    return "H " + number(row) + ' ' + number(carrierHz) + '\n';
}

QByteArray removeEntry(int row, int count)
{
    return "R " + number(row) + ' ' + number(count) + '\n';
}

QByteArray clearEntry()
{
    return "C\n";
}

QByteArray referenceEntry(int row)
{
    return "F " + number(row) + '\n';
}

ListState replay(const QByteArray &text)
{
    ListState state;
    if (!text.startsWith(journalHeader()) && !text.startsWith(sessionHeader())) {
        state.error = QStringLiteral("not a journal or session of this program");
        return state;
    }
    Reader reader(text);
    // Steps over the heading, which the check above has shown to be there with its newline.
    reader.headerLine();
    // An insertion may name the row just past the end, which appends; other edits need an existing
    // row.
    const auto rowFits = [&state](std::optional<qint64> row, bool insert) {
        const qint64 rows = qint64(state.lines.size());
        return row && *row >= 0 && (insert ? *row <= rows : *row < rows);
    };
    while (!reader.atEnd()) {
        const qsizetype entryStart = reader.position();
        const std::optional<QList<QByteArray>> words = reader.headerLine();
        // A last line without its newline is an entry only partly written; what was replayed
        // before it is kept.
        if (!words) {
            state.cutOff = true;
            break;
        }
        const QByteArray kind = words->value(0);
        const auto skip = [&] {
            state.skipped
                << QStringLiteral("entry at byte %1 (%2)").arg(entryStart).arg(QString::fromLatin1(kind));
        };
        if (kind == "I" || kind == "B") {
            const auto row = numberAt(*words, 1);
            const auto carrier = numberAt(*words, 2);
            const auto overflow = numberAt(*words, 3);
            const auto recordLength = numberAt(*words, 4);
            const auto nameLength = numberAt(*words, 5);
            // Without usable lengths the payload cannot be stepped over, so reading goes on at the
            // next line.
            if (!carrier || !overflow || !recordLength || !nameLength || *recordLength < 0
                || *nameLength < 0) {
                skip();
                continue;
            }
            const std::optional<QByteArray> payload = reader.payload(*recordLength + *nameLength);
            if (!payload) {
                state.cutOff = true;
                break;
            }
            ++state.entries;
            // Checked only after the payload is read, so that a skipped entry leaves the reader at
            // the next header.
            if (!rowFits(row, true)) {
                skip();
                continue;
            }
            Line line{payload->left(*recordLength), payload->mid(*recordLength), int(*carrier),
                      *overflow != 0, kind == "B"};
            state.lines.insert(state.lines.begin() + *row, std::move(line));
            // The reference follows its line: one at or below the inserted row moves down by one,
            // while -1, no reference, stays.
            if (state.referenceRow >= *row)
                ++state.referenceRow;
        } else if (kind == "N") {
            const auto row = numberAt(*words, 1);
            const auto length = numberAt(*words, 2);
            const std::optional<QByteArray> name = length ? reader.payload(*length) : std::nullopt;
            if (!name) {
                // A length that was read but not met by the payload ends the replay; a missing or
                // malformed one only skips the entry.
                state.cutOff = length.has_value();
                if (state.cutOff)
                    break;
                skip();
                continue;
            }
            ++state.entries;
            if (rowFits(row, false))
                state.lines[size_t(*row)].name = *name;
            else
                skip();
        } else if (kind == "H" || kind == "F") {
            const auto row = numberAt(*words, 1);
            const auto value = numberAt(*words, 2);
            ++state.entries;
            // Row -1 is accepted here because it clears the reference.
            if (kind == "F" && row && (*row == -1 || rowFits(row, false)))
                state.referenceRow = int(*row);
            else if (kind == "H" && value && rowFits(row, false))
                state.lines[size_t(*row)].carrierHz = int(*value);
            else
                skip();
        } else if (kind == "R") {
            const auto row = numberAt(*words, 1);
            const auto count = numberAt(*words, 2);
            ++state.entries;
            if (!rowFits(row, false) || !count || *count < 1 || *row + *count > qint64(state.lines.size())) {
                skip();
                continue;
            }
            state.lines.erase(state.lines.begin() + *row, state.lines.begin() + *row + *count);
            // With rows 2 and 3 removed, a reference at 5 becomes 3, and one at 3 is lost with its
            // line and becomes -1.
            if (state.referenceRow >= *row + *count)
                state.referenceRow -= int(*count);
            else if (state.referenceRow >= *row)
                state.referenceRow = -1;
        } else if (kind == "C") {
            ++state.entries;
            state.lines.clear();
            state.referenceRow = -1;
        } else {
            skip();
        }
    }
    return state;
}

QByteArray sessionText(const std::vector<Line> &lines, int referenceRow)
{
    QByteArray text = sessionHeader();
    for (size_t row = 0; row < lines.size(); ++row) {
        Line line = lines[row];
        // Each line is written as kind I, whatever it was in the list given; the copy keeps the
        // caller's line unchanged.
        line.base = false;
        text += insertEntry(int(row), line);
    }
    // Comes after the lines because replay takes a reference only to a row that already exists.
    if (referenceRow >= 0)
        text += referenceEntry(referenceRow);
    return text;
}

} // namespace Journal
