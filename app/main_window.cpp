#include "main_window.h"

#include "capture_pump.h"
#include "compare_menu.h"
#include "file_commands.h"
#include "information_area.h"
#include "ir_decode.h"
#include "line_tags.h"
#include "main_menu.h"
#include "outer_minimum_size.h"
#include "port_chooser.h"
#include "pulse_record.h"
#include "receiver_links.h"
#include "record_commands.h"
#include "receiver_measurements.h"
#include "record_insight.h"
#include "record_line_delegate.h"
#include "reference_comparison.h"
#include "serial_link.h"
#include "time_base.h"
#include "time_unit_editor.h"
#include "user_dialogs.h"
#include "waveform_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

// Records are 8-bit text; the list shows each byte as one Latin-1 character and keeps
// the bytes themselves beside it, so nothing is lost to a round trip through UTF-16.
constexpr int RecordBytesRole = Qt::UserRole;

QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *text, QRect place)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

// Where the save dialog opens: the program's own folder, as the receiver's users keep
// their codes beside the program; an installed program's folder is not writable, so
// then the home folder.
QString initialSaveFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo(programFolder).isWritable())
        return programFolder;
    return QDir::homePath();
}

// The error's message, with a full stop added when its last character sorts after ".".
QString defaultErrorReportText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

} // namespace

TForm1::TForm1(std::unique_ptr<UserDialogs> dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(std::move(dialogs))
    , m_errorReports([this](const QString &text) {
        m_dialogs->message(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text);
    })
    , m_waveform(palette().color(QPalette::Window))
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<ScreenDialogs>(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(windowFont());
    // The design's client area; the minimum counts the frame, as the desktop shows it.
    resize(981, 621);
    new OuterMinimumSize(this, {989, 621});

    buildControls();
    bindHandlers();
    addFileMenu();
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
    if (const QScreen *desktop = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), desktop->availableGeometry()));
    showMaximized();
}

