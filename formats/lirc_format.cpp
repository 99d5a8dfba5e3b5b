// Reads LIRC's lircd.conf: remotes of raw codes, and remotes that describe their protocol
// and list each code as a number, made into the pulses lircd sends for it.

#include "formats/lirc_remote.h"

#include <QHash>

#include <optional>

namespace IrFormats {

namespace {

// Every keyword test goes through here, so BEGIN, Begin and begin are the same word to the reader.
bool is(QByteArrayView word, const char *keyword)
{
    return word.compare(QByteArrayView(keyword), Qt::CaseInsensitive) == 0;
}

// The words of a line up to a word that starts with '#'.
std::vector<QByteArrayView> lircWords(QByteArrayView text)
{
    // Only a word that begins with '#' ends the line: "KEY_1 0x10 # power" gives two words, while
    // "KEY#1" stays whole. A line with nothing but a comment gives no words, and read() then skips
    // it.
    std::vector<QByteArrayView> words = wordsOf(text);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].startsWith('#')) {
            words.resize(i);
            break;
        }
    }
    return words;
}

// A number as LIRC reads one (C's base 0: 0x for hex, a leading 0 for octal).
std::optional<quint64> lircNumber(QByteArrayView word)
{
    // The prefix picks the base and is cut off before the conversion: "0x1A" is 26, "010" is 8,
    // and "09" gives nothing because 9 is no octal digit. A lone "0" is too short for either
    // prefix and stays decimal zero.
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word = word.sliced(2);
    } else if (word.size() > 1 && word[0] == '0') {
        base = 8;
        word = word.sliced(1);
    }
    // 22 digits is the longest a 64-bit value gets in any of the three bases: the largest one
    // takes 22 octal digits. The prefix is already off when the length is checked.
    if (word.isEmpty() || word.size() > 22)
        return std::nullopt;
    bool ok = false;
    const quint64 value = QByteArray(word.data(), word.size()).toULongLong(&ok, base);
    // A sign or a blank refuses the word whatever the conversion made of it, so "+5" and "0x-1"
    // give no number.
    for (char c : word) {
        if (c == '+' || c == '-' || isBlank(c))
            return std::nullopt;
    }
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// Durations and counts stay below a billion, so no sum of them overflows.
std::optional<qint64> lircCount(QByteArrayView word)
{
    // The largest count taken is 999999999, which also fits an int, so callers can narrow it
    // without a check.
    const auto value = lircNumber(word);
    if (!value || *value >= 1000000000)
        return std::nullopt;
    return qint64(*value);
}

// One line of a codes section. All numbers after the name belong to one press and go to lircPress
// together, in the order written.
struct ListedCode {
    int line = 0;
    QString name;
    std::vector<quint64> codes;
};

// One remote while it is read.
struct RemoteReading {
    int line = 0;
    LircRemote remote;
    // Set by the name setting and required at "end remote".
    bool named = false;
    // Set by "begin raw_codes", so a remote counts as raw even when its flags don't say RAW_CODES.
    bool rawSection = false;
    // Numbers wait here until "end remote", because pulses can be made only once all settings are
    // known, and those may also follow the codes.
    std::vector<ListedCode> listed;
    std::vector<ImportedSignal> raw;
    std::vector<SkippedSignal> skipped;
    // A line of the remote's own settings that lircd would not take: none of its codes
    // can be made.
    std::optional<SkippedSignal> fault;
};

// Reads line by line, collecting one remote in reading, and moves it into result at "end remote".
// The result is never cleared, so a reader serves one content only.
class LircReader {
public:
    ImportResult read(QByteArrayView content);

private:
    std::optional<ImportError> remoteSetting(const std::vector<QByteArrayView> &words);
    void listedCode(int line, const std::vector<QByteArrayView> &words);
    void rawWords(int line, const std::vector<QByteArrayView> &words);
    void finishRawCode();
    void finishRemote();

    ImportResult result;
    RemoteReading reading;
    // The raw code now taking durations, or null between codes. It points at the last element of
    // reading.raw, so it must be taken anew after a push_back, which may move the elements, and
    // dropped before reading is replaced.
    ImportedSignal *rawCode = nullptr;
    // The first thing wrong with the open raw code. Its later durations are still read, but
    // finishRawCode() drops the code.
    std::optional<SkippedSignal> rawFault;
};

