#pragma once

#include "decode/ir_decode.h"

#include <QByteArray>
#include <QObject>
#include <QPersistentModelIndex>

#include <optional>

class InformationArea;
class LineTags;
class QAbstractItemView;
class ShownRecord;
class TimeBase;
class WaveformView;

// Compares the shown record with a pinned reference: what differs goes to the
// information area, the reference's ghost and the differing durations and bits to the
// waveform's overlay, and the reference's code to the line tags. The reference is its
// record's bytes, so it outlives the lines around it and the list being cleared; only
// deleting its own line unpins it. Can also lay the shown record's re-encoded ideal signal
// over it.
class ReferenceComparison : public QObject {
    Q_OBJECT
public:
    ReferenceComparison(QAbstractItemView &list, TimeBase &timeBase, InformationArea &information,
                        WaveformView &view, ShownRecord &insight, LineTags &tags, QObject *parent = nullptr);

    // Pins the selected line's record; false when no line is selected.
    bool setReferenceToSelected();
    // The line at row becomes the reference; false when there is none.
    bool setReferenceRow(int row);
    // The reference's row while the list holds its line, else -1.
    int referenceRow() const { return m_referenceLine.isValid() ? m_referenceLine.row() : -1; }
    void clearReference();
    bool hasReference() const { return m_reference.has_value(); }

    void setShowReencoded(bool show);

signals:
    // The reference became the line at row, or (-1) no line of the list.
    void referenceRowChanged(int row);

private:
    void decodeReference();
    void refresh();

    QAbstractItemView &m_list;
    TimeBase &m_timeBase;
    InformationArea &m_information;
    WaveformView &m_view;
    ShownRecord &m_insight;
    LineTags &m_tags;
    std::optional<QByteArray> m_reference;
    IrDecode::Decoding m_referenceDecoding;
    // The reference's own line, while the list still has it.
    QPersistentModelIndex m_referenceLine;
    bool m_showReencoded = false;
};