void TForm1::buildControls()
{
    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);

    PanelMain = new QFrame(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    auto *mainLayout = new QVBoxLayout(PanelMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, PanelMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(9);
    Splitter1->setOpaqueResize(false);
    Splitter1->setChildrenCollapsible(false);

    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->horizontalScrollBar()->setTracking(true);
    ImageSygnal = new WaveformView(m_waveform, *ScrollBox1);
    ImageSygnal->setObjectName(QStringLiteral("ImageSygnal"));

    ListBoxIRImpulsLegth = new QListWidget(Splitter1);
    ListBoxIRImpulsLegth->setObjectName(QStringLiteral("ListBoxIRImpulsLegth"));
    ListBoxIRImpulsLegth->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxIRImpulsLegth->setUniformItemSizes(true);
    ListBoxIRImpulsLegth->setItemDelegate(new RecordLineDelegate(ListBoxIRImpulsLegth));
    addRecordLines({PulseRecord::sampleRecord1(), PulseRecord::sampleRecord2()});

    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(ListBoxIRImpulsLegth);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({288, 187});
    mainLayout->addWidget(Splitter1);
    windowLayout->addWidget(PanelMain, 1);

    PanelKnopki = new QFrame(this);
    PanelKnopki->setObjectName(QStringLiteral("PanelKnopki"));
    PanelKnopki->setFixedHeight(135);
    windowLayout->addWidget(PanelKnopki);

    ComComboBox1 = new PortChooser(PanelKnopki);
    ComComboBox1->setObjectName(QStringLiteral("ComComboBox1"));
    ComComboBox1->setGeometry(90, 21, 167, 22);
    ButtonConnect = makeButton(PanelKnopki, "ButtonConnect", "Connect to COM port", {90, 49, 167, 25});
    ButtonDisconectCOM =
        makeButton(PanelKnopki, "ButtonDisconectCOM", "Disconect form COM port", {90, 80, 167, 25});
    ButtonDisconectCOM->setEnabled(false);
    ButtonClearListBox = makeButton(PanelKnopki, "ButtonClearListBox", "Clear ListBox", {434, 24, 135, 25});
    ButtonDeleteLine =
        makeButton(PanelKnopki, "ButtonDeleteLine", "Delete selected line", {434, 56, 135, 25});
    ButtonSaveSelectedLine =
        makeButton(PanelKnopki, "ButtonSaveSelectedLine", "Save selected line", {434, 87, 135, 25});
    ButtonCloseProgram = makeButton(PanelKnopki, "ButtonCloseProgram", "Close program", {634, 54, 135, 25});

    buildDecodingControls();

    ComPort1 = new SerialLink(this);
    ComPort1->setObjectName(QStringLiteral("ComPort1"));
    m_receiverLinks = new ReceiverLinks(ComPort1, this);
    CapturePump::Hooks pumpHooks;
    pumpHooks.run = [this](const std::function<void()> &handler) { guarded(handler); };
    pumpHooks.unitUs = [this] { return m_timeBase->unitUs(); };
    // An error report's box lets framing go on inside it, so that records keep being
    // listed behind the box and their drawing failures are counted.
    pumpHooks.nestedFramingAllowed = [this] { return m_errorReports.boxOpen(); };
    m_pump = new CapturePump(*ComPort1, *m_receiverLinks, std::move(pumpHooks), this);
    ComComboBox1->showPort(ComPort1->portName());

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Save file"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    // Qt's own dialog, so the suffix, filters and overwrite question behave the same on
    // every desktop.
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // Shows the file types as "Text files (.txt)" and "All files (*)".
    SaveDialog1->setOption(QFileDialog::HideNameFilterDetails);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilters(
        {QStringLiteral("Text files (.txt) (*.txt)"), QStringLiteral("All files (*) (*)")});
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1->setSizeGripEnabled(true);
}

void TForm1::buildDecodingControls()
{
    // The menu bar takes the strip along the panel's top edge that the buttons leave
    // free, so the panels keep their sizes and the window its minimum size.
    m_menu = new MainMenu(PanelKnopki);
    m_compareMenu = new CompareMenu(m_menu);
    m_menu->addMenu(m_compareMenu);
    m_menu->setGeometry(0, 0, m_menu->sizeHint().width(), 20);

    m_timeBase = new TimeBase(this);
    m_unitEditor = new TimeUnitEditor(*m_timeBase, PanelKnopki);
    m_unitEditor->setObjectName(QStringLiteral("TimeUnitEditor"));
    m_information = new InformationArea(PanelKnopki);
    m_information->setObjectName(QStringLiteral("InformationArea"));
    m_measurements = std::make_unique<ReceiverMeasurements>(*ListBoxIRImpulsLegth, *m_information);
    // Right of "Close program" to the panel's right edge, growing with the window.
    auto *informationColumn = new QVBoxLayout(PanelKnopki);
    informationColumn->setContentsMargins(778, 4, 6, 4);
    informationColumn->setSpacing(3);
    informationColumn->addWidget(m_unitEditor, 0, Qt::AlignLeft);
    informationColumn->addWidget(m_information, 1);

    m_insight = new RecordInsight(*m_timeBase, *m_information, *ImageSygnal, this);
    m_lineTags = new LineTags(*ListBoxIRImpulsLegth->model(), *m_timeBase, this);
    static_cast<RecordLineDelegate *>(ListBoxIRImpulsLegth->itemDelegate())->setTags(m_lineTags);
    m_comparison = new ReferenceComparison(*ListBoxIRImpulsLegth, *m_timeBase, *m_information, *ImageSygnal,
                                           *m_insight, *m_lineTags, this);
}

void TForm1::bindMenu()
{
    const auto bind = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
    };
    bind(m_menu->zoomIn, [this] { ImageSygnal->zoomIn(); });
    bind(m_menu->zoomOut, [this] { ImageSygnal->zoomOut(); });
    bind(m_menu->fit, [this] { ImageSygnal->fit(); });
    bind(m_menu->actualSize, [this] { ImageSygnal->actualSize(); });
    bind(m_menu->showOverlay, [this] { ImageSygnal->setOverlayVisible(m_menu->showOverlay->isChecked()); });
    bind(m_menu->calibrate, [this] { m_insight->calibrate(); });
    bind(m_compareMenu->setReference, [this] {
        if (!m_comparison->setReferenceToSelected())
            m_dialogs->beep();
    });
    bind(m_compareMenu->clearReference, [this] { m_comparison->clearReference(); });
    bind(m_compareMenu->showReencoded, [this] { m_comparison->setShowReencoded(m_compareMenu->showReencoded->isChecked()); });
    bind(m_compareMenu->nextDifferentCode, [this] {
        const int next = m_lineTags->nextChange(selectedRow());
        if (next < 0)
            return m_dialogs->beep();
        ListBoxIRImpulsLegth->setCurrentRow(next);
    });
    bind(m_menu->setTimeUnit, [this] {
        m_unitEditor->setFocus(Qt::ShortcutFocusReason);
        m_unitEditor->selectAll();
    });
}