std::optional<ImportError> LircReader::remoteSetting(const std::vector<QByteArrayView> &words)
{
    LircRemote &r = reading.remote;
    const QByteArrayView key = words[0];
    // A missing word and an unreadable one look the same to the callers: no value.
    const auto number = [&](size_t at) { return words.size() > at ? lircCount(words[at]) : std::nullopt; };
    const auto expected = [&](const QString &what) {
        return ImportError{0, what.arg(QString::fromUtf8(key.data(), key.size()))};
    };
    if (is(key, "name")) {
        if (words.size() < 2)
            return expected(QStringLiteral("a name after %1"));
        r.name = words[1].toByteArray();
        reading.named = true;
        return std::nullopt;
    }
    if (is(key, "flags")) {
        if (words.size() < 2)
            return expected(QStringLiteral("flags after %1"));
        // Flags add up, within a line ("SPACE_ENC|CONST_LENGTH") and over several flags lines. A
        // zero from lircFlag() marks an unknown name, and that faults the whole remote.
        for (const QByteArray &name : words[1].toByteArray().split('|')) {
            const unsigned flag = lircFlag(name);
            if (!flag)
                return ImportError{0,
                                   QStringLiteral("a flag LIRC knows, not %1").arg(QString::fromUtf8(name))};
            r.flags |= flag;
        }
        return std::nullopt;
    }
    struct PairKey {
        const char *key;
        LircPair *pair;
    };
    // Each key is tied to the field it fills, so a new pair setting needs only a new row. The
    // field is written only when both durations are good.
    const PairKey pairs[] = {{"header", &r.header}, {"one", &r.one}, {"zero", &r.zero}, {"foot", &r.foot},
                             {"repeat", &r.repeat}, {"pre", &r.pre}, {"post", &r.post}};
    for (const PairKey &pair : pairs) {
        if (!is(key, pair.key))
            continue;
        const auto pulse = number(1);
        const auto space = number(2);
        if (!pulse || !space)
            return expected(QStringLiteral("two durations in µs after %1"));
        *pair.pair = {*pulse, *space};
        return std::nullopt;
    }
    struct CountKey {
        const char *key;
        qint64 *value;
    };
    // The table needs qint64 targets, but several fields are int, so these locals catch the value
    // first. A local is copied to its field only when its own key matched, so the starting values
    // here never reach the remote.
    qint64 bits = 0, preBits = 0, postBits = 0, minRepeat = 0, toggleBit = 0, frequency = -1, duty = -1;
    const CountKey counts[] = {{"bits", &bits},
                               {"pre_data_bits", &preBits},
                               {"post_data_bits", &postBits},
                               {"plead", &r.plead},
                               {"ptrail", &r.ptrail},
                               {"repeat_gap", &r.repeatGap},
                               {"min_repeat", &minRepeat},
                               {"toggle_bit", &toggleBit},
                               {"repeat_bit", &toggleBit},
                               {"frequency", &frequency},
                               {"duty_cycle", &duty}};
    for (const CountKey &count : counts) {
        if (!is(key, count.key))
            continue;
        const auto value = number(1);
        if (!value)
            return expected(QStringLiteral("a whole number after %1"));
        *count.value = *value;
        // The address tells which local was filled. Values are capped before they are narrowed:
        // "bits 5000" becomes 1000. The frequency needs no cap, as lircCount() keeps it below a
        // billion. plead, ptrail and repeat_gap were written straight to the remote.
        if (count.value == &bits)
            r.bits = int(std::min<qint64>(bits, 1000));
        else if (count.value == &preBits)
            r.preDataBits = int(std::min<qint64>(preBits, 1000));
        else if (count.value == &postBits)
            r.postDataBits = int(std::min<qint64>(postBits, 1000));
        else if (count.value == &minRepeat)
            r.minRepeat = int(std::min<qint64>(minRepeat, 100));
        else if (count.value == &toggleBit)
            r.toggleBit = int(std::min<qint64>(toggleBit, 1000));
        else if (count.value == &frequency)
            r.frequency = int(frequency);
        else if (count.value == &duty)
            r.dutyCycle = int(std::min<qint64>(duty, 100));
        return std::nullopt;
    }
    if (is(key, "gap")) {
        const auto gap = number(1);
        if (!gap)
            return expected(QStringLiteral("a whole number after %1"));
        // The second gap is optional: when it is absent or unreadable it becomes 0 and the line
        // still counts as good.
        r.gap = *gap;
        r.gap2 = number(2).value_or(0);
        return std::nullopt;
    }
    struct CodeKey {
        const char *key;
        quint64 *value;
    };
    // These are bit patterns that may use all 64 bits, so they are read with lircNumber() and not
    // held to the limit for counts.
    const CodeKey codes[] = {{"pre_data", &r.preData},
                             {"post_data", &r.postData},
                             {"toggle_bit_mask", &r.toggleBitMask},
                             {"rc6_mask", &r.rc6Mask}};
    for (const CodeKey &code : codes) {
        if (!is(key, code.key))
            continue;
        const auto value = words.size() > 1 ? lircNumber(words[1]) : std::nullopt;
        if (!value)
            return expected(QStringLiteral("a number after %1"));
        *code.value = *value;
        return std::nullopt;
    }
    // eps, aeps, toggle_mask, ignore_mask, suppress_repeat, driver and the like change
    // how lircd receives, not what it sends.
    return std::nullopt;
}

