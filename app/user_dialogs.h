#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class ExportDialog;
class QDialog;
class QFileDialog;
class QWidget;

// Every modal box, the beep and the save dialog go through here, so tests can put a
// recorder in its place and never block on a modal loop.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal box with one OK button; the text is shown exactly as given, never as markup.
    virtual void message(QMessageBox::Icon icon, const QString &caption, const QString &text) = 0;
    virtual void beep() = 0;
    // Shows the prepared save dialog; returns the chosen file, or an empty string when
    // the user cancelled.
    virtual QString chooseSaveFile(QFileDialog &dialog) = 0;
    // Shows the prepared open dialog; returns the chosen files, none when cancelled.
    virtual QStringList chooseOpenFiles(QFileDialog &dialog) = 0;
    // Shows the export dialog; true when the user chose to write the file.
    virtual bool confirmExport(ExportDialog &dialog) = 0;
    // Lets the user pick one of items; its index, or -1 when cancelled.
    virtual int chooseItem(const QString &caption, const QString &label, const QStringList &items) = 0;
    // Lets the user edit text; nothing when cancelled.
    virtual std::optional<QString> editText(const QString &caption, const QString &label,
                                            const QString &text) = 0;
    // Shows a prepared dialog of a feature's own; true when the user accepted it.
    virtual bool confirmDialog(QDialog &dialog) = 0;
};

// The real thing, on the screen.
class ScreenDialogs : public UserDialogs {
public:
    explicit ScreenDialogs(QWidget *parent)
        : m_parent(parent)
    {
    }

    void message(QMessageBox::Icon icon, const QString &caption, const QString &text) override;
    void beep() override;
    QString chooseSaveFile(QFileDialog &dialog) override;
    QStringList chooseOpenFiles(QFileDialog &dialog) override;
    bool confirmExport(ExportDialog &dialog) override;
    int chooseItem(const QString &caption, const QString &label, const QStringList &items) override;
    std::optional<QString> editText(const QString &caption, const QString &label,
                                    const QString &text) override;
    bool confirmDialog(QDialog &dialog) override;

private:
    QWidget *m_parent;
};
