#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws record lines from laid-out text kept between paints. A record line is hundreds
// of characters, and the list repaints every visible line whenever a record arrives:
// laying them all out again each time cost more than the rest of capture together.
class RecordLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    // The list keeps one font, so the text alone identifies a layout.
    const QStaticText &layoutOf(const QString &text, const QFont &font) const;

    mutable QCache<QString, QStaticText> m_layouts{256};
};