// One unreadable number drops the whole code, as a press with a part left out would be another
// code. The remote's other codes are kept.
void LircReader::listedCode(int line, const std::vector<QByteArrayView> &words)
{
    ListedCode code;
    code.line = line;
    code.name = QString::fromUtf8(words[0].data(), words[0].size());
    for (size_t i = 1; i < words.size(); ++i) {
        const auto value = lircNumber(words[i]);
        if (!value) {
            reading.skipped.push_back({line, code.name,
                                       QStringLiteral("a code as a number (0x1A2B), not %1")
                                           .arg(QString::fromUtf8(words[i].data(), words[i].size()))});
            return;
        }
        code.codes.push_back(*value);
    }
    if (code.codes.empty()) {
        reading.skipped.push_back({line, code.name, QStringLiteral("a code after the name")});
        return;
    }
    reading.listed.push_back(code);
}

void LircReader::rawWords(int line, const std::vector<QByteArrayView> &words)
{
    if (is(words[0], "name")) {
        // Raw codes have no end mark, so the next name closes the one before. This must come
        // before the push_back below: finishRawCode() may remove the last element, which has to be
        // the old code.
        finishRawCode();
        ImportedSignal signal;
        signal.line = line;
        signal.name = words.size() > 1 ? QString::fromUtf8(words[1].data(), words[1].size()) : QString();
        reading.raw.push_back(signal);
        rawCode = &reading.raw.back();
        rawFault.reset();
        if (words.size() < 2)
            rawFault = SkippedSignal{line, QString(), QStringLiteral("a name after name")};
        return;
    }
    if (!rawCode) {
        reading.skipped.push_back({line, QString(), QStringLiteral("name before the durations")});
        return;
    }
    // Only the first fault is kept, so the report names the line where the trouble began.
    for (QByteArrayView word : words) {
        const auto value = lircCount(word);
        if ((!value || *value == 0) && !rawFault)
            rawFault = SkippedSignal{line, rawCode->name, QStringLiteral("durations in µs above 0")};
        if (value)
            rawCode->us.push_back(double(*value));
    }
}

void LircReader::finishRawCode()
{
    if (!rawCode)
        return;
    // A code starts and ends with a pulse, so its count is odd: 9000 4500 560 is complete, while
    // 9000 4500 ends in a space. A name without durations has a count of 0 and is refused here
    // too.
    if (!rawFault && rawCode->us.size() % 2 == 0)
        rawFault = SkippedSignal{
            rawCode->line, rawCode->name,
            QStringLiteral("an odd number of durations for %1, starting and ending with a pulse")
                .arg(rawCode->name)};
    if (rawFault) {
        reading.skipped.push_back(*rawFault);
        // The open code is the last element, so pop_back removes just that one.
        reading.raw.pop_back();
    }
    rawCode = nullptr;
    rawFault.reset();
}

