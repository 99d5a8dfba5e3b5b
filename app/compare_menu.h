#pragma once

#include <QMenu>

// The Compare menu: pin the selected record as the reference, unpin it, lay the decoded
// record's ideal signal over it, and skip to the next line whose code changes.
class CompareMenu : public QMenu {
    Q_OBJECT
public:
    explicit CompareMenu(QWidget *parent = nullptr);

    QAction *setReference = nullptr;
    QAction *clearReference = nullptr;
    QAction *showReencoded = nullptr;
    QAction *nextDifferentCode = nullptr;
};
