#include "app/record_line_delegate.h"

#include "app/line_tags.h"
#include "app/readable_colour.h"
#include "app/record_list_model.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScopeGuard>
#include <QTextLayout>

#include <optional>

namespace {

// Lines longer than this are kept whole but shown only this far: laying out the text
// of an 8 MiB record would stall the window.
constexpr int ShownCharacters = 1 << 16;
// No glyph is narrower than a pixel, so a line is measured no further than this many
// characters past the view's right edge, rounded up to steps this long.
constexpr int MeasuredStep = 4096;

// How many leading characters of text can put ink left of x: every glyph that starts
// left of x plus the ink a glyph may reach left of its start. Every visible line is
// painted again when a record arrives, and a record line runs far past the view's edge:
// drawing only these characters spares most of the glyphs, and the ones drawn sit where
// the whole line puts them.
// The layout's text laid out as one line, unwrapped.
QTextLine oneLine(QTextLayout &layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

int charactersLeftOf(const QString &text, const QFont &font, int x)
{
    const int reach = x + std::max(0, -QFontMetrics(font).minLeftBearing()) + 1;
    const QString measured = text.left((reach / MeasuredStep + 1) * MeasuredStep);
    QTextLayout layout(measured, font);
    const QTextLine line = oneLine(layout);
    if (!line.isValid() || line.naturalTextWidth() <= reach)
        return int(measured.size());
    // The character under reach and the one after it, whose shaping may touch the one before.
    const int under = line.xToCursor(reach, QTextLine::CursorOnCharacter);
    return std::min(int(measured.size()), under + 2);
}

// The leading characters of text that end left of x, followed by "…", when the text
// reaches past x; nothing when it ends left of x. Measured no further than x, as above.
std::optional<QString> elidedBefore(const QString &text, const QFont &font, int x)
{
    const QString measured = text.left((std::max(x, 0) / MeasuredStep + 1) * MeasuredStep);
    QTextLayout layout(measured, font);
    const QTextLine line = oneLine(layout);
    if (!line.isValid() || line.naturalTextWidth() <= x)
        return std::nullopt;
    const QString ellipsis(QChar(0x2026));
    const int room = x - QFontMetrics(font).horizontalAdvance(ellipsis);
    if (room < 0)
        return QString();
    // Whole characters only: the one under room and any whose end passes it go.
    int kept = line.xToCursor(room, QTextLine::CursorOnCharacter);
    while (kept > 0 && line.cursorToX(kept) > room)
        kept = layout.previousCursorPosition(kept);
    return measured.left(kept) + ellipsis;
}

int textMargin(const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

RecordLineDelegate::RecordLineDelegate(QListView *list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
    // Connected after the view's own handler, which only schedules its layout: the
    // width is known by the time the layout runs.
    connect(list->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { measureRows(first, last); });
}

void RecordLineDelegate::measureRows(int first, int last)
{
    const QFontMetrics metrics(m_list->font());
    for (int row = first; row <= last; ++row) {
        const QString text = m_list->model()->index(row, 0).data().toString();
        m_widestLine = std::max(m_widestLine, metrics.horizontalAdvance(text.left(ShownCharacters)));
    }
}

QSize RecordLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem empty = option;
    initStyleOption(&empty, index);
    empty.text.clear();
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &empty, QSize(), widget);
    size.setHeight(std::max(size.height(), empty.fontMetrics.height()));
    size.setWidth(m_widestLine + 2 * textMargin(widget) + tagRoom(option));
    return size;
}

void RecordLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Only the characters up to the right edge of the view can show.
    const int visibleWidth = std::max(m_list->viewport()->width() - item.rect.left(), 0);
    const QString text = item.text.left(ShownCharacters);
    item.text.clear();
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus frame as the style draws them, without the text.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const auto tag = qScopeGuard([&] { paintTag(painter, item, index.row()); });
    if (text.isEmpty())
        return;

    const int margin = textMargin(widget);
    const QRect area = item.rect.adjusted(margin, 0, -margin, 0);
    // A tag covers the line's end: the text stops short of it, with "…" for the rest.
    const QRect tagArea = tagBox(item, index.row());
    const int tagRoom = tagArea.isNull() ? -1 : std::max(tagArea.left() - margin - area.left(), 0);
    const QStaticText &layout = layoutOf(text, item.font, visibleWidth - margin, tagRoom);
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;

    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->setClipRect(area, Qt::IntersectClip);
    painter->drawStaticText(QPointF(area.left(), area.top() + (area.height() - layout.size().height()) / 2),
                            layout);
    painter->restore();
}

