#include "decode/table_spans.h"

#include <algorithm>

namespace IrDecode::Internal {

namespace {

// Maps times on the nominal signal, asked for in order, to the measured one: the same share
// of the duration each falls in. Time past the last measured duration (the gap after the
// frame) maps to the frame's end.
class TimeMap {
public:
    TimeMap(const std::vector<double> &sent, const std::vector<double> &measured, double startUs)
        : m_sent(sent)
        , m_measured(measured)
        , m_measuredStart(startUs)
    {
    }

    double operator()(double nominalUs)
    {
        while (m_index < m_measured.size() && nominalUs >= m_nominalStart + m_sent[m_index]) {
            m_nominalStart += m_sent[m_index];
            m_measuredStart += m_measured[m_index];
            ++m_index;
        }
        if (m_index >= m_measured.size())
            return m_measuredStart;
        const double share = m_sent[m_index] > 0 ? (nominalUs - m_nominalStart) / m_sent[m_index] : 0;
        return m_measuredStart + std::max(0.0, share) * m_measured[m_index];
    }

private:
    const std::vector<double> &m_sent;
    const std::vector<double> &m_measured;
    size_t m_index = 0;
    double m_nominalStart = 0;
    double m_measuredStart = 0;
};

// The frame's word for one of its fields ("address"), or the field's letter.
QString wordFor(const Frame &frame, const QString &field)
{
    for (size_t i = 0; i < frame.fields.size() && qsizetype(i) < frame.fieldWords.size(); ++i) {
        if (frame.fields[i].first == field)
            return frame.fieldWords[qsizetype(i)];
    }
    return field;
}

} // namespace

std::vector<double> placeTableSpans(Frame &frame, const std::vector<double> &sent,
                                    const std::vector<Irp::SentField> &fields,
                                    const std::vector<double> &measured, double startUs)
{
    // The frame's last space runs into the gap after it, which the segment keeps apart.
    if (measured.empty() || (sent.size() != measured.size() && sent.size() != measured.size() + 1))
        return {};
    TimeMap at(sent, measured, startUs);
    frame.fieldSpans.reserve(frame.fieldSpans.size() + fields.size());
    for (const Irp::SentField &field : fields)
        frame.bitSpans.reserve(frame.bitSpans.size() + field.bits.size());
    for (const Irp::SentField &field : fields) {
        if (field.bits.empty())
            continue;
        const size_t first = frame.bitSpans.size();
        for (const Irp::SentBit &bit : field.bits) {
            const double start = at(bit.startUs);
            frame.bitSpans.push_back({start, at(bit.endUs),
                                      bit.one ? QStringLiteral("1") : QStringLiteral("0"), quint64(bit.one),
                                      1});
        }
        const QString label = field.name.isEmpty() ? QStringLiteral("check") : wordFor(frame, field.name);
        frame.fieldSpans.push_back(
            {frame.bitSpans[first].startUs, frame.bitSpans.back().endUs, label, field.value, field.width});
    }
    return std::vector<double>(sent.begin(), sent.begin() + qsizetype(measured.size()));
}

} // namespace IrDecode::Internal
