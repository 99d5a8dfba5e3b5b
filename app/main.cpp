#include "main_window.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the application name: a display name would be appended to the caption.
    QApplication::setApplicationName(QString::fromLatin1(TForm1::ApplicationTitle));

    TForm1 Form1;
    // Centred on the desktop for when the user restores it from maximised.
    if (const QScreen *screen = Form1.screen())
        Form1.setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, Form1.size(), screen->availableGeometry()));
    Form1.showMaximized();
    return app.exec();
}
