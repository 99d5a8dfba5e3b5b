#pragma once

#include "dialog_recorder.h"
#include "temporary_settings.h"
#include "main_window.h"
#include "pseudo_terminal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

// What every window test needs: the real TForm1 with a DialogRecorder in place of the
// screen's boxes, its controls found by name, and a way to plug a receiver in.
class WindowTest : public QObject {
protected:
    // Creates and shows the window; returns false if it never became active.
    bool openWindow()
    {
        auto recorder = std::make_unique<DialogRecorder>();
        m_dialogs = recorder.get();
        m_window = std::make_unique<TForm1>(std::move(recorder));
        m_window->show();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    template <typename T> T *control(const char *name) const
    {
        auto *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QListWidget *list() const { return control<QListWidget>("ListBoxIRImpulsLegth"); }
    // The selected row, -1 for none.
    int selectedRow() const
    {
        const auto selected = list()->selectedItems();
        return selected.size() == 1 ? list()->row(selected.constFirst()) : -1;
    }
    QColor background() const { return m_window->waveform().background(); }
    // The image as the renderer draws record on its own.
    QImage drawingOf(const QByteArray &record) const
    {
        Waveform expected(background());
        expected.Odrysowac(record);
        return expected.image();
    }

    // Types a device path into the port chooser as a user would, ending with Enter: Qt
    // lists no pseudo-terminals.
    void choosePort(const QString &path)
    {
        QLineEdit *edit = control<QComboBox>("ComComboBox1")->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void connectTo(const PseudoTerminal &receiver)
    {
        choosePort(receiver.path());
        control<QPushButton>("ButtonConnect")->click();
    }
    bool showsOpen() const
    {
        return !control<QPushButton>("ButtonConnect")->isEnabled()
            && control<QPushButton>("ButtonDisconectCOM")->isEnabled();
    }
    bool showsClosed() const
    {
        return control<QPushButton>("ButtonConnect")->isEnabled()
            && !control<QPushButton>("ButtonDisconectCOM")->isEnabled();
    }

    std::unique_ptr<TForm1> m_window;
    DialogRecorder *m_dialogs = nullptr;
};
