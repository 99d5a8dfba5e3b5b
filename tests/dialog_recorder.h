#pragma once

#include "app/export_dialog.h"
#include "app/user_dialogs.h"

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Stands in for the screen in window tests: records every box and beep instead of
// blocking, and answers the save dialog from a script.
class DialogRecorder : public UserDialogs {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };

    void message(QMessageBox::Icon icon, const QString &caption, const QString &text) override
    {
        boxes.append({icon, caption, text});
    }
    void beep() override { ++beeps; }
    // Types saveAnswer into the real dialog, so its default suffix and folder apply as
    // they would for a user; an empty answer cancels.
    QString chooseSaveFile(QFileDialog &dialog) override
    {
        ++saveDialogsShown;
        shownDirectory = dialog.directory().absolutePath();
        shownFileName = dialog.selectedFiles().value(0);
        if (saveAnswer.isEmpty())
            return {};
        dialog.selectFile(saveAnswer);
        return dialog.selectedFiles().value(0);
    }

    // Answers the open dialog with openAnswer; none cancels.
    QStringList chooseOpenFiles(QFileDialog &dialog) override
    {
        ++openDialogsShown;
        openFileMode = dialog.fileMode();
        openDirectory = dialog.directory().absolutePath();
        if (useOpenDialog)
            useOpenDialog(dialog);
        return openAnswer;
    }
    // Lets the test set the export dialog's choices and read its warnings; without
    // exportAnswer the user cancels.
    bool confirmExport(ExportDialog &dialog) override
    {
        ++exportDialogsShown;
        return exportAnswer && exportAnswer(dialog);
    }

    // Answers a dialog of a feature's own with dialogAnswer, which may fill it in first;
    // without one the dialog is cancelled.
    bool confirmDialog(QDialog &dialog) override
    {
        ++dialogsShown;
        return dialogAnswer && dialogAnswer(dialog);
    }

    // Answers a choice with itemAnswer (-1 cancels), keeping what was offered.
    int chooseItem(const QString &, const QString &, const QStringList &items) override
    {
        offeredItems = items;
        return itemAnswer;
    }

    // Answers a text with textAnswer (nothing cancels), keeping the text offered.
    std::optional<QString> editText(const QString &, const QString &, const QString &text) override
    {
        offeredText = text;
        return textAnswer;
    }

    QList<Box> boxes;
    int beeps = 0;
    int saveDialogsShown = 0;
    QString shownDirectory;
    QString shownFileName;
    QString saveAnswer;
    int openDialogsShown = 0;
    QFileDialog::FileMode openFileMode = QFileDialog::AnyFile;
    QString openDirectory;
    QStringList openAnswer;
    // Works the real open dialog as a user would, before openAnswer is given.
    std::function<void(QFileDialog &)> useOpenDialog;
    int exportDialogsShown = 0;
    std::function<bool(ExportDialog &)> exportAnswer;
    int dialogsShown = 0;
    std::function<bool(QDialog &)> dialogAnswer;
    QStringList offeredItems;
    int itemAnswer = -1;
    QString offeredText;
    std::optional<QString> textAnswer;
};
