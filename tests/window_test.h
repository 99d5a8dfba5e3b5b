#pragma once

#include "app/main_window.h"
#include "app/waveform_view.h"
#include "dialog_recorder.h"
#include "pseudo_terminal.h"
#include "temporary_settings.h"
#include "test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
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
    QListView *list() const { return control<QListView>("ListBoxIRImpulsLegth"); }
    // The waveform and the frame that scrolls it.
    WaveformView *view() const { return control<WaveformView>("ImageSygnal"); }
    QScrollArea *frame() const { return control<QScrollArea>("ScrollBox1"); }
    int lineCount() const { return list()->model()->rowCount(); }
    // A line's text as the list shows it.
    QString lineText(int row) const { return list()->model()->index(row, 0).data().toString(); }
    // Makes row the current and only selected line, as a click on it would.
    void setCurrentRow(int row) const
    {
        list()->selectionModel()->setCurrentIndex(list()->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    // The selected row, -1 for none.
    int selectedRow() const
    {
        const auto selected = list()->selectionModel()->selectedRows();
        return selected.size() == 1 ? selected.constFirst().row() : -1;
    }
    QColor background() const { return m_window->waveform().background(); }
    // The image as the renderer draws record on its own.
    QImage drawingOf(const QByteArray &record) const
    {
        Waveform expected(background(), m_window->waveform().ink());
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

    // Frames record through a receiver plugged in on first use and waits until the
    // list shows it as its last line.
    bool capture(const QByteArray &record)
    {
        if (!m_receiver) {
            m_receiver = std::make_unique<PseudoTerminal>();
            if (!m_receiver->isValid())
                return false;
            connectTo(*m_receiver);
            if (!showsOpen())
                return false;
        }
        const int before = lineCount();
        if (!m_receiver->write("s" + record + "e"))
            return false;
        return QTest::qWaitFor([&] { return lineCount() == before + 1; })
               && m_window->recordAt(before) == record;
    }
    // A record no test sends otherwise, sent after the input under test: once it is
    // listed, the window has read everything receiver sent before it. Returns its row,
    // -1 if it is never listed.
    int sentinelRow(PseudoTerminal &receiver)
    {
        const QByteArray sentinel = " 32769 4242 32767 ";
        if (!receiver.write("s" + sentinel + "e"))
            return -1;
        const auto listedLast = [&] {
            const int last = lineCount() - 1;
            return last >= 0 && m_window->recordAt(last) == sentinel;
        };
        return QTest::qWaitFor(listedLast) ? lineCount() - 1 : -1;
    }
    // The window closes the port before the receiver's side goes away.
    void closeWindowAndReceiver()
    {
        m_window.reset();
        m_receiver.reset();
    }

    std::unique_ptr<TForm1> m_window;
    DialogRecorder *m_dialogs = nullptr;
    // The receiver capture() sends through.
    std::unique_ptr<PseudoTerminal> m_receiver;
};
