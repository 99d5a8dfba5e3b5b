/*
 * Holds a reference record's bytes and decoding, and rebuilds on each refresh what the waveform
 * and the information area show of its differences from the shown record. A new shown record, a
 * new time unit, a new or cleared reference and the re-encoding switch all end in refresh. The
 * decoding depends on the time unit, so decodeReference must run before refresh when the unit or
 * the reference changes. Overlay positions are worked out in µs and turned into x with the current
 * unit.
 */
#include "app/reference_comparison.h"

#include "app/information_area.h"
#include "app/line_tags.h"
#include "app/shown_record.h"
#include "app/time_base.h"
#include "app/waveform_overlay.h"
#include "app/waveform_view.h"
#include "compare/code_tag.h"
#include "compare/record_compare.h"
#include "readout/record_readout.h"

#include "app/record_list_model.h"

#include <QAbstractItemView>

namespace {

constexpr auto CompareSection = InformationSection::Compare;
constexpr auto ReencodedSection = InformationSection::Reencoded;

// Start of each pulse in µs from the train's first, and the end of the last.
std::vector<double> pulseStarts(const IrDecode::PulseTrain &train)
{
    // n pulses give n + 1 entries, so starts[i + 1] is the end of pulse i: 900 and 450 µs give 0,
    // 900, 1350. An empty train gives just 0.
    std::vector<double> starts{0};
    for (const IrDecode::TrainPulse &pulse : train.pulses)
        starts.push_back(starts.back() + pulse.us);
    return starts;
}

// Skips leading spaces. A train without a mark gives none, and refresh then aligns it by its
// start.
std::optional<double> firstMarkUs(const IrDecode::PulseTrain &train, const std::vector<double> &starts)
{
    for (size_t i = 0; i < train.pulses.size(); ++i)
        if (train.pulses[i].mark)
            return starts[i];
    return std::nullopt;
}

// A signal in µs alternating from a mark, starting at startUs, as a ghost.
void addMarks(WaveformOverlay::Ghost &ghost, const std::vector<double> &alternatingUs, double startUs,
              double unitUs)
{
    double at = startUs;
    for (size_t i = 0; i < alternatingUs.size(); ++i) {
        // Even entries are marks, odd ones only move the time on: 9000, 4500, 560 from 0 give
        // marks at 0 to 9000 and 13500 to 14060.
        if (i % 2 == 0)
            ghost.marks.emplace_back(RecordReadout::xAtUs(at, unitUs),
                                     RecordReadout::xAtUs(at + alternatingUs[i], unitUs));
        at += alternatingUs[i];
    }
}

} // namespace

ReferenceComparison::ReferenceComparison(QAbstractItemView &list, TimeBase &timeBase,
                                         InformationArea &information, WaveformView &view,
                                         ShownRecord &insight, LineTags &tags, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_timeBase(timeBase)
    , m_information(information)
    , m_view(view)
    , m_insight(insight)
    , m_tags(tags)
{
    connect(&m_insight, &ShownRecord::shown, this, &ReferenceComparison::refresh);
    connect(&m_timeBase, &TimeBase::unitChanged, this, [this] {
        decodeReference();
        refresh();
    });
    // The signal comes before the rows go, so the reference's row can still be held against first
    // and last, both inclusive. A model reset does not emit it, which is why the reference
    // survives the list being cleared.
    connect(m_list.model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                if (m_referenceLine.isValid() && m_referenceLine.row() >= first
                    && m_referenceLine.row() <= last)
                    clearReference();
            });
}

bool ReferenceComparison::setReferenceToSelected()
{
    const QModelIndexList selected = m_list.selectionModel()->selectedRows();
    return !selected.isEmpty() && setReferenceRow(selected.constFirst().row());
}

bool ReferenceComparison::setReferenceRow(int row)
{
    const QModelIndex line = m_list.model()->index(row, 0);
    if (!line.isValid())
        return false;
    // The comparison works on the bytes taken below; the index only tells which row holds the line
    // now.
    m_referenceLine = line;
    m_reference = m_referenceLine.data(RecordListModel::RecordBytesRole).toByteArray();
    decodeReference();
    refresh();
    emit referenceRowChanged(row);
    return true;
}

void ReferenceComparison::clearReference()
{
    m_reference.reset();
    m_referenceDecoding = {};
    // Dropped before the signal, so that its receivers already get -1 from referenceRow().
    m_referenceLine = QPersistentModelIndex();
    m_tags.setReference(std::nullopt);
    refresh();
    emit referenceRowChanged(-1);
}

void ReferenceComparison::setShowReencoded(bool show)
{
    m_showReencoded = show;
    refresh();
}

