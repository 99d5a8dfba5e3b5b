/*
 * Shows the main window and runs Qt's event loop until exit.
 */
#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TForm1::setApplicationTitle();
    TForm1 Form1;
    Form1.showAtStart();
    return app.exec();
}