void TForm1::bindHandlers()
{
    const auto bind = [this](QPushButton *button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    bind(ButtonConnect, &TForm1::ButtonConnectClick);
    bind(ButtonDisconectCOM, &TForm1::ButtonDisconectCOMClick);
    bind(ButtonClearListBox, &TForm1::ButtonClearListBoxClick);
    bind(ButtonDeleteLine, &TForm1::ButtonDeleteLineClick);
    bind(ButtonSaveSelectedLine, &TForm1::ButtonSaveSelectedLineClick);
    bind(ButtonCloseProgram, &TForm1::ButtonCloseProgramClick);

    connect(ComComboBox1, &PortChooser::portChosen, this,
            [this](const QString &name) { guarded([&] { choosePort(name); }); });
    connect(m_receiverLinks, &ReceiverLinks::deviceLost, this,
            [this](const QString &message) { guarded([&] { linkLost(message); }); });
    connect(m_pump, &CapturePump::recordsArrived, this,
            [this](const ArrivedRecords &arrived) { guarded([&] { listArrivedRecords(arrived); }); });
    connect(m_pump, &CapturePump::readFailed, this,
            [this](const QString &message) { guarded([&] { defaultErrorReport(message); }); });
    connect(m_pump, &CapturePump::shortRead, this, [this] {
        guarded([this] {
            m_dialogs->message(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
                               QStringLiteral("Zly odczyt z COM porta"));
        });
    });
    connect(m_receiverLinks, &ReceiverLinks::carrierMeasured, this,
            [this](int hz) { guarded([&] { m_measurements->keepLateCarrier(hz, selectedRow()); }); });
    connect(ListBoxIRImpulsLegth, &QListWidget::itemSelectionChanged, this,
            [this] { guarded([&] { ListBoxIRImpulsLegthClick(); }); });
    ListBoxIRImpulsLegth->installEventFilter(this);
    bindMenu();
}

void TForm1::addFileMenu()
{
    FileCommands::RecordList list;
    list.allRecords = [this] {
        QList<QByteArray> records;
        for (int row = 0; row < ListBoxIRImpulsLegth->count(); ++row)
            records += recordAt(row);
        return records;
    };
    list.measuredCarriers = [this] { return m_measurements->carriers(); };
    list.selectedRow = [this] { return selectedRow(); };
    list.appendAndShowLast = [this](const QList<QByteArray> &records) {
        addRecordLines(records);
        showNewRecord(records.constLast());
    };
    list.focus = [this] { focusList(); };
    m_fileCommands = new FileCommands(
        this, *m_dialogs, list, [this] { return m_timeBase->unitUs(); },
        [this](const std::function<void()> &handler) { guarded(handler); });
    m_fileCommands->fillMenu(m_menu->menuBefore(QStringLiteral("&File"), m_menu->viewMenu()));
}

void TForm1::setTabOrder()
{
    const QWidget *order[] = {ListBoxIRImpulsLegth,   ScrollBox1,         ComComboBox1,
                              ButtonConnect,          ButtonClearListBox, ButtonDisconectCOM,
                              ButtonSaveSelectedLine, ButtonDeleteLine,   ButtonCloseProgram,
                              m_unitEditor,           m_information};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

template <typename Handler> void TForm1::guarded(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        defaultErrorReport(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        defaultErrorReport(QStringLiteral("Unknown error"));
    }
}

void TForm1::defaultErrorReport(const QString &message)
{
    m_errorReports.report(defaultErrorReportText(message));
}

void TForm1::FormCreate()
{
    blankWaveform();
    selectRow(0);
    CurrentRecord = recordAt(0);
    Odrysowac();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing: a window restored from minimised keeps the user's focus.
    if (!std::exchange(m_shownBefore, true))
        focusList();
}

// ---- drawing ---------------------------------------------------------------------

bool TForm1::Odrysowac()
{
    const auto error = m_waveform.Odrysowac(CurrentRecord);
    ImageSygnal->update();
    m_insight->show(CurrentRecord, error);
    m_measurements->show(selectedRow());
    if (error)
        m_errorReports.reportDrawingFailure(defaultErrorReportText(*error));
    return !error;
}

void TForm1::blankWaveform()
{
    m_waveform.blank();
    ImageSygnal->update();
    m_insight->clear();
    m_measurements->show(-1);
}

// ---- the record list ---------------------------------------------------------------

QByteArray TForm1::recordAt(int row) const
{
    const QListWidgetItem *line = ListBoxIRImpulsLegth->item(row);
    return line ? line->data(RecordBytesRole).toByteArray() : QByteArray();
}

void TForm1::selectRow(int row)
{
    const QSignalBlocker blocker(ListBoxIRImpulsLegth);
    ListBoxIRImpulsLegth->setCurrentRow(row);
}

int TForm1::selectedRow() const
{
    const auto selected = ListBoxIRImpulsLegth->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TForm1::focusList()
{
    ListBoxIRImpulsLegth->setFocus();
}

void TForm1::addRecordLines(const QByteArrayList &records)
{
    QStringList texts;
    texts.reserve(records.size());
    for (const QByteArray &record : records)
        texts << QString::fromLatin1(record);
    const int first = ListBoxIRImpulsLegth->count();
    // One insertion for all: the view, and an accessibility bridge if one listens, take
    // each insertion as a whole, at a cost far above that of a line.
    ListBoxIRImpulsLegth->insertItems(first, texts);
    for (int i = 0; i < records.size(); ++i)
        ListBoxIRImpulsLegth->item(first + i)->setData(RecordBytesRole, records.at(i));
}

void TForm1::ListBoxIRImpulsLegthClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    CurrentRecord = recordAt(row);
    Odrysowac();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBoxIRImpulsLegth && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        guarded([this] { ListBoxIRImpulsLegthKeyDown(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListBoxIRImpulsLegthKeyDown()
{
    ButtonDeleteLineClick();
}

void TForm1::ButtonDeleteLineClick()
{
    if (ListBoxIRImpulsLegth->count() == 0) {
        m_dialogs->beep();
        return;
    }
    const int row = selectedRow();
    if (row < 0) {
        m_dialogs->message(QMessageBox::Critical, QStringLiteral("Error"),
                           QStringLiteral("First select line to delete."));
        return;
    }
    {
        // The view would otherwise select a neighbour of the removed line itself and
        // draw it, before the line chosen below.
        const QSignalBlocker blocker(ListBoxIRImpulsLegth);
        delete ListBoxIRImpulsLegth->takeItem(row);
    }
    const int next = RecordCommands::rowAfterDelete(row, ListBoxIRImpulsLegth->count());
    if (next < 0) {
        blankWaveform();
        return;
    }
    selectRow(next);
    CurrentRecord = recordAt(next);
    if (!Odrysowac())
        return;
    focusList();
}

void TForm1::ButtonClearListBoxClick()
{
    {
        const QSignalBlocker blocker(ListBoxIRImpulsLegth);
        ListBoxIRImpulsLegth->clear();
    }
    blankWaveform();
    focusList();
}

void TForm1::ButtonSaveSelectedLineClick()
{
    if (ListBoxIRImpulsLegth->count() == 0) {
        m_dialogs->beep();
    } else if (const int row = selectedRow(); row < 0) {
        m_dialogs->message(QMessageBox::Critical, QStringLiteral("Error"),
                           QStringLiteral("First select line to save."));
    } else {
        SaveDialog1->setDirectory(initialSaveFolder());
        SaveDialog1->selectNameFilter(SaveDialog1->nameFilters().constFirst());
        SaveDialog1->selectFile(QStringLiteral("Knopka"));
        const QString path = m_dialogs->chooseSaveFile(*SaveDialog1);
        if (!path.isEmpty()) {
            if (const auto error = RecordCommands::saveRecord(path, recordAt(row)))
                m_dialogs->message(QMessageBox::Critical, QStringLiteral("Error"), *error);
        }
    }
    focusList();
}

void TForm1::ButtonCloseProgramClick()
{
    close();
}

// ---- the serial link -----------------------------------------------------------------

void TForm1::showLinkOpen(bool open)
{
    ButtonConnect->setEnabled(!open);
    ButtonDisconectCOM->setEnabled(open);
}

void TForm1::ButtonConnectClick()
{
    // Connect opens what the chooser shows, even a name typed without Enter.
    if (const auto error = m_receiverLinks->setPortName(ComComboBox1->shownPort()))
        return defaultErrorReport(*error);
    if (const auto error = m_receiverLinks->setConnected(true))
        return defaultErrorReport(*error);
    if (m_receiverLinks->Connected())
        showLinkOpen(true);
    focusList();
}

void TForm1::ButtonDisconectCOMClick()
{
    if (const auto error = m_receiverLinks->setConnected(false))
        return defaultErrorReport(*error);
    if (!m_receiverLinks->Connected())
        showLinkOpen(false);
    focusList();
}

void TForm1::choosePort(const QString &name)
{
    if (const auto error = m_receiverLinks->setPortName(name))
        return defaultErrorReport(*error);
    ComComboBox1Change();
}

void TForm1::ComComboBox1Change()
{
    focusList();
}

// Closing a lost link keeps what was received: a record cut short is completed by
// whatever arrives after the user connects again.
void TForm1::linkLost(const QString &message)
{
    showLinkOpen(false);
    defaultErrorReport(message);
}

// ---- receiving and framing --------------------------------------------------------------

// Records from either receiver are listed the same way; a kernel capture's carrier and
// overflow are kept beside its line.
void TForm1::listArrivedRecords(const ArrivedRecords &arrived)
{
    addRecordLines(arrived.records);
    if (arrived.capture)
        m_measurements->keep(ListBoxIRImpulsLegth->item(ListBoxIRImpulsLegth->count() - 1), *arrived.capture);
    if (arrived.showNewest)
        showNewRecord(arrived.records.constLast());
}

// Only the newest record of a slice is selected and drawn: the others would be drawn
// over before anyone could see them.
void TForm1::showNewRecord(const QByteArray &record)
{
    selectRow(ListBoxIRImpulsLegth->count() - 1);
    ListBoxIRImpulsLegth->scrollToBottom();
    // A record never takes the focus from someone typing a port name.
    if (!ComComboBox1->isInUse())
        focusList();
    CurrentRecord = record;
    Odrysowac();
}

const RecordFraming &TForm1::framing() const
{
    return m_pump->framing();
}

// ---- kernel IR receivers ------------------------------------------------------------------

int TForm1::carrierHzAt(int row) const
{
    return m_measurements->carrierHzAt(row);
}

bool TForm1::overflowAt(int row) const
{
    return m_measurements->overflowAt(row);
}
