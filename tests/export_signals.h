#pragma once

#include "formats/ir_formats.h"

#include <QString>

#include <utility>
#include <vector>

// A signal to export: its name, its durations from a mark and its carrier.
inline IrFormats::ExportSignal signalOf(const QString &name, std::vector<double> us, int carrierHz = 38000)
{
    IrFormats::ExportSignal signal;
    signal.name = name;
    signal.us = std::move(us);
    signal.carrierHz = carrierHz;
    return signal;
}
