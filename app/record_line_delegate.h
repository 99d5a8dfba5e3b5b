#pragma once

#include <QCache>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>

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
    // Each line's code tag is drawn at the right edge of the list, with a mark when it is
    // the reference's code. A line reaching under its tag is shown cut short before it
    // with "…"; the line's text itself stays as it is.
    void setTags(const LineTags *tags);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void measureRows(int first, int last);
    // The list keeps one font, so the text alone identifies a layout; a layout holds only
    // the characters that can show left of visibleWidth, or, with tagRoom not negative
    // and the text reaching past it, those that end left of tagRoom and "…".
    const QStaticText &layoutOf(const QString &text, const QFont &font, int visibleWidth, int tagRoom) const;
    int tagWidth(const QString &text, const QFont &font) const;

    struct ShownTag {
        QString text;
        QFont font;
        QRect box;
    };
    // A line's tag where it is drawn, in the list's viewport; none for a line without.
    std::optional<ShownTag> shownTag(const QStyleOptionViewItem &item, int row) const;
    QRect tagBox(const QStyleOptionViewItem &item, int row) const;
    void paintTag(QPainter *painter, const QStyleOptionViewItem &item, int row) const;

    QListView *m_list;
    const LineTags *m_tags = nullptr;
    int tagRoom(const QStyleOptionViewItem &option) const;

    int m_widestLine = 0;
    struct LineLayout {
        QStaticText layout;
        int visibleWidth;
        int tagRoom;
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
