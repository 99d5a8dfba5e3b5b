/*
 * Builds a form from the protocol table and turns what is typed there back into numbers and a line
 * name. Picking a protocol rebuilds the field editors, and each edit runs a check that enables or
 * disables OK. The editors hold only text, which valueOf parses afresh for the check and for each
 * read. An editor's object name carries its field's letter, tying it to the table entry.
 */
#include "app/new_signal_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Decimal, or hex with 0x, as the command line takes it.
std::optional<qint64> valueOf(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // "0x1F" gives 31 and "010" gives 10, since a leading zero does not mean octal. Empty text, or
    // a number too large for qint64, leaves ok false.
    const qint64 value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? trimmed.mid(2).toLongLong(&ok, 16)
                             : trimmed.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

NewSignalDialog::NewSignalDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New signal from a protocol"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_protocol = new QComboBox(this);
    m_protocol->setAccessibleName(QStringLiteral("Protocol"));
    for (const Sending::ProtocolChoice &choice : Sending::signalProtocols())
        m_protocol->addItem(choice.shownName());
    top->addRow(QStringLiteral("&Protocol:"), m_protocol);
    layout->addLayout(top);
    m_fieldForm = new QFormLayout;
    layout->addLayout(m_fieldForm);
    auto *bottom = new QFormLayout;
    m_repeats = new QSpinBox(this);
    m_repeats->setRange(0, 100);
    m_repeats->setAccessibleName(QStringLiteral("Repeats while held"));
    bottom->addRow(QStringLiteral("&Repeats while held:"), m_repeats);
    layout->addLayout(bottom);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    layout->addWidget(m_problem);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Add line"));
    layout->addWidget(m_buttons);
    // accept() is connected directly, so it is the OK button, disabled by check(), that holds back
    // bad input.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_protocol, &QComboBox::currentIndexChanged, this, &NewSignalDialog::showFields);
    // The first protocol became current while the chooser was being filled, before the connection
    // above, so its fields are built by this call. It must come last, as check() writes to the
    // problem label and the buttons.
    showFields();
}

const Sending::ProtocolChoice &NewSignalDialog::protocol() const
{
    // Chooser rows follow the table's order, so the row is the table index. No selection gives -1,
    // raised here to 0.
    return Sending::signalProtocols().at(size_t(std::max(m_protocol->currentIndex(), 0)));
}

QLineEdit *NewSignalDialog::fieldEdit(const QString &letter) const
{
    for (QLineEdit *edit : m_fieldEdits)
        if (edit->objectName() == letter)
            return edit;
    return nullptr;
}

std::vector<std::pair<QString, qint64>> NewSignalDialog::fields() const
{
    std::vector<std::pair<QString, qint64>> given;
    // An editor whose text is empty or not a number is left out; ranges are not looked at here.
    for (QLineEdit *edit : m_fieldEdits)
        if (const auto value = valueOf(edit->text()))
            given.emplace_back(edit->objectName(), *value);
    return given;
}

int NewSignalDialog::repeats() const
{
    return m_repeats->value();
}

QString NewSignalDialog::codeName() const
{
    QStringList words{protocol().flipperName.isEmpty() ? protocol().name : protocol().flipperName};
    // Values come out in decimal however they were typed: 0x1F is written as 31.
    for (const auto &[letter, value] : fields())
        words << QStringLiteral("%1=%2").arg(letter).arg(value);
    return words.join(QLatin1Char(' '));
}

void NewSignalDialog::showFields()
{
    // removeRow deletes the row's editor too, so the pointers in m_fieldEdits are stale until the
    // list is cleared.
    while (m_fieldForm->rowCount() > 0)
        m_fieldForm->removeRow(0);
    m_fieldEdits.clear();
    for (const Sending::FieldChoice &field : protocol().fields) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(field.letter);
        const QString range = QStringLiteral("%1..%2").arg(field.minimum).arg(field.maximum);
        edit->setPlaceholderText(field.hasDefault ? range + QStringLiteral(", or empty") : range);
        edit->setAccessibleName(QStringLiteral("%1 (%2), %3").arg(field.word, field.letter, range));
        connect(edit, &QLineEdit::textChanged, this, &NewSignalDialog::check);
        m_fieldForm->addRow(QStringLiteral("%1 (%2):").arg(field.word, field.letter), edit);
        m_fieldEdits << edit;
    }
    // check() expects an editor for every field of the protocol, so it runs once the loop is done.
    check();
}

// The first field that is not a number or lies outside its range, or a missing one,
// is named; the dialog cannot be accepted until none is.
void NewSignalDialog::check()
{
    QString problem;
    for (const Sending::FieldChoice &field : protocol().fields) {
        const QString text = fieldEdit(field.letter)->text().trimmed();
        const auto value = valueOf(text);
        // An empty field with a default passes all three tests. With a range of 0..255, 0x100
        // parses to 256 and is caught by the last one.
        if (text.isEmpty() && !field.hasDefault)
            problem =
                QStringLiteral("%1 is needed: %2..%3").arg(field.word).arg(field.minimum).arg(field.maximum);
        else if (!text.isEmpty() && !value)
            problem = QStringLiteral("%1 is a number, decimal or 0x hex").arg(field.word);
        else if (value && (*value < field.minimum || *value > field.maximum))
            problem = QStringLiteral("%1 is %2..%3").arg(field.word).arg(field.minimum).arg(field.maximum);
        if (!problem.isEmpty())
            break;
    }
    m_problem->setText(problem);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
