/*
 * Guides the user through learning a remote: it edits a list of buttons, feeds captured records to
 * a learning session and names the list line of each learned button. The buttons gather in
 * m_buttons until start() hands them to m_session. Records then come in through takePresses(); the
 * session's report on each goes to the status label and, when accepted, to a line's name. The
 * handlers change the session or m_buttons and then call refresh(), which sets the prompt, the
 * button list and the enabled controls from the session's state. exportRemote() finally turns the
 * named lines into rows to export.
 */
#include "app/learn_panel.h"

#include "app/list_commands.h"
#include "app/main_menu.h"
#include "app/record_list_model.h"
#include "app/time_base.h"
#include "app/user_dialogs.h"
#include "formats/key_names.h"

#include <QAccessible>
#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

using Learning::ButtonState;
using Learning::Outcome;

namespace {

// The accessible name is passed apart from the text, because the text holds & marks for the Alt
// shortcuts.
QPushButton *makeButton(QWidget *parent, const char *objectName, const QString &text,
                        const QString &accessible)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(accessible);
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

// A label whose text changes as learning goes on; it wraps rather than widening the panel.
QLabel *makeReport(QWidget *parent, const char *objectName, const QString &accessible)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAccessibleName(accessible);
    label->setWordWrap(true);
    // Plain text shows a character such as < as it is; a label's default setting guesses and could
    // read it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Builds a row such as "Mute (KEY_MUTE): learning now". The state decides before current does, so
// a learned or skipped button says so even while it is the current one, and a button still waiting
// gets no ending.
QString buttonLine(const Learning::ButtonProgress &progress, bool current)
{
    QString line = progress.button.name;
    if (!progress.button.keyName.isEmpty())
        line += QStringLiteral(" (%1)").arg(progress.button.keyName);
    if (progress.state == ButtonState::Learned)
        line += QStringLiteral(": learned, ") + progress.codeText;
    else if (progress.state == ButtonState::Skipped)
        line += QStringLiteral(": skipped");
    else if (current)
        line += QStringLiteral(": learning now");
    return line;
}

// Tells a screen reader that a label says something new.
void announce(QLabel *label)
{
    QAccessibleEvent nameChanged(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace

// The controls must exist before bindControls() connects them and refresh() writes to them. The
// panel starts hidden, and takePresses() ignores records until open() shows it.
LearnPanel::LearnPanel(RecordListModel &records, const TimeBase &timeBase, ListCommands &listCommands,
                       UserDialogs &dialogs, QWidget *parent)
    : QFrame(parent)
    , m_records(records)
    , m_timeBase(timeBase)
    , m_listCommands(listCommands)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("LearnPanel"));
    setAccessibleName(QStringLiteral("Learn remote"));
    setFrameShape(QFrame::StyledPanel);
    setMaximumWidth(320);
    buildControls();
    bindControls();
    refresh();
    hide();
}

void LearnPanel::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_remoteName = new QLineEdit(this);
    m_remoteName->setObjectName(QStringLiteral("LearnRemoteName"));
    m_remoteName->setAccessibleName(QStringLiteral("Remote name"));
    form->addRow(QStringLiteral("Remote na&me:"), m_remoteName);
    layout->addLayout(form);

    m_buttonList = new QListWidget(this);
    m_buttonList->setObjectName(QStringLiteral("LearnButtonList"));
    m_buttonList->setAccessibleName(QStringLiteral("Buttons to learn"));
    layout->addWidget(m_buttonList, 1);

