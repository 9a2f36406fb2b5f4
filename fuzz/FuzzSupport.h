#pragma once

// Shared set-up of the fuzz targets: a Qt application, a seam that answers
// every message box at once and never waits, no report or log files, and the
// store settings picked from the first input byte.

#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Failures are reported through message boxes; a fuzz run must neither block
// on one nor sleep in a pause.
class QuietSeam : public platform::Seam {
public:
    platform::Answer messageBox(const QString &, platform::Icon, platform::Buttons buttons, const QString &) override
    {
        return buttons == platform::Buttons::Ok || buttons == platform::Buttons::OkCancel ? platform::Answer::Ok
                                                                                          : platform::Answer::Yes;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    void beep() override {}
    void setPointer(platform::Pointer) override {}
    void processEvents() override {}
    void pause(int) override {}
    void sendKey(int, Qt::KeyboardModifiers) override {}
    // Nothing under test may end the program; if it tries, that is a finding.
    void endProgram() override { abort(); }
    QString defaultPrinterName() override { return {}; }
};

// Creates the application once and makes every report go nowhere.
inline void setUp(int *argc, char ***argv)
{
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    static QCoreApplication app(qtArgc, qtArgv);
    static QuietSeam quiet;
    platform::installSeam(&quiet);
    gErrFile.clear();
    gLogFile.clear();
}

// Stops the run with a message when a property of a result does not hold.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "property violated: %s\n", what);
        abort();
    }
}

// The calendar styles the program knows; the last entry stands for a
// pattern of the store's own, taken from the input.
inline const std::array<QString, 7> kCalendarStyles = {"CC/MM/DD", "YYYY/MM/DD", "YY/MM/DD", "YYMMDD",
                                                       "CCMMDD",   "YYYY/MM",    QString()};
inline const std::array<QString, 5> kDateSeps = {"/", "-", ".", "", "年"};
inline const std::array<QString, 3> kDateDelims = {"'", "#", "TO_DATE"};

// Sets gCalendarFmt, gDateSep and gDateDelim from one byte (style = b % 7,
// separator = b / 7 % 5, delimiter = b / 35 % 3); a pattern style uses
// pattern, or a fixed one when that is empty.
inline void applySettings(uint8_t b, const QString &pattern = QString())
{
    const QString &style = kCalendarStyles[b % 7];
    gCalendarFmt = !style.isEmpty() ? style : !pattern.isEmpty() ? pattern : QStringLiteral("YYYY年MM月DD日");
    gDateSep = kDateSeps[b / 7 % 5];
    gDateDelim = kDateDelims[b / 35 % 3];
}

// The input as UTF-8 text (invalid sequences become U+FFFD).
inline QString utf8(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input as UTF-8 text cut at the first line feed into two fields
// (the second empty when there is none).
inline std::pair<QString, QString> twoFields(const uint8_t *data, size_t size)
{
    const QString text = utf8(data, size);
    const qsizetype lf = text.indexOf(u'\n');
    if (lf < 0)
        return {text, QString()};
    return {text.left(lf), text.mid(lf + 1)};
}

} // namespace fuzz

// Each target defines this with fuzz::setUp.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
