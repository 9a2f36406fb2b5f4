#include "startup/bmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    Main();
    // Start-up that failed before the main window was loaded ends the program.
    const int exitCode = mainForm() ? app.exec() : 0;
    EndMain();
    return exitCode;
}
