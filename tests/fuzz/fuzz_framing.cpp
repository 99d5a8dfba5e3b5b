// Any byte stream, cut into pieces the input itself chooses, framed by RecordFraming and
// by a plain byte-by-byte framer; both must give the same records and the same leftover.
//
// Input: byte 0 gives n (its low four bits), the next n bytes the schedule, the rest is
// the stream. Piece i takes schedule byte i mod n: bits 0-5 give its length - 1, bits 6-7
// what follows it: 0 step until there is no work, 1 no step, 2 one step when there is
// work, 3 one step whether or not there is work (an idle pass with nothing new). With no
// schedule the stream is one piece. After the last piece the framing steps until there
// is no work and must agree with the plain framer exactly.

#include "capture/framing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The framing rules one byte at a time. Bytes before a start marker are noise and are
// dropped as they come, as RecordFraming does while it seeks the start.
struct PlainFraming {
    std::vector<QByteArray> records;
    QByteArray text;
    bool startFound = false;

    void feed(QByteArrayView bytes)
    {
        for (const char c : bytes) {
            if (!startFound) {
                startFound = c == 's';
            } else if (c == 'e') {
                records.push_back(text);
                text.clear();
                startFound = false;
            } else {
                text.append(c);
            }
        }
    }
};

[[noreturn]] void fail(const QByteArray &what)
{
    std::fprintf(stderr, "fuzz_framing: %s\n", what.constData());
    std::abort();
}

class Harness {
public:
    void append(QByteArrayView piece)
    {
        m_framing.append(piece);
        m_plain.feed(piece);
    }

    // One framing step, as an idle pass does it; checks what the step reports against
    // the state it leaves.
    void step()
    {
        const qsizetype before = m_framing.ReceivedText().size();
        if (!m_framing.StartFound()) {
            const bool found = m_framing.SzukacPoczatek();
            if (found != m_framing.StartFound())
                fail("the seek-start step reported " + QByteArray(found ? "a" : "no")
                     + " start marker but StartFound is "
                     + QByteArray(m_framing.StartFound() ? "true" : "false"));
            if (!found && (!m_framing.ReceivedText().isEmpty() || m_framing.hasWork()))
                fail("noise before a start marker was kept");
            if (found && m_framing.ReceivedText().size() >= before)
                fail("the seek-start step found a marker but consumed nothing");
            return;
        }
        const std::optional<QByteArray> record = m_framing.SzukacKoniec();
        if (!record) {
            if (!m_framing.StartFound() || m_framing.hasWork() || m_framing.ReceivedText().size() != before)
                fail("a seek-end step without an end marker changed the state");
            return;
        }
        if (m_framing.StartFound())
            fail("StartFound is still set after a record was cut");
        if (m_framing.ReceivedText().size() != before - record->size() - 1)
            fail("a record of " + QByteArray::number(record->size()) + " bytes consumed "
                 + QByteArray::number(before - m_framing.ReceivedText().size()) + " bytes");
        // The plain framer has seen every byte appended so far, so it has this record.
        const size_t index = m_records++;
        if (index >= m_plain.records.size())
            fail("record " + QByteArray::number(qulonglong(index)) + " \"" + *record + "\" was never sent");
        if (*record != m_plain.records[index])
            fail("record " + QByteArray::number(qulonglong(index)) + " is \"" + *record + "\", expected \""
                 + m_plain.records[index] + '"');
    }

    void stepIfWork()
    {
        if (m_framing.hasWork())
            step();
    }

    // Steps until there is no work left, then both framers must agree. Every step either
    // consumes a byte or ends the work, so the bound is never reached.
    void settle(bool compareText)
    {
        const qsizetype limit = m_framing.ReceivedText().size() + 2;
        for (qsizetype steps = 0; m_framing.hasWork(); ++steps) {
            if (steps == limit)
                fail("framing does not settle");
            step();
        }
        if (m_records != m_plain.records.size())
            fail(QByteArray::number(qulonglong(m_records)) + " records framed, expected "
                 + QByteArray::number(qulonglong(m_plain.records.size())));
        if (m_framing.StartFound() != m_plain.startFound)
            fail("StartFound differs");
        const QByteArrayView text = m_framing.ReceivedText();
        if (text.size() != m_plain.text.size() || (compareText && text != m_plain.text))
            fail("ReceivedText is \"" + text.toByteArray() + "\", expected \"" + m_plain.text + '"');
    }

private:
    RecordFraming m_framing;
    PlainFraming m_plain;
    size_t m_records = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    if (input.isEmpty())
        return 0;
    const qsizetype scheduleSize = std::min<qsizetype>(input[0] & 0x0f, input.size() - 1);
    const QByteArrayView schedule = input.sliced(1, scheduleSize);
    QByteArrayView stream = input.sliced(1 + scheduleSize);

    Harness harness;
    if (schedule.isEmpty()) {
        harness.append(stream);
    } else {
        for (qsizetype i = 0; !stream.isEmpty(); ++i) {
            const auto entry = uchar(schedule[i % schedule.size()]);
            const qsizetype length = std::min<qsizetype>((entry & 0x3f) + 1, stream.size());
            harness.append(stream.first(length));
            stream = stream.sliced(length);
            switch (entry >> 6) {
            case 0:
                // Comparing the whole text after every piece would cost quadratic time.
                harness.settle(false);
                break;
            case 1:
                break;
            case 2:
                harness.stepIfWork();
                break;
            default:
                harness.step();
                break;
            }
        }
    }
    harness.settle(true);
    return 0;
}
