/*
 * Builds the main window, creates the objects that do its work and connects them. Records go from
 * the serial link through the capture pump to the list display, which lists them and calls back to
 * have the newest drawn. Chosen lines, deletions and opened files reach the same drawing step.
 * CurrentRecord is the state they share: it is set first, then Odrysowac draws it and passes the
 * outcome to the decoding controls. Errors from guarded handlers and from the failure signals end
 * in one report queue.
 */
#include "app/main_window.h"

#include "app/decoding_controls.h"
#include "app/form_design.h"
#include "app/guarded.h"
#include "app/information_area.h"
#include "app/list_commands.h"
#include "app/list_display.h"
#include "app/main_menu.h"
#include "app/outer_minimum_size.h"
#include "app/port_chooser.h"
#include "app/port_commands.h"
#include "app/readable_colour.h"
#include "app/record_list_model.h"
#include "app/record_list_view.h"
#include "app/record_selection.h"
#include "app/status_line.h"
#include "app/time_base.h"
#include "app/time_unit_editor.h"
#include "app/waveform_view.h"
#include "app/window_commands.h"
#include "capture/capture_pump.h"
#include "capture/receiver_links.h"
#include "capture/serial_link.h"
#include "signal/pulse_record.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

using namespace FormDesign;

TForm1::TForm1(std::unique_ptr<UserDialogs> dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(std::move(dialogs))
    , m_errorReports([this](const QString &text) {
        m_dialogs->message(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text);
    })
    , m_waveform(palette().color(QPalette::Window))
{
    // Must be set before buildControls, which hands the dialogs on by reference. The error
    // callback made above looks m_dialogs up only when it runs, so it finds the one made here.
    if (!m_dialogs)
        m_dialogs = std::make_unique<ScreenDialogs>(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(windowFont());
    // A style sheet sets the palette only when polished; the waveform takes its colours now.
    ensurePolished();
    m_waveform.setColours(palette().color(QPalette::Window), ReadableColour::traceInk(palette()));
    // The design's client area; the minimum counts the frame, as the desktop shows it.
    resize(981, 621);
    new OuterMinimumSize(this, {989, 621});

    // The order is fixed: the handlers and the tab order need the controls, and FormCreate draws,
    // which needs the whole window in place.
    buildControls();
    bindHandlers();
    setTabOrder();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::setApplicationTitle()
{
    // Only the application name: a display name would be appended to every caption.
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
}

void TForm1::showAtStart()
{
    // Centred before it is maximised, so this is the place the window goes back to when it is
    // restored.
    placeCentred(*this);
    showMaximized();
}

// Objects take references to ones made earlier, so the order matters: the list view comes before
// its users, the serial link before the receiver links, and both before the pump.
void TForm1::buildControls()
{
    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    PanelMain = named(new QFrame(this), "PanelMain");
    auto *mainLayout = new QHBoxLayout(PanelMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = named(new QSplitter(Qt::Vertical, PanelMain), "Splitter1");
    Splitter1->setHandleWidth(9);
    // Dragging the handle moves only a marker, and the panes are resized on release, so the
    // waveform is not laid out again at every step.
    Splitter1->setOpaqueResize(false);
    Splitter1->setChildrenCollapsible(false);
    ScrollBox1 = named(new QScrollArea(Splitter1), "ScrollBox1");
    ScrollBox1->horizontalScrollBar()->setTracking(true);
    ImageSygnal = named(new WaveformView(m_waveform, *ScrollBox1), "ImageSygnal");

    ListBoxIRImpulsLegth = named(new RecordListView(Splitter1), "ListBoxIRImpulsLegth");
    // Both belong to the list view; the window only borrows the pointers.
    m_records = &ListBoxIRImpulsLegth->records();
    m_selection = &ListBoxIRImpulsLegth->selection();
    // The two samples give FormCreate a row 0 to select and draw.
    m_records->append({PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()});

    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(ListBoxIRImpulsLegth);
    // Pane 1 is the list, so extra height goes to it and not to the waveform. The sizes below are
    // a starting ratio, which the splitter fits to the height it really has.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({288, 187});
    mainLayout->addWidget(Splitter1);
    windowLayout->addWidget(PanelMain, 1);

    PanelKnopki = named(new QFrame(this), "PanelKnopki");
    // The buttons sit at fixed positions, so this panel keeps its height and PanelMain takes the
    // rest: 621 - 135 = 486 at the first size.
    PanelKnopki->setFixedHeight(135);
    windowLayout->addWidget(PanelKnopki);
    ComComboBox1 = named(new PortChooser(PanelKnopki), "ComComboBox1");
    ComComboBox1->setGeometry(90, 21, 167, 22);
    ButtonConnect = makeButton(PanelKnopki, "ButtonConnect", "Connect to COM port", {90, 49, 167, 25});
    ButtonDisconectCOM =
        makeButton(PanelKnopki, "ButtonDisconectCOM", "Disconect form COM port", {90, 80, 167, 25});
    // Nothing is connected yet at this point.
    ButtonDisconectCOM->setEnabled(false);
    ButtonClearListBox = makeButton(PanelKnopki, "ButtonClearListBox", "Clear ListBox", {434, 24, 135, 25});
    ButtonDeleteLine =
        makeButton(PanelKnopki, "ButtonDeleteLine", "Delete selected line", {434, 56, 135, 25});
    ButtonSaveSelectedLine =
        makeButton(PanelKnopki, "ButtonSaveSelectedLine", "Save selected line", {434, 87, 135, 25});
    ButtonCloseProgram = makeButton(PanelKnopki, "ButtonCloseProgram", "Close program", {634, 54, 135, 25});
    m_decoding = new DecodingControls(*PanelKnopki, *ImageSygnal, *m_records, *ListBoxIRImpulsLegth,
                                      *m_selection, *m_dialogs);

    ComPort1 = named(new SerialLink(this), "ComPort1");
    m_receiverLinks = new ReceiverLinks(ComPort1, this);
    CapturePump::Hooks pumpHooks;
    pumpHooks.run = [this](const std::function<void()> &handler) { guarded(handler); };
    // The unit is asked for at each call instead of being copied, so a changed time unit counts
    // from the next call on.
    pumpHooks.unitUs = [this] { return m_decoding->timeBase().unitUs(); };
    // An error report's box lets framing go on inside it, so that records keep being
    // listed behind the box and their drawing failures are counted.
    pumpHooks.nestedFramingAllowed = [this] { return m_errorReports.boxOpen(); };
    m_pump = new CapturePump(*ComPort1, *m_receiverLinks, std::move(pumpHooks), this);
    ComComboBox1->showPort(ComPort1->portName());
    m_ports = new PortCommands(*m_receiverLinks, *ComComboBox1, *ButtonConnect, *ButtonDisconectCOM,
                               *ListBoxIRImpulsLegth);
    new StatusLine(*m_decoding->information(), *m_receiverLinks, *m_ports, *m_records, this);

    // Made before the list display, which takes the learning panel from it.
    m_commands = new WindowCommands({*this, *m_dialogs, *m_records, *ListBoxIRImpulsLegth, *m_selection,
                                     *m_decoding, *ComPort1, *m_receiverLinks, *mainLayout});
    SaveDialog1 = m_commands->list().saveDialog();
    // The record is stored first because Odrysowac draws CurrentRecord and takes no argument. Its
    // answer goes back to the list display, which gives the list the focus after a deletion only
    // if the drawing worked.
    m_display = new ListDisplay(
        {*this, *m_records, *m_selection, *ListBoxIRImpulsLegth, *m_decoding, m_commands->learning()},
        [this](const QByteArray &record) {
            CurrentRecord = record;
            return Odrysowac();
        });
}

void TForm1::bindHandlers()
{
    // Wraps a handler so that its errors reach the report queue, and passes on whatever arguments
    // the signal has. The window is the context object, so the connections end with it.
    const auto bind = [this](auto *sender, auto signal, auto handler) {
        connect(sender, signal, this,
                [this, handler](auto... arguments) { guarded([&] { handler(arguments...); }); });
    };
    bind(ButtonConnect, &QPushButton::clicked, [this](bool) { ButtonConnectClick(); });
    bind(ButtonDisconectCOM, &QPushButton::clicked, [this](bool) { ButtonDisconectCOMClick(); });
    bind(ButtonClearListBox, &QPushButton::clicked, [this](bool) { ButtonClearListBoxClick(); });
    bind(ButtonDeleteLine, &QPushButton::clicked, [this](bool) { ButtonDeleteLineClick(); });
    bind(ButtonSaveSelectedLine, &QPushButton::clicked, [this](bool) { ButtonSaveSelectedLineClick(); });
    bind(ButtonCloseProgram, &QPushButton::clicked, [this](bool) { ButtonCloseProgramClick(); });
    bind(ComComboBox1, &PortChooser::portChosen, [this](const QString &name) { ComComboBox1Change(name); });
    bind(m_pump, &CapturePump::recordsArrived,
         [this](const ArrivedRecords &arrived) { m_display->listArrived(arrived); });
    // Failure signals are connected directly: they already carry an error text, and guarded would
    // end in the same function.
    connect(m_pump, &CapturePump::readFailed, this, &TForm1::defaultErrorReport);
    bind(m_pump, &CapturePump::shortRead, [this] {
        m_dialogs->message(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
                           QStringLiteral("Zly odczyt z COM porta"));
    });
    bind(m_receiverLinks, &ReceiverLinks::carrierMeasured,
         [this](int hz) { m_display->keepLateCarrier(hz); });
    bind(m_selection, &RecordSelection::chosen, [this] { ListBoxIRImpulsLegthClick(); });
    bind(m_commands, &WindowCommands::recordsAppended,
         [this](const QByteArray &newest) { m_display->showNewest(newest); });
    bind(m_commands, &WindowCommands::rowSelectedAfterDelete, [this](int row) { m_display->showRow(row); });
    bind(m_commands, &WindowCommands::emptied, [this] { blankWaveform(); });
    connect(m_commands, &WindowCommands::failed, this, &TForm1::defaultErrorReport);
    connect(m_decoding, &DecodingControls::failed, this, &TForm1::defaultErrorReport);
    connect(m_ports, &PortCommands::failed, this, &TForm1::defaultErrorReport);
    bind(ListBoxIRImpulsLegth, &RecordListView::deletePressed, [this] { ListBoxIRImpulsLegthKeyDown(); });
}

void TForm1::setTabOrder()
{
    // Neighbours in the array are linked pair by pair, 11 widgets giving 10 links. A new control
    // goes in at the place where Tab should reach it.
    QWidget *const order[] = {ListBoxIRImpulsLegth,
                              ImageSygnal,
                              ComComboBox1,
                              ButtonConnect,
                              ButtonClearListBox,
                              ButtonDisconectCOM,
                              ButtonSaveSelectedLine,
                              ButtonDeleteLine,
                              ButtonCloseProgram,
                              m_decoding->unitEditor(),
                              m_decoding->information()};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

template <typename Handler> void TForm1::guarded(Handler &&handler)
{
    runGuarded(handler, [this](const QString &message) { defaultErrorReport(message); });
}

void TForm1::defaultErrorReport(const QString &message)
{
    m_errorReports.report(ErrorReportQueue::sentence(message));
}

// The selection is set before drawing, as Odrysowac passes the selected row on. CurrentRecord is
// filled by hand, since the drawing does not look up the selected record itself.
void TForm1::FormCreate()
{
    blankWaveform();
    m_selection->select(0);
    CurrentRecord = recordAt(0);
    Odrysowac();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing: a window restored from minimised keeps the user's focus.
    if (!std::exchange(m_shownBefore, true))
        m_display->focusList();
}

// ---- drawing and the record list ----------------------------------------------------

bool TForm1::Odrysowac()
{
    // No error means the record was drawn. The view is repainted and the decoding controls are
    // told in either case, so they follow the current record even when drawing fails; the return
    // value tells the caller which it was.
    const auto error = m_waveform.Odrysowac(CurrentRecord);
    ImageSygnal->update();
    m_decoding->show(CurrentRecord, error, m_selection->selectedRow());
    if (error)
        m_errorReports.reportDrawingFailure(ErrorReportQueue::sentence(*error));
    return !error;
}

// CurrentRecord is left as it was, so it must be set again before the next Odrysowac, or the old
// record would come back.
void TForm1::blankWaveform()
{
    m_waveform.blank();
    ImageSygnal->update();
    m_decoding->clear();
}

QByteArray TForm1::recordAt(int row) const
{
    return m_records->recordAt(row);
}

void TForm1::ListBoxIRImpulsLegthClick()
{
    m_display->showSelected();
}

// The Delete key takes the button's way, so the beep and the "First select line" box are the same
// for both.
void TForm1::ListBoxIRImpulsLegthKeyDown()
{
    ButtonDeleteLineClick();
}
void TForm1::ButtonDeleteLineClick()
{
    m_commands->list().deleteSelected();
}
void TForm1::ButtonClearListBoxClick()
{
    m_commands->list().clear();
}
void TForm1::ButtonSaveSelectedLineClick()
{
    m_commands->list().saveSelected();
}
// Closes the window as its frame button would; by default Qt leaves the event loop when the last
// window closes.
void TForm1::ButtonCloseProgramClick()
{
    close();
}
void TForm1::ButtonConnectClick()
{
    m_ports->connectShown();
}
void TForm1::ButtonDisconectCOMClick()
{
    m_ports->disconnect();
}
void TForm1::ComComboBox1Change(const QString &name)
{
    m_ports->choose(name);
}

// The framing belongs to the pump, so the reference is good only while the pump exists.
const RecordFraming &TForm1::framing() const
{
    return m_pump->framing();
}