    m_newButton = new QLineEdit(this);
    m_newButton->setObjectName(QStringLiteral("LearnNewButton"));
    m_newButton->setAccessibleName(QStringLiteral("New button name"));
    m_newButton->setPlaceholderText(QStringLiteral("Vol+, Power, KEY_MUTE…"));
    auto *newButtonForm = new QFormLayout;
    newButtonForm->addRow(QStringLiteral("&New button:"), m_newButton);
    layout->addLayout(newButtonForm);
    // Three to a row would not fit the panel's width: the common buttons get a row.
    auto *listButtons = new QGridLayout;
    m_add = makeButton(this, "LearnAdd", QStringLiteral("&Add"), QStringLiteral("Add button"));
    m_addCommon = makeButton(this, "LearnAddCommon", QStringLiteral("Add &common buttons"),
                             QStringLiteral("Add common buttons"));
    m_remove = makeButton(this, "LearnRemove", QStringLiteral("Remove se&lected"),
                          QStringLiteral("Remove selected button"));
    listButtons->addWidget(m_add, 0, 0);
    listButtons->addWidget(m_remove, 0, 1);
    listButtons->addWidget(m_addCommon, 1, 0, 1, 2);
    layout->addLayout(listButtons);

    m_presses = new QSpinBox(this);
    m_presses->setObjectName(QStringLiteral("LearnPresses"));
    m_presses->setAccessibleName(QStringLiteral("Presses per button"));
    // The range comes before the value, since a spin box clamps a value to the range it has at
    // that moment.
    m_presses->setRange(Learning::FewestPresses, Learning::MostPresses);
    m_presses->setValue(Learning::DefaultPresses);
    auto *pressesForm = new QFormLayout;
    pressesForm->addRow(QStringLiteral("&Presses per button:"), m_presses);
    layout->addLayout(pressesForm);
    m_start = makeButton(this, "LearnStart", QStringLiteral("S&tart"), QStringLiteral("Start learning"));
    layout->addWidget(m_start);

    // No accessible name is given here: showPrompt() uses the prompt's own text as the name.
    m_prompt = makeReport(this, "LearnPrompt", {});
    QFont larger = m_prompt->font();
    larger.setBold(true);
    m_prompt->setFont(larger);
    layout->addWidget(m_prompt);
    m_status = makeReport(this, "LearnStatus", QStringLiteral("Last press"));
    layout->addWidget(m_status);

    auto *commands = new QGridLayout;
    m_skip = makeButton(this, "LearnSkip", QStringLiteral("S&kip"), QStringLiteral("Skip this button"));
    m_redo = makeButton(this, "LearnRedo", QStringLiteral("Redo"), QStringLiteral("Redo this button"));
    m_back =
        makeButton(this, "LearnBack", QStringLiteral("&Back"), QStringLiteral("Back to the previous button"));
    m_undo =
        makeButton(this, "LearnUndo", QStringLiteral("&Undo last press"), QStringLiteral("Undo last press"));
    m_finish = makeButton(this, "LearnFinish", QStringLiteral("F&inish"), QStringLiteral("Finish learning"));
    commands->addWidget(m_skip, 0, 0);
    commands->addWidget(m_redo, 0, 1);
    commands->addWidget(m_back, 1, 0);
    commands->addWidget(m_undo, 1, 1);
    commands->addWidget(m_finish, 2, 0, 1, 2);
    layout->addLayout(commands);

    m_summary = makeReport(this, "LearnSummary", QStringLiteral("Summary"));
    layout->addWidget(m_summary);
    m_export =
        makeButton(this, "LearnExport", QStringLiteral("E&xport remote…"), QStringLiteral("Export remote"));
    layout->addWidget(m_export);
    m_close =
        makeButton(this, "LearnClose", QStringLiteral("Close panel"), QStringLiteral("Close learning panel"));
    layout->addWidget(m_close);

