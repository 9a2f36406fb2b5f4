#include "app/bmMain.h"
#include "settings/InitGlobal.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The usage shown by --help, with the folders of this copy of the program.
QString usageText()
{
    const QString bin = QDir::cleanPath(programFolder());
    const QString dat = QDir::cleanPath(bin + "/../DAT");
    const QString log = QDir::cleanPath(bin + "/../LOG");
    const QString base = programBaseName();
    const QString perUser = QSettings(QSettings::IniFormat, QSettings::UserScope, "QN3", "QN3").fileName();
    return QStringLiteral("Usage: autozel [--help | --version]\n"
                          "\n"
                          "AutoZEL %1 (訂席資料轉入) carries banquet reservations into the POS database.\n"
                          "Without these options it opens its window; one copy runs for each user account.\n"
                          "\n"
                          "Folders, found from the location of the program file:\n"
                          "  program           %2/%3\n"
                          "  message database  %2/VXMSG.MDB (another name with VXMSG= in the settings)\n"
                          "  settings          %4/VXPARAM.INI (code page 950, section [PARAM], key GCNT\n"
                          "                    names the POS database)\n"
                          "  run log           %5/%3.LOG (code page 950)\n"
                          "  error reports     %5/%3.ERR (code page 950; the reasons of failed connections\n"
                          "                    are in the run log too)\n"
                          "  per-user settings %6\n"
                          "\n"
                          "  -h, --help        show this text and exit\n"
                          "  --version         show the version and exit\n"
                          "\n"
                          "See autozel(1).\n")
        .arg(QStringLiteral(AUTOZEL_VERSION), bin, base, dat, log, perUser);
}

// --help and --version are answered on the terminal, before any window, the
// one-copy lock or a file of the store is touched; the exit code, or nothing
// when the program is to start.
std::optional<int> answerCommandLine(int argc, char *argv[])
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (!help && !version)
        return std::nullopt;
    // A console application only: it needs no graphical session.
    QCoreApplication core(argc, argv);
    const QByteArray text = help ? usageText().toUtf8() : QByteArray("AutoZEL " AUTOZEL_VERSION "\n");
    return std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout)
                       == static_cast<size_t>(text.size())
                   && std::fflush(stdout) == 0
               ? 0
               : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    app.setApplicationVersion(AUTOZEL_VERSION);
    // The menu entry's icon on every window, and the entry a Wayland desktop
    // matches the windows with.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/autozel-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    QGuiApplication::setDesktopFileName("autozel");
    Main();
    // Start-up that failed before the main window was loaded ends the program.
    const int exitCode = mainForm() ? app.exec() : 0;
    EndMain();
    return exitCode;
}
