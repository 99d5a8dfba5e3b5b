#pragma once

#include "send/signal_maker.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

// Makes a signal from a protocol's fields: every protocol of the table, each field with
// its range, checked as the user types, and how many times a held key repeats.
class NewSignalDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewSignalDialog(QWidget *parent = nullptr);

    const Sending::ProtocolChoice &protocol() const;
    // Fields as typed, every one within its range once the dialog is accepted; fields
    // left empty take their defaults.
    std::vector<std::pair<QString, qint64>> fields() const;
    int repeats() const;
    // "NEC1 D=4 F=8": the fields as given, a name for the line.
    QString codeName() const;

    QComboBox *protocolChooser() const { return m_protocol; }
    // The field's editor, by its letter; nullptr when the protocol has no such field.
    QLineEdit *fieldEdit(const QString &letter) const;
    QSpinBox *repeatEdit() const { return m_repeats; }
    QLabel *problemLabel() const { return m_problem; }

private:
    void showFields();
    void check();

    QComboBox *m_protocol;
    QFormLayout *m_fieldForm;
    QList<QLineEdit *> m_fieldEdits;
    QSpinBox *m_repeats;
    QLabel *m_problem;
    QDialogButtonBox *m_buttons;
};
