#pragma once

#include "ir_decode.h"
#include "ir_formats.h"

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
ExportSignal exportSignalFromRecord(QByteArrayView record, const QString &name,
                                    const ConversionSettings &settings);

// The train of an imported signal: timings as the file holds them, through the encoders
// for a code, or the record read at the unit. Nothing when the encoders do not know the code.
std::optional<IrDecode::PulseTrain> trainOfImported(const ImportedSignal &signal, double unitUs);

// The record text of an imported signal: a raw file's line as it stands, otherwise the
// timings in units, ending with the end-of-signal value.
std::optional<QByteArray> recordOfImported(const ImportedSignal &signal, double unitUs);

// The fields by IRP letter the encoders take for a code as Flipper Zero numbers it;
// nothing when the protocol is not one the encoders and Flipper share.
std::optional<std::vector<std::pair<QString, quint64>>> fieldsOfCode(const ParsedCode &code);

// "<what the error says>" for an imported code the encoders cannot make.
QString unknownCodeText(const ImportedSignal &signal);

} // namespace IrFormats