void ReferenceComparison::decodeReference()
{
    if (!m_reference)
        return;
    m_referenceDecoding = IrDecode::decodeRecord(*m_reference, m_timeBase.unitUs());
    m_tags.setReference(CodeTag::tagOf(m_referenceDecoding.frames));
}

void ReferenceComparison::refresh()
{
    const RecordReadout::Analysis *analysis = m_insight.analysis();
    auto overlay = std::make_shared<WaveformOverlay::Comparison>();
    const double unitUs = m_timeBase.unitUs();
    const auto x = [unitUs](double us) { return RecordReadout::xAtUs(us, unitUs); };

    if (m_reference && analysis) {
        const IrDecode::PulseTrain &ours = analysis->decoding.train;
        const IrDecode::PulseTrain &theirs = m_referenceDecoding.train;
        const std::vector<double> ourStarts = pulseStarts(ours);
        const std::vector<double> theirStarts = pulseStarts(theirs);
        // The reference is moved so that its first mark starts with the shown one's.
        const double offset =
            firstMarkUs(ours, ourStarts).value_or(0) - firstMarkUs(theirs, theirStarts).value_or(0);
        // With the first mark at 100 µs in the shown record and at 300 in the reference, offset is
        // -200, and the ghost's marks and both its ends move by that.
        WaveformOverlay::Ghost ghost;
        for (size_t i = 0; i < theirs.pulses.size(); ++i)
            if (theirs.pulses[i].mark)
                ghost.marks.emplace_back(x(theirStarts[i] + offset), x(theirStarts[i + 1] + offset));
        ghost.left = x(offset);
        ghost.right = x(theirStarts.back() + offset);
        overlay->reference = ghost;

        const RecordCompare::Comparison comparison =
            RecordCompare::compare(m_referenceDecoding, analysis->decoding);
        // A difference with both durations marks two stretches, one at the shown pulse and one at
        // the moved reference pulse; with a single duration it marks only that one's.
        for (const RecordCompare::PulseDifference &difference : comparison.differingPulses) {
            const auto i = size_t(difference.index);
            if (difference.otherUs)
                overlay->differingPulses.emplace_back(x(ourStarts[i]), x(ourStarts[i + 1]));
            if (difference.referenceUs)
                overlay->differingPulses.emplace_back(x(theirStarts[i] + offset),
                                                      x(theirStarts[i + 1] + offset));
        }
        // The bit numbers index the shown frame's bitSpans, so they are drawn only when the
        // layouts are the same, and a number past the spans is skipped. The spans are in the shown
        // record's own time and take no offset.
        if (const IrDecode::Frame *frame = CodeTag::codeFrame(analysis->decoding.frames);
            frame && comparison.sameLayout) {
            for (int bit : comparison.differingBits)
                if (size_t(bit) < frame->bitSpans.size())
                    overlay->differingBits.emplace_back(x(frame->bitSpans[size_t(bit)].startUs),
                                                        x(frame->bitSpans[size_t(bit)].endUs));
        }
        QStringList lines{
            QStringLiteral("Reference: %1").arg(CodeTag::tagOf(m_referenceDecoding.frames).text)};
        lines << RecordCompare::describe(comparison);
        m_information.setLines(CompareSection, lines);
    } else if (m_reference) {
        m_information.setLine(
            CompareSection,
            QStringLiteral("Reference: %1").arg(CodeTag::tagOf(m_referenceDecoding.frames).text));
    } else {
        m_information.clearSection(CompareSection);
    }

    if (m_showReencoded && analysis) {
        WaveformOverlay::Ghost ghost;
        for (const IrDecode::Frame &frame : analysis->decoding.frames) {
            // A repeat frame gets no durations and so adds no marks; if no frame adds one, the
            // text below is shown instead of a ghost.
            const std::vector<double> ideal =
                frame.repeat ? std::vector<double>() : IrDecode::encode(frame.protocol, frame.fields);
            addMarks(ghost, ideal, frame.startUs, unitUs);
        }
        if (ghost.marks.empty()) {
            m_information.setLine(ReencodedSection,
                                  QStringLiteral("Re-encoded: no frame of a protocol that can be encoded"));
        } else {
            ghost.left = ghost.marks.front().first;
            ghost.right = x(analysis->decoding.train.totalUs());
            overlay->reencoded = ghost;
            m_information.clearSection(ReencodedSection);
        }
    } else {
        m_information.clearSection(ReencodedSection);
    }

    // Differing pulses and bits are filled in only together with the reference's ghost, so these
    // two decide whether there is anything to draw; with neither, the view gets null.
    const bool any = overlay->reference || overlay->reencoded;
    m_view.setComparison(any ? std::move(overlay) : nullptr);
}
