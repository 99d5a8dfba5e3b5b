#include "record_line_delegate.h"

#include <QApplication>
#include <QPainter>

void RecordLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // No glyph is narrower than a pixel, so a line shows at most this many characters;
    // an 8 MiB record is not laid out whole.
    const QString text = item.text.left(std::max(item.rect.width(), 0));
    item.text.clear();
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus frame as the style draws them, without the text.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (text.isEmpty())
        return;

    const QStaticText &layout = layoutOf(text, item.font);
    // The style's own text margin in item views.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = item.rect.adjusted(margin, 0, -margin, 0);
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

const QStaticText &RecordLineDelegate::layoutOf(const QString &text, const QFont &font) const
{
    if (const QStaticText *cached = m_layouts.object(text))
        return *cached;
    auto *layout = new QStaticText(text);
    layout->setTextFormat(Qt::PlainText);
    layout->prepare(QTransform(), font);
    m_layouts.insert(text, layout);
    return *layout;
}
