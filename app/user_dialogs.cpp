/*
 * Runs modal boxes, each blocking its caller until the user closes it, and turns a cancel into a
 * result the caller can test: an empty string or list, false, nullopt or -1. File, export and
 * feature dialogs come prepared by the caller; the message, text and item boxes are made here over
 * m_parent.
 */
#include "app/user_dialogs.h"

#include "app/export_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

void ScreenDialogs::message(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, m_parent);
    // The texts hold record bytes, device paths and file names: left to guess, Qt would
    // render "<b>12</b>" in bold and "&amp;" as "&".
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ScreenDialogs::beep()
{
    QApplication::beep();
}

QString ScreenDialogs::chooseSaveFile(QFileDialog &dialog)
{
    // constFirst needs a non-empty list, so accepting with no file selected counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QStringList ScreenDialogs::chooseOpenFiles(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

bool ScreenDialogs::confirmExport(ExportDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

bool ScreenDialogs::confirmDialog(QDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> ScreenDialogs::editText(const QString &caption, const QString &label,
                                               const QString &text)
{
    bool ok = false;
    const QString edited = QInputDialog::getText(m_parent, caption, label, QLineEdit::Normal, text, &ok);
    // An accepted empty text is still a value, unlike a cancel.
    return ok ? std::optional<QString>(edited) : std::nullopt;
}

int ScreenDialogs::chooseItem(const QString &caption, const QString &label, const QStringList &items)
{
    bool ok = false;
    // The list is not editable, so the chosen text is one of items; among equal texts indexOf
    // gives the first.
    const QString chosen = QInputDialog::getItem(m_parent, caption, label, items, 0, false, &ok);
    return ok ? int(items.indexOf(chosen)) : -1;
}
