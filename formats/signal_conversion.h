#pragma once

#include "decode/ir_decode.h"
#include "formats/flipper_codes.h"
#include "formats/ir_formats.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// Between the receiver's records and the formats' signals: a record decoded into what an
// export needs (carrier, trailing gap, Pronto's sequences, the code for Flipper), and an
// imported signal made into a record, through the encoders when the file names a code.
namespace IrFormats {

struct ConversionSettings {
    // Microseconds per receiver unit.
    double unitUs = IrDecode::DefaultUnitUs;
    // Overrides the carrier; 0 takes the file's or the protocol's, else 38 kHz.
    int carrierHz = 0;
    // The trailing gap of a signal that does not decode as a protocol with a period.
    double defaultGapUs = 100000;
};

// A signal decoded from a train. A train that ends with the end-of-signal value, or
// with a mark, gets the trailing gap: the protocol's frame period when it decodes, else
// the default. fileCarrierHz is the carrier a file named, 0 when none.
ExportSignal exportSignalFromTrain(const IrDecode::PulseTrain &train, const QString &name,
                                   const ConversionSettings &settings, int fileCarrierHz = 0);
// measuredCarrierHz is the carrier the receiver measured for this record, 0 when none:
// like a file's, it goes before the protocol's nominal one.
ExportSignal exportSignalFromRecord(QByteArrayView record, const QString &name,
                                    const ConversionSettings &settings, int measuredCarrierHz = 0);

// The train of an imported signal: timings as the file holds them, through the encoders
// for a code, or the record read at the unit. Nothing when the encoders do not know the code.
std::optional<IrDecode::PulseTrain> trainOfImported(const ImportedSignal &signal, double unitUs);

// The longest durations a record line holds, in receiver units.
constexpr int MaxRecordMarkUnits = 32767;
constexpr int MaxRecordSpaceUnits = 32766;

// The record text of an imported signal: a raw file's line as it stands, otherwise the
// timings in units, ending with the end-of-signal value. Nothing when the encoders
// cannot make the code or a duration is too long for a record line.
std::optional<QByteArray> recordOfImported(const ImportedSignal &signal, double unitUs);

// Why the imported signal cannot become a record line at unitUs ("10.0 s is longer than
// the 760 ms a record line can hold"); empty when it can.
QString recordLineProblem(const ImportedSignal &signal, double unitUs);

// "<what the error says>" for an imported code the encoders cannot make.
QString unknownCodeText(const ImportedSignal &signal);

} // namespace IrFormats
