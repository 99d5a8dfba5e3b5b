#pragma once

#include "error_report_queue.h"
#include "framing.h"
#include "user_dialogs.h"
#include "waveform.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

struct ArrivedRecords;
class CapturePump;
class CompareMenu;
class FileCommands;
class ImageView;
class InformationArea;
class LineTags;
class MainMenu;
class PortChooser;
class QFileDialog;
class QFrame;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSplitter;
class RecordInsight;
class ReferenceComparison;
class ReceiverLinks;
class SerialLink;
class TimeBase;
class TimeUnitEditor;
class WaveformView;
class ReceiverMeasurements;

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
    QByteArray recordAt(int row) const;
    // What a kernel IR receiver measured for a line: its carrier in Hz (0 when none was
    // measured) and whether samples were lost around it.
    int carrierHzAt(int row) const;
    bool overflowAt(int row) const;

    // The text last chosen for display.
    QByteArray CurrentRecord;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // The menu bar, time unit and information area, beside the panel's buttons.
    void buildDecodingControls();
    void bindHandlers();
    // The File menu: opening IR files as lines and exporting lines.
    void addFileMenu();
    void bindMenu();
    void setTabOrder();
    void FormCreate();

    // Draws CurrentRecord; a failure is reported and false returned, ending the handler.
    bool Odrysowac();
    void blankWaveform();
    // Selects row without running the user's selection handler.
    void selectRow(int row);
    int selectedRow() const;
    void focusList();

    void ButtonConnectClick();
    void ButtonDisconectCOMClick();
    void ComComboBox1Change();
    void choosePort(const QString &name);
    void linkLost(const QString &message);
    void showLinkOpen(bool open);

    void listArrivedRecords(const ArrivedRecords &arrived);
    void showNewRecord(const QByteArray &record);
    void addRecordLines(const QByteArrayList &records);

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
    QListWidget *ListBoxIRImpulsLegth = nullptr;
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
    // Turns what either link receives into records.
    CapturePump *m_pump = nullptr;
    std::unique_ptr<ReceiverMeasurements> m_measurements;
    QFileDialog *SaveDialog1 = nullptr;
    FileCommands *m_fileCommands = nullptr;
    MainMenu *m_menu = nullptr;
    TimeBase *m_timeBase = nullptr;
    TimeUnitEditor *m_unitEditor = nullptr;
    InformationArea *m_information = nullptr;
    RecordInsight *m_insight = nullptr;
    LineTags *m_lineTags = nullptr;
    ReferenceComparison *m_comparison = nullptr;
    CompareMenu *m_compareMenu = nullptr;

    bool m_shownBefore = false;
};
