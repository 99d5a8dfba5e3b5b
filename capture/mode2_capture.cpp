#include "mode2_capture.h"

#include "ir_decode.h"

QByteArray Mode2Capture::record(double unitUs) const
{
    return IrDecode::recordFromDurations(durationsUs, unitUs, true);
}
