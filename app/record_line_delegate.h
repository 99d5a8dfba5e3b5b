#pragma once

#include <QCache>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class LineTags;
class QListView;

// Draws the record list's lines from laid-out text kept between paints. A record line is
// hundreds of characters, and the list repaints every visible line whenever a record
// arrives: laying them all out again each time cost more than the rest of capture.
//
// The list uses one size for all its lines (measuring every line on each insert would
// cost quadratic time); this delegate makes that size as wide as the widest line so
// far, so every line can be scrolled to its end.
class RecordLineDelegate : public QStyledItemDelegate {
public:
    explicit RecordLineDelegate(QListView *list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Each line's code tag is drawn at the right edge of the list, over the line's end,
    // with a mark when it is the reference's code; the line's text stays as it is.
    void setTags(const LineTags *tags);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void measureRows(int first, int last);
    // The list keeps one font, so the text alone identifies a layout; a layout holds only
    // the characters that can show left of visibleWidth.
    const QStaticText &layoutOf(const QString &text, const QFont &font, int visibleWidth) const;
    int tagWidth(const QString &text, const QFont &font) const;

    void paintTag(QPainter *painter, const QStyleOptionViewItem &item, int row) const;

    QListView *m_list;
    const LineTags *m_tags = nullptr;
    int tagRoom(const QStyleOptionViewItem &option) const;

    int m_widestLine = 0;
    struct LineLayout {
        QStaticText layout;
        int visibleWidth;
    };
    mutable QCache<QString, LineLayout> m_layouts{256};
    // Tag widths by text, plain and bold, in the font they were measured in: few tags
    // recur on many lines.
    struct TagWidths {
        QFont font;
        QHash<QString, int> byText;
    };
    mutable TagWidths m_tagWidths[2];
};