    QWidget *const order[] = {m_remoteName, m_buttonList, m_newButton, m_add,    m_addCommon,
                              m_remove,     m_presses,    m_start,     m_skip,   m_redo,
                              m_back,       m_undo,       m_finish,    m_export, m_close};
    // Each call links one pair of neighbours, so the pairs must be set from first to last for the
    // chain to hold. A new control needs its place in the array as well as in the layout.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void LearnPanel::bindControls()
{
    connect(m_newButton, &QLineEdit::returnPressed, this, &LearnPanel::addTypedButton);
    connect(m_add, &QPushButton::clicked, this, &LearnPanel::addTypedButton);
    connect(m_addCommon, &QPushButton::clicked, this, &LearnPanel::addCommonButtons);
    connect(m_remove, &QPushButton::clicked, this, &LearnPanel::removeButton);
    connect(m_start, &QPushButton::clicked, this, &LearnPanel::start);
    connect(m_skip, &QPushButton::clicked, this, &LearnPanel::skip);
    connect(m_redo, &QPushButton::clicked, this, &LearnPanel::redo);
    connect(m_back, &QPushButton::clicked, this, &LearnPanel::back);
    connect(m_undo, &QPushButton::clicked, this, &LearnPanel::undoLastPress);
    connect(m_finish, &QPushButton::clicked, this, &LearnPanel::finish);
    connect(m_export, &QPushButton::clicked, this, &LearnPanel::exportRemote);
    // Closing only hides the panel. The session and the maps of lines stay, so opening it again
    // goes on from the same place.
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    // The remote's name may change at any time, also while learning, as refresh() leaves this
    // field enabled.
    connect(m_remoteName, &QLineEdit::textChanged, this,
            [this](const QString &name) { m_session.setRemoteName(name.trimmed()); });
    connect(m_presses, &QSpinBox::valueChanged, this, [this](int presses) {
        m_session.setPressesNeeded(presses);
        refresh();
    });
}

void LearnPanel::fillMenu(MainMenu &menu)
{
    QMenu *remote = menu.menuBefore(QStringLiteral("&Remote"), menu.viewMenu());
    QAction *learn =
        MainMenu::addCommand(remote, QStringLiteral("&Learn remote…"), {QKeySequence(Qt::CTRL | Qt::Key_L)});
    learn->setObjectName(QStringLiteral("learnRemoteAction"));
    connect(learn, &QAction::triggered, this, &LearnPanel::open);
}

void LearnPanel::open()
{
    show();
    // With a shortcut as the reason a line edit selects its whole text, so typing replaces the
    // earlier name.
    m_remoteName->setFocus(Qt::ShortcutFocusReason);
}

// ---- the buttons to learn ---------------------------------------------------------------

void LearnPanel::addTypedButton()
{
    const QString name = m_newButton->text().trimmed();
    if (name.isEmpty() || m_session.isLearning()) {
        m_dialogs.beep();
        return;
    }
    m_buttons.push_back({name, IrFormats::keyNameFor(name)});
    // The session still holds the earlier list, so its progress no longer matches m_buttons index
    // by index. The flag must fall before showButtons() runs, which would otherwise ask the
    // session about a button it was not given.
    m_listShowsSession = false;
    m_newButton->clear();
    showButtons();
    refresh();
}

void LearnPanel::addCommonButtons()
{
    if (m_session.isLearning())
        return;
    // Only the name decides whether a button is listed, so one typed by hand keeps its own key
    // name. Buttons added by this loop are checked too, and a second click adds nothing.
    for (const IrFormats::CommonButton &common : IrFormats::commonButtons()) {
        const bool listed =
            std::any_of(m_buttons.begin(), m_buttons.end(),
                        [&](const Learning::Button &button) { return button.name == common.name; });
        if (!listed)
            m_buttons.push_back({common.name, common.keyName});
    }
    m_listShowsSession = false;
    showButtons();
    refresh();
}

void LearnPanel::removeButton()
{
    const int row = m_buttonList->currentRow();
    // The current row is -1 when nothing is selected.
    if (row < 0 || row >= int(m_buttons.size()) || m_session.isLearning()) {
        m_dialogs.beep();
        return;
    }
    m_buttons.erase(m_buttons.begin() + row);
    m_listShowsSession = false;
    showButtons();
    // Selects the button that moved up into the gap, or the new last one: removing row 4 of five
    // buttons gives min(4, 3) = 3. When the list becomes empty this is -1, which selects nothing.
    m_buttonList->setCurrentRow(std::min(row, int(m_buttons.size()) - 1));
    refresh();
}

// ---- learning ----------------------------------------------------------------------------

void LearnPanel::start()
{
    if (m_buttons.empty()) {
        m_dialogs.beep();
        tell(QStringLiteral("Add the buttons to learn first."));
        return;
    }
    // From here the session and m_buttons have the same buttons at the same indexes, which
    // showButtons() and the keys of m_namedLines rely on. The list cannot be edited until learning
    // ends.
    m_session.setButtons(m_buttons);
    m_session.setPressesNeeded(m_presses->value());
    m_session.start();
    m_listShowsSession = true;
    // Both maps are keyed by the session's numbers, so entries kept from an earlier run could be
    // taken for this run's presses and buttons.
    m_pressLines.clear();
    m_namedLines.clear();
    tell({});
    refresh();
    // This follows refresh(), which enables Skip and disables Start: a disabled button cannot take
    // the keyboard.
    m_skip->setFocus(Qt::OtherFocusReason);
}

// Records count both during learning and after its end, but not before the first start. The time
// unit is read anew for each record.
void LearnPanel::takePresses(int firstRow)
{
    if (!isVisible() || (!m_session.isLearning() && !m_session.isFinished()))
        return;
    // A negative firstRow starts at the top, and one past the end feeds nothing.
    for (int row = std::max(firstRow, 0); row < m_records.rowCount(); ++row) {
        const Learning::PressReport report = m_session.feed(m_records.recordAt(row), m_timeBase.unitUs());
        // The line is stored before the report is handled, because nameLearnedLine() looks up the
        // agreeing presses here and this press may be one of them.
        m_pressLines.insert(report.press, QPersistentModelIndex(m_records.index(row)));
        take(report);
    }
    refresh();
}

void LearnPanel::take(const Learning::PressReport &report)
{
    // Other outcomes leave the list's names alone and only show their text.
    if (report.outcome == Outcome::Accepted)
        nameLearnedLine(report);
    tell(report.text, report.differences);
}

// The first agreeing press still listed carries the button's name; a line deleted
// meanwhile is passed over.
void LearnPanel::nameLearnedLine(const Learning::PressReport &report)
{
    for (const int press : report.agreeing) {
        // An unknown press number gives an invalid index, which is passed over just like a deleted
        // line.
        const QPersistentModelIndex line = m_pressLines.value(press);
        if (line.isValid()) {
            m_records.setName(line.row(), m_session.progress(report.button).button.name);
            m_namedLines.insert(report.button, line);
            return;
        }
    }
}

// A button learned again gives its name back, unless the user renamed the line since.
void LearnPanel::unnameLine(int button)
{
    // take() also removes the entry, so the button no longer counts for the export even when the
    // user's own name stays on the line.
    const QPersistentModelIndex line = m_namedLines.take(button);
    if (line.isValid() && m_records.nameAt(line.row()) == m_session.progress(button).button.name)
        m_records.setName(line.row(), {});
}

void LearnPanel::skip()
{
    // The last message is cleared only if the session accepted the skip.
    if (m_session.skip())
        tell({});
    refresh();
}

void LearnPanel::redo()
{
    if (m_session.redo())
        tell(QStringLiteral("Presses forgotten."));
    refresh();
}

void LearnPanel::back()
{
    // Read before the session moves: with button 3 current, button 2 is the one learned again and
    // its line gives up its name. At button 0 there is nothing to go back to.
    const int current = m_session.currentButton();
    if (current <= 0) {
        m_dialogs.beep();
        return;
    }
    unnameLine(current - 1);
    m_session.back();
    tell({});
    refresh();
}

void LearnPanel::undoLastPress()
{
    if (m_session.undoLastPress())
        tell(QStringLiteral("Last press undone."));
    else
        m_dialogs.beep();
    refresh();
}

void LearnPanel::finish()
{
    // m_wasLearning still holds the state before this call, which lets refresh() notice the end
    // and move the keyboard on.
    m_session.finish();
    refresh();
}

void LearnPanel::exportRemote()
{
    QList<int> rows;
    // Going by button number puts the rows in the order of the buttons, which a hash does not
    // keep: button 0 on row 7 and button 1 on row 2 give 7, 2. Buttons without a name on a line,
    // or whose line was deleted, are left out.
    for (int button = 0; button < m_session.buttonCount(); ++button) {
        const QPersistentModelIndex line = m_namedLines.value(button);
        if (line.isValid())
            rows << line.row();
    }
    if (rows.isEmpty())
        m_dialogs.beep();
    else
        m_listCommands.exportRows(rows);
}

// ---- what the panel shows --------------------------------------------------------------

void LearnPanel::tell(const QString &text, const QStringList &details)
{
    // An empty text without details clears the label, and does so silently.
    QStringList lines;
    if (!text.isEmpty())
        lines << text;
    lines << details;
    const QString shown = lines.join(QLatin1Char('\n'));
    // The same message twice in a row is neither set nor announced again.
    if (shown == m_status->text())
        return;
    m_status->setText(shown);
    m_status->setAccessibleDescription(shown);
    if (!shown.isEmpty())
        announce(m_status);
}

void LearnPanel::refresh()
{
    const bool learning = m_session.isLearning();
    const bool finished = m_session.isFinished();
    showPrompt(m_session.prompt());
    showButtons();
    for (QWidget *editing :
         std::initializer_list<QWidget *>{m_add, m_addCommon, m_remove, m_newButton, m_presses})
        editing->setEnabled(!learning);
    m_start->setEnabled(!learning);
    m_start->setText(finished ? QStringLiteral("S&tart again") : QStringLiteral("S&tart"));
    for (QPushButton *command : {m_skip, m_redo, m_undo, m_finish})
        command->setEnabled(learning);
    // Back also works after the end, so the last buttons can still be learned again.
    m_back->setEnabled((learning || finished) && m_session.currentButton() > 0);

    m_summary->setVisible(finished);
    m_export->setVisible(finished);
    if (finished) {
        const QString summary = m_session.summary().lines().join(QLatin1Char('\n'));
        m_summary->setText(summary);
        m_summary->setAccessibleDescription(summary);
        // An entry outlasts the deletion of its line, so exportRemote() checks the lines once more
        // and beeps if none is left.
        m_export->setEnabled(!m_namedLines.isEmpty());
        // The commands just went grey: the keyboard goes on to what can follow.
        if (m_wasLearning)
            (m_export->isEnabled() ? m_export : m_start)->setFocus(Qt::OtherFocusReason);
    }
    // Set last, so that the focus moves only in the refresh where learning ends. Later ones, as
    // when more records arrive, leave the keyboard where the user put it.
    m_wasLearning = learning;
}

void LearnPanel::showPrompt(const QString &text)
{
    // refresh() comes here after each change, so an unchanged prompt must stop here or a screen
    // reader would repeat it.
    if (text == m_prompt->text())
        return;
    m_prompt->setText(text);
    m_prompt->setAccessibleName(text);
    m_prompt->setAccessibleDescription(QStringLiteral("What to press next"));
    announce(m_prompt);
}

void LearnPanel::showButtons()
{
    const bool started = m_listShowsSession;
    // Read before clear(), which drops the current row.
    const int current = m_buttonList->currentRow();
    m_buttonList->clear();
    for (int button = 0; button < int(m_buttons.size()); ++button) {
        m_buttonList->addItem(
            started ? buttonLine(m_session.progress(button), button == m_session.currentButton())
                    : buttonLine({m_buttons[size_t(button)], {}, {}, false, {}, {}}, false));
    }
    // While learning the selection follows the session's button. Otherwise the user's row is kept,
    // cut to the last one if the list became shorter.
    if (m_session.isLearning())
        m_buttonList->setCurrentRow(m_session.currentButton());
    else if (current >= 0)
        m_buttonList->setCurrentRow(std::min(current, m_buttonList->count() - 1));
}
