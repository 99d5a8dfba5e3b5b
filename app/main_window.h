#pragma once

#include "app/error_report_queue.h"
#include "app/user_dialogs.h"
#include "capture/framing.h"
#include "signal/waveform.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

class DecodingControls;
class ListDisplay;
class CapturePump;
class PortChooser;
class PortCommands;
class QFileDialog;
class QFrame;
class QPushButton;
class QScrollArea;
class QSplitter;
class ReceiverLinks;
class RecordListModel;
class RecordListView;
class RecordSelection;
class SerialLink;
class WaveformView;
class WindowCommands;

// The program's one window. It builds the controls and wires them to the layers
// below: bytes from ComPort1 go through the capture pump, its records become list lines,
// and the selected line is drawn by Waveform into the image ImageSygnal shows.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Message boxes, the beep and the save dialog go through dialogs; without one the
    // window shows them on the screen.
    explicit TForm1(std::unique_ptr<UserDialogs> dialogs = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // Caption of plain message boxes and of the default error report.
    static constexpr auto ApplicationTitle = "Kesmora";
    static void setApplicationTitle();

    // Shows the window maximised, centred on the desktop for when it is restored.
    void showAtStart();

    // Shows an error that ended a handler: error icon, one OK, caption "Kesmora". Never
    // a second box over an open one: see ErrorReportQueue.
    void defaultErrorReport(const QString &message);

    const Waveform &waveform() const { return m_waveform; }
    const RecordFraming &framing() const;
    // The list's lines: each record with what a receiver measured for it.
    const RecordListModel &records() const { return *m_records; }
    QByteArray recordAt(int row) const;

    // The text last chosen for display.
    QByteArray CurrentRecord;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void bindHandlers();
    void setTabOrder();
    void FormCreate();

    // Draws CurrentRecord; a failure is reported and false returned, ending the handler.
    bool Odrysowac();
    void blankWaveform();

    void ButtonConnectClick();
    void ButtonDisconectCOMClick();
    void ComComboBox1Change(const QString &name);

    void ListBoxIRImpulsLegthClick();
    void ListBoxIRImpulsLegthKeyDown();
    void ButtonDeleteLineClick();
    void ButtonClearListBoxClick();
    void ButtonSaveSelectedLineClick();
    void ButtonCloseProgramClick();

    // Runs a handler so that no exception reaches Qt's event loop.
    template <typename Handler> void guarded(Handler &&handler);

    std::unique_ptr<UserDialogs> m_dialogs;
    ErrorReportQueue m_errorReports;
    Waveform m_waveform;

    QFrame *PanelMain = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    WaveformView *ImageSygnal = nullptr;
    QSplitter *Splitter1 = nullptr;
    RecordListView *ListBoxIRImpulsLegth = nullptr;
    QFrame *PanelKnopki = nullptr;
    PortChooser *ComComboBox1 = nullptr;
    QPushButton *ButtonConnect = nullptr;
    QPushButton *ButtonDisconectCOM = nullptr;
    QPushButton *ButtonClearListBox = nullptr;
    QPushButton *ButtonDeleteLine = nullptr;
    QPushButton *ButtonSaveSelectedLine = nullptr;
    QPushButton *ButtonCloseProgram = nullptr;
    SerialLink *ComPort1 = nullptr;
    // Opens ComPort1 or the kernel IR link, whichever the chosen name names.
    ReceiverLinks *m_receiverLinks = nullptr;
    PortCommands *m_ports = nullptr;
    // Turns what either link receives into records.
    CapturePump *m_pump = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    RecordListModel *m_records = nullptr;
    RecordSelection *m_selection = nullptr;
    DecodingControls *m_decoding = nullptr;
    // The commands beyond the buttons: files, editing, sessions, sending, learning.
    WindowCommands *m_commands = nullptr;
    // Which line the drawing shows.
    ListDisplay *m_display = nullptr;

    bool m_shownBefore = false;
};
