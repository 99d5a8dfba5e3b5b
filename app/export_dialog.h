#pragma once

#include "formats/ir_formats.h"
#include "formats/signal_conversion.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

class KeyChoiceTable;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// Chooses how records are exported: the format, the signals' base name, the carrier and
// the trailing gap. It shows the warnings the file would carry as the choices change;
// the user may still write it.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    // measuredCarriersHz: the carrier the receiver measured for each record, 0 for none;
    // names: each record's name, empty for none (such a record is named after the base).
    ExportDialog(QList<QByteArray> records, double unitUs, QList<int> measuredCarriersHz = {},
                 QWidget *parent = nullptr, QStringList names = {});

    IrFormats::Format format() const;
    void setFormat(IrFormats::Format format);
    QString baseName() const;
    IrFormats::ConversionSettings settings() const;
    // The file as it would be written now, and its warnings.
    const IrFormats::ExportResult &result() const { return m_result; }
    QStringList warnings() const { return m_result.warnings; }

    QComboBox *formatChooser() const { return m_format; }
    QLineEdit *baseNameEdit() const { return m_baseName; }
    QSpinBox *carrierEdit() const { return m_carrier; }
    QDoubleSpinBox *gapEdit() const { return m_gap; }
    // Shown for a kernel keymap only.
    KeyChoiceTable *keyTable() const { return m_keys; }

private:
    void refresh();
    QStringList exportedNames() const;
    void fitWarnings();

    QList<QByteArray> m_records;
    QList<int> m_measuredCarriersHz;
    QStringList m_names;
    double m_unitUs;
    IrFormats::ExportResult m_result;
    QComboBox *m_format = nullptr;
    QLineEdit *m_baseName = nullptr;
    QSpinBox *m_carrier = nullptr;
    QDoubleSpinBox *m_gap = nullptr;
    QPlainTextEdit *m_warnings = nullptr;
    KeyChoiceTable *m_keys = nullptr;
};
