#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The window's menu bar and its commands. Features add menus and entries through it:
// menu() finds or makes a menu by title, in the order asked for.
class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent = nullptr);

    QMenu *viewMenu() const { return m_view; }
    QMenu *decodeMenu() const { return m_decode; }
    // A new menu placed before the View menu (a File menu goes first), or the one with
    // that title.
    QMenu *menuBefore(const QString &title, QMenu *before);

    // Every command of the window is made here: its keys work wherever the focus is in
    // the window, as the bar sits inside it rather than as a top level of its own. An
    // empty key sequence gives a command without keys.
    static QAction *makeAction(QObject *parent, const QString &text, const QList<QKeySequence> &keys,
                               const char *objectName = nullptr);
    // The same, appended to menu.
    static QAction *addCommand(QMenu *menu, const QString &text, const QList<QKeySequence> &keys);

    QAction *zoomIn = nullptr;
    QAction *zoomOut = nullptr;
    QAction *fit = nullptr;
    QAction *actualSize = nullptr;
    QAction *showOverlay = nullptr;
    QAction *calibrate = nullptr;
    QAction *setTimeUnit = nullptr;

protected:
    // The bar sits in a strip of its own without a layout: it grows with every menu added,
    // so none hides behind the extension button.
    void actionEvent(QActionEvent *event) override;

private:
    QMenu *m_view = nullptr;
    QMenu *m_decode = nullptr;
};
