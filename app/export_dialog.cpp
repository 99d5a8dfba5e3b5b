/*
 * Lets the user choose export options and converts the records afresh on each change, so the
 * warnings and the file text match the choices on screen. The edit signals lead to refresh(),
 * which reads the widgets, stores the conversion in m_result and resizes the warnings box. Nothing
 * is written to disk here: FileCommands takes result() once the dialog is confirmed.
 */
#include "app/export_dialog.h"

#include "app/key_choice_table.h"
#include "formats/record_files.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

using namespace IrFormats;

ExportDialog::ExportDialog(QList<QByteArray> records, double unitUs, QList<int> measuredCarriersHz,
                           QWidget *parent, QStringList names)
    : QDialog(parent)
    , m_records(std::move(records))
    , m_measuredCarriersHz(std::move(measuredCarriersHz))
    , m_names(std::move(names))
    , m_unitUs(unitUs)
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(QStringLiteral("Export"));
    auto *form = new QFormLayout(this);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("ExportFormat"));
    m_format->setAccessibleName(QStringLiteral("Format"));
    // The enum value is stored as item data, and format() and setFormat() go by it, so the order
    // of the list is free to change.
    for (Format format : allFormats())
        m_format->addItem(formatTitle(format), int(format));
    m_format->setCurrentIndex(m_format->findData(int(Format::Pronto)));
    form->addRow(QStringLiteral("&Format:"), m_format);

    m_baseName = new QLineEdit(QStringLiteral("Signal"), this);
    m_baseName->setObjectName(QStringLiteral("ExportBaseName"));
    m_baseName->setAccessibleName(QStringLiteral("Base name of the signals"));
    form->addRow(QStringLiteral("&Names (numbered):"), m_baseName);

    m_carrier = new QSpinBox(this);
    m_carrier->setObjectName(QStringLiteral("ExportCarrier"));
    m_carrier->setAccessibleName(QStringLiteral("Carrier in hertz"));
    // Qt shows the special text at the minimum value, so the range has to start at 0 for that text
    // to stand for 0.
    m_carrier->setRange(0, 1000000);
    m_carrier->setSingleStep(1000);
    m_carrier->setSuffix(QStringLiteral(" Hz"));
    // 0 takes the decoded protocol's carrier, else 38 kHz.
    m_carrier->setSpecialValueText(QStringLiteral("from the protocol"));
    form->addRow(QStringLiteral("Ca&rrier:"), m_carrier);

    m_gap = new QDoubleSpinBox(this);
    m_gap->setObjectName(QStringLiteral("ExportGap"));
    m_gap->setAccessibleName(QStringLiteral("Trailing gap in milliseconds when no protocol is decoded"));
    m_gap->setRange(1, 10000);
    m_gap->setDecimals(1);
    m_gap->setValue(100);
    m_gap->setSuffix(QStringLiteral(" ms"));
    form->addRow(QStringLiteral("Trailing &gap:"), m_gap);

    m_keys = new KeyChoiceTable(this);
    form->addRow(QStringLiteral("&Keys:"), m_keys);

    m_warnings = new QPlainTextEdit(this);
    m_warnings->setObjectName(QStringLiteral("ExportWarnings"));
    m_warnings->setAccessibleName(QStringLiteral("Warnings"));
    m_warnings->setReadOnly(true);
    m_warnings->setTabChangesFocus(true);
    form->addRow(QStringLiteral("W&arnings:"), m_warnings);
    // The dialog is as tall as what it shows: a tall, mostly empty warnings box would
    // read as part of the format list opened above it.
    form->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Write..."));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected after the initial values are set, so refresh() does not run on a half-built
    // dialog; the direct call at the end makes the first result.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
    connect(m_baseName, &QLineEdit::textChanged, this, &ExportDialog::refresh);
    connect(m_carrier, &QSpinBox::valueChanged, this, &ExportDialog::refresh);
    connect(m_gap, &QDoubleSpinBox::valueChanged, this, &ExportDialog::refresh);
    connect(m_keys, &KeyChoiceTable::keysChanged, this, &ExportDialog::refresh);
    refresh();
}

Format ExportDialog::format() const
{
    return Format(m_format->currentData().toInt());
}

void ExportDialog::setFormat(Format format)
{
    // findData() gives -1 for a format that is not listed, which leaves the chooser without a
    // choice; format() would then read an invalid value as 0.
    m_format->setCurrentIndex(m_format->findData(int(format)));
}

QString ExportDialog::baseName() const
{
    return m_baseName->text();
}

ConversionSettings ExportDialog::settings() const
{
    ConversionSettings settings;
    settings.unitUs = m_unitUs;
    settings.carrierHz = m_carrier->value();
    // Milliseconds in the box, microseconds in the settings: 100.0 ms becomes 100000.
    settings.defaultGapUs = m_gap->value() * 1000;
    return settings;
}

QStringList ExportDialog::exportedNames() const
{
    QStringList names;
    for (qsizetype i = 0; i < m_records.size(); ++i)
        names += exportedName(baseName(), m_names, i);
    return names;
}

void ExportDialog::refresh()
{
    // Only a keymap maps signals to keys.
    const bool keymap = format() == Format::Keymap;
    m_keys->setVisible(keymap);
    // The row's label is a separate widget and would stay behind if only the table were hidden.
    if (QWidget *label = static_cast<QFormLayout *>(layout())->labelForField(m_keys))
        label->setVisible(keymap);
    // The table must have the current names before keys() is read below, since an edit of the base
    // name can change them. Other formats get an empty key list.
    if (keymap)
        m_keys->setNames(exportedNames());
    m_result = exportRecords(format(), m_records, baseName(), settings(), m_measuredCarriersHz, m_names,
                             keymap ? m_keys->keys() : QStringList());
    m_warnings->setPlainText(m_result.warnings.isEmpty()
                                 ? QStringLiteral("None: the target accepts this file.")
                                 : m_result.warnings.join(QLatin1Char('\n')));
    fitWarnings();
}

// Two lines at least, so that a warning that wraps shows whole; scrolled past eight.
void ExportDialog::fitWarnings()
{
    // One line more than there are warnings, held between 2 and 8: none gives 2, three give 4,
    // twelve give 8. Wrapped lines are not counted.
    const int lines = std::clamp(int(m_result.warnings.size()) + 1, 2, 8);
    const QMargins margins = m_warnings->contentsMargins();
    const int documentMargins = 2 * int(std::ceil(m_warnings->document()->documentMargin()));
    m_warnings->setFixedHeight(lines * m_warnings->fontMetrics().lineSpacing() + margins.top()
                               + margins.bottom() + documentMargins);
}