void RecordLineDelegate::setTags(const LineTags *tags)
{
    m_tags = tags;
    if (m_tags)
        connect(m_tags, &LineTags::changed, m_list->viewport(), qOverload<>(&QWidget::update));
}

// Room beside the widest line for a tag as wide as tags get, so that scrolled to its end
// a line shows all of its text left of the tag.
int RecordLineDelegate::tagRoom(const QStyleOptionViewItem &option) const
{
    if (!m_tags)
        return 0;
    QFont font = option.font;
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("= Panasonic FFFFFFFF:FFFF"))
           + 2 * textMargin(option.widget);
}

std::optional<RecordLineDelegate::ShownTag> RecordLineDelegate::shownTag(const QStyleOptionViewItem &item,
                                                                         int row) const
{
    const CodeTag::Tag *tag = m_tags ? m_tags->tagAt(row) : nullptr;
    const QString name =
        QString::fromUtf8(m_list->model()->index(row, 0).data(RecordListModel::NameRole).toByteArray());
    if (!tag && name.isEmpty())
        return std::nullopt;
    const bool same = tag && m_tags->sameAsReference(row);
    ShownTag shown;
    // The line's name leads its tag; "=" marks the reference's code.
    shown.text = tag ? (same ? QStringLiteral("= ") + tag->text : tag->text) : QString();
    if (!name.isEmpty())
        shown.text = shown.text.isEmpty() ? name : name + QStringLiteral(" · ") + shown.text;
    shown.font = item.font;
    shown.font.setBold(same);
    const int width = tagWidth(shown.text, shown.font) + 2 * textMargin(item.widget);
    const int right = m_list->viewport()->width();
    shown.box = QRect(right - width, item.rect.top(), width, item.rect.height());
    return shown;
}

QRect RecordLineDelegate::tagBox(const QStyleOptionViewItem &item, int row) const
{
    const auto tag = shownTag(item, row);
    return tag ? tag->box : QRect();
}

void RecordLineDelegate::paintTag(QPainter *painter, const QStyleOptionViewItem &item, int row) const
{
    const auto shown = shownTag(item, row);
    if (!shown)
        return;
    const QString &text = shown->text;
    const QFont &font = shown->font;
    const QRect &box = shown->box;
    const int margin = textMargin(item.widget);
    const bool selected = item.state & QStyle::State_Selected;
    painter->save();
    const QColor fill = item.palette.color(selected ? QPalette::Highlight : QPalette::AlternateBase);
    painter->fillRect(box, fill);
    painter->setPen(
        ReadableColour::on(fill, item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text)));
    painter->setFont(font);
    painter->drawText(box.adjusted(margin, 0, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

const QStaticText &RecordLineDelegate::layoutOf(const QString &text, const QFont &font, int visibleWidth,
                                                int tagRoom) const
{
    if (const LineLayout *cached = m_layouts.object(text);
        cached && cached->visibleWidth == visibleWidth && cached->tagRoom == tagRoom)
        return cached->layout;
    std::optional<QString> elided;
    if (tagRoom >= 0 && tagRoom < visibleWidth)
        elided = elidedBefore(text, font, tagRoom);
    auto *entry =
        new LineLayout{QStaticText(elided ? *elided : text.left(charactersLeftOf(text, font, visibleWidth))),
                       visibleWidth, tagRoom};
    entry->layout.setTextFormat(Qt::PlainText);
    entry->layout.prepare(QTransform(), font);
    m_layouts.insert(text, entry);
    return entry->layout;
}

int RecordLineDelegate::tagWidth(const QString &text, const QFont &font) const
{
    TagWidths &widths = m_tagWidths[font.bold() ? 1 : 0];
    if (font != widths.font) {
        widths.font = font;
        widths.byText.clear();
    }
    if (const auto known = widths.byText.constFind(text); known != widths.byText.constEnd())
        return *known;
    // Generic tags carry their bits, so a long capture may bring many.
    if (widths.byText.size() >= 4096)
        widths.byText.clear();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths.byText.insert(text, width);
    return width;
}
