/*
 * Turns a capture's durations into record text through PulseRecord.
 */
#include "capture/mode2_capture.h"

#include "signal/record_text.h"

QByteArray Mode2Capture::record(double unitUs) const
{
    return PulseRecord::recordFromDurations(durationsUs, unitUs, true);
}
