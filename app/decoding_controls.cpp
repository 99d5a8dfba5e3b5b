/*
 * Builds the menu bar, the time unit editor, the information area and the comparison on the button
 * panel, and routes the menu commands to them. Several of these objects share one TimeBase and one
 * InformationArea, so the constructor makes those first and binds the menu last. After that,
 * show() and clear() follow the drawn record, while menu commands arrive through the handlers that
 * bindMenu() connects.
 */
#include "app/decoding_controls.h"

#include "app/compare_menu.h"
#include "app/guarded.h"
#include "app/information_area.h"
#include "app/line_tags.h"
#include "app/main_menu.h"
#include "app/receiver_measurements.h"
#include "app/record_line_delegate.h"
#include "app/record_list_model.h"
#include "app/record_selection.h"
#include "app/reference_comparison.h"
#include "app/shown_record.h"
#include "app/time_base.h"
#include "app/time_unit_editor.h"
#include "app/user_dialogs.h"
#include "app/waveform_view.h"

#include <QAction>
#include <QListView>
#include <QVBoxLayout>

DecodingControls::DecodingControls(QWidget &panel, WaveformView &view, RecordListModel &records,
                                   QListView &list, RecordSelection &selection, UserDialogs &dialogs)
    : QObject(&panel)
    , m_selection(selection)
{
    // The menu bar takes the strip along the panel's top edge that the buttons leave
    // free, so the panels keep their sizes and the window its minimum size.
    m_menu = new MainMenu(&panel);
    m_compareMenu = new CompareMenu(m_menu);
    m_menu->addMenu(m_compareMenu);
    // Sized after the Compare menu is added, so that the width hint counts its title too.
    m_menu->setGeometry(0, 0, m_menu->sizeHint().width(), 20);

    m_timeBase = new TimeBase(this);
    m_unitEditor = new TimeUnitEditor(*m_timeBase, &panel);
    m_unitEditor->setObjectName(QStringLiteral("TimeUnitEditor"));
    m_information = new InformationArea(&panel);
    m_information->setObjectName(QStringLiteral("InformationArea"));
    m_measurements = std::make_unique<ReceiverMeasurements>(records, *m_information);
    // Right of "Close program" to the panel's right edge, growing with the window.
    auto *informationColumn = new QVBoxLayout(&panel);
    // The layout covers the whole panel; its left margin of 778 pixels alone keeps the two widgets
    // clear of the buttons, which this layout does not manage.
    informationColumn->setContentsMargins(778, 4, 6, 4);
    informationColumn->setSpacing(3);
    informationColumn->addWidget(m_unitEditor, 0, Qt::AlignLeft);
    informationColumn->addWidget(m_information, 1);

    m_shown = new ShownRecord(*m_timeBase, *m_information, view, this);
    m_lineTags = new LineTags(records, *m_timeBase, this);
    // The cast is unchecked: the list must already have a RecordLineDelegate as its item delegate
    // when this constructor runs.
    static_cast<RecordLineDelegate *>(list.itemDelegate())->setTags(m_lineTags);
    m_comparison =
        new ReferenceComparison(list, *m_timeBase, *m_information, view, *m_shown, *m_lineTags, this);
    connect(m_comparison, &ReferenceComparison::referenceRowChanged, this,
            &DecodingControls::referenceRowChanged);
    bindMenu(view, dialogs);
}

// Defined here, where ReceiverMeasurements is a complete type; the header only declares it, and
// the deleter of unique_ptr needs the full class.
DecodingControls::~DecodingControls() = default;

void DecodingControls::bindMenu(WaveformView &view, UserDialogs &dialogs)
{
    // Each handler is copied into its connection, and runGuarded() gets a reporter that emits
    // failed(). The references to view and dialogs are kept beyond this call, so both objects must
    // live as long as the commands can be triggered.
    const auto bind = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, [this, handler] {
            runGuarded(handler, [this](const QString &message) { emit failed(message); });
        });
    };
    bind(m_menu->zoomIn, [&view] { view.zoomIn(); });
    bind(m_menu->zoomOut, [&view] { view.zoomOut(); });
    bind(m_menu->fit, [&view] { view.fit(); });
    bind(m_menu->actualSize, [&view] { view.actualSize(); });
    bind(m_menu->showOverlay, [this, &view] { view.setOverlayVisible(m_menu->showOverlay->isChecked()); });
    bind(m_menu->calibrate, [this] { m_shown->calibrate(); });
    bind(m_compareMenu->setReference, [this, &dialogs] {
        if (!m_comparison->setReferenceToSelected())
            dialogs.beep();
    });
    bind(m_compareMenu->clearReference, [this] { m_comparison->clearReference(); });
    // Qt flips a checkable action before it emits triggered, so isChecked() is already the new
    // state: the first use passes true.
    bind(m_compareMenu->showReencoded,
         [this] { m_comparison->setShowReencoded(m_compareMenu->showReencoded->isChecked()); });
    bind(m_compareMenu->nextDifferentCode, [this, &dialogs] {
        // A negative result means there is no line to go to: the command beeps and leaves the
        // selection alone.
        const int next = m_lineTags->nextChange(m_selection.selectedRow());
        if (next < 0)
            return dialogs.beep();
        // Chosen as by a click, so the line is drawn.
        m_selection.choose(next);
    });
    bind(m_menu->setTimeUnit, [this] {
        m_unitEditor->setFocus(Qt::ShortcutFocusReason);
        m_unitEditor->selectAll();
    });
}

void DecodingControls::show(const QByteArray &record, const std::optional<QString> &drawingError, int row)
{
    m_shown->show(record, drawingError);
    m_measurements->show(row);
}

void DecodingControls::clear()
{
    m_shown->clear();
    m_measurements->show(-1);
}

void DecodingControls::showMeasurements(int row)
{
    m_measurements->show(row);
}

int DecodingControls::referenceRow() const
{
    return m_comparison->referenceRow();
}

void DecodingControls::setReferenceRow(int row)
{
    m_comparison->setReferenceRow(row);
}
