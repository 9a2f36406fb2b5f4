#include "startup/bmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    Main();
    // Start-up that failed before the main window was loaded ends the program.
    if (!mainForm())
        return 0;
    return app.exec();
}