// Turns the collected remote into signals and skips, then clears it for the next. It must run
// after any raw code is closed, which read() ensures by calling finishRawCode() at "end
// raw_codes".
void LircReader::finishRemote()
{
    const LircRemote &r = reading.remote;
    const auto takeOn = [&](ImportedSignal &signal) {
        signal.carrierHz = r.frequency;
        // LIRC gives the duty cycle in percent: 33 becomes 0.33.
        signal.dutyCycle = r.dutyCycle / 100.0;
    };
    const bool raw = reading.rawSection || (r.flags & LircRawCodes);
    if (reading.fault) {
        // With a bad setting no code of this remote is imported. Each is reported at its own line
        // with the setting's fault as the reason, and other remotes in the content are unaffected.
        for (const ImportedSignal &signal : reading.raw)
            reading.skipped.push_back({signal.line, signal.name, reading.fault->reason});
        for (const ListedCode &code : reading.listed)
            reading.skipped.push_back({code.line, code.name, reading.fault->reason});
    } else {
        for (ImportedSignal &signal : reading.raw) {
            // Raw codes end on a pulse, so the gap becomes their closing space: 9000 4500 560 with
            // a gap of 40000 ends as four durations. Without a gap the signal stays ending on its
            // pulse.
            if (r.minGap() > 0)
                signal.us.push_back(double(r.minGap()));
            takeOn(signal);
            result.signalList.push_back(signal);
        }
        // Holds the numbers in the order of reading.listed, so index i means the same code in
        // both. settleRemote() gets all of them at once and works on a copy of the remote.
        std::vector<std::vector<quint64>> lines;
        for (const ListedCode &code : reading.listed)
            lines.push_back(code.codes);
        LircRemote settled = r;
        settleRemote(settled, lines);
        // The reason is found once and holds for every listed code of the remote. An empty one
        // means they can be sent.
        const QString unsendable =
            raw ? QStringLiteral("a code as a number in a raw remote, which gives it no timings")
                : unsendableReason(settled);
        for (size_t i = 0; i < reading.listed.size(); ++i) {
            const ListedCode &code = reading.listed[i];
            if (!unsendable.isEmpty()) {
                reading.skipped.push_back({code.line, code.name, unsendable});
                continue;
            }
            ImportedSignal signal;
            signal.line = code.line;
            signal.name = code.name;
            signal.us = lircPress(settled, lines[i]);
            takeOn(signal);
            // A code that comes out without any duration is reported, not added as an empty
            // signal.
            if (signal.us.empty())
                reading.skipped.push_back(
                    {code.line, code.name, QStringLiteral("timings that send at least one pulse")});
            else
                result.signalList.push_back(signal);
        }
    }
    for (const SkippedSignal &skipped : reading.skipped)
        result.skipped.push_back(skipped);
    reading = RemoteReading();
}

// Structural errors (text outside a remote, a remote without a name, a missing end) fail the whole
// content at once. Faults in settings or single codes only cause skips.
ImportResult LircReader::read(QByteArrayView content)
{
    result.format = Format::Lirc;
    enum class Place { Outside, Remote, Codes, RawCodes } place = Place::Outside;
    int lastLine = 1;
    for (const Line &line : linesOf(content)) {
        lastLine = line.number;
        const std::vector<QByteArrayView> words = lircWords(line.text);
        if (words.empty())
            continue;
        const QByteArrayView key = words.front();
        const QByteArrayView value = words.size() > 1 ? words[1] : QByteArrayView();
        const bool begins = is(key, "begin");
        const bool ends = is(key, "end");
        switch (place) {
        case Place::Outside:
            if (!begins || !is(value, "remote"))
                return failure(Format::Lirc, line.number, QStringLiteral("begin remote"));
            place = Place::Remote;
            reading.line = line.number;
            break;
        case Place::Remote:
            // Section words are tested before remoteSetting(), which accepts unknown keys silently
            // and would swallow them.
            if (begins && is(value, "raw_codes")) {
                place = Place::RawCodes;
                reading.rawSection = true;
            } else if (begins && is(value, "codes")) {
                place = Place::Codes;
            } else if (ends && is(value, "remote")) {
                if (!reading.named)
                    return failure(Format::Lirc, line.number,
                                   QStringLiteral("a name for the remote before end remote"));
                finishRemote();
                place = Place::Outside;
            } else if (const auto error = remoteSetting(words)) {
                // The first bad setting is kept and later ones are ignored. Its line number goes
                // into the text because the skips made from it carry the lines of the codes.
                if (!reading.fault)
                    reading.fault = SkippedSignal{
                        line.number, QString(),
                        QStringLiteral("line %1 of the remote: %2").arg(line.number).arg(error->expected)};
            }
            break;
        case Place::Codes:
            if (ends && is(value, "codes"))
                place = Place::Remote;
            else
                listedCode(line.number, words);
            break;
        case Place::RawCodes:
            if (ends && is(value, "raw_codes")) {
                // No further name follows the last raw code, so the section's end closes it.
                finishRawCode();
                place = Place::Remote;
            } else {
                rawWords(line.number, words);
            }
            break;
        }
    }
    if (place != Place::Outside)
        return failure(Format::Lirc, lastLine, QStringLiteral("end raw_codes and end remote"));
    // Skips become an error only when nothing at all was imported; the first skip then supplies
    // the line and the reason. With at least one signal the skips are returned beside it.
    if (result.signalList.empty()) {
        if (!result.skipped.empty())
            return failure(Format::Lirc, result.skipped.front().line, result.skipped.front().reason);
        return failure(Format::Lirc, lastLine,
                       QStringLiteral("a codes or raw_codes section with at least one code"));
    }
    return result;
}

} // namespace

ImportResult readLirc(QByteArrayView content)
{
    return LircReader().read(content);
}

} // namespace IrFormats
