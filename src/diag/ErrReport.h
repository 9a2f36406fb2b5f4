#pragma once

#include "platform/Failure.h"

#include <QString>
#include <new>

// Error report file and run log; set by InitGlobal, empty before it runs.
extern QString gErrFile;
extern QString gLogFile;
// The shared message text: filled before a message is shown or logged.
extern QString gMsg;

// Beeps, appends the six-line report of the failure to gErrFile and shows it
// to the operator in a warning box; then restores the normal mouse pointer.
// A database failure also puts its reason on one line of the run log.
void ErrReport(const QString &tag, const Failure &failure);
// Appends the report to gErrFile only, with the standard message of the
// failure code in place of its description; a database failure also puts
// its reason on one line of the run log.
void ErrLog(const QString &tag, const Failure &failure);
// Appends "YYYY-MM-DD hh:mm:ss => text" to the run log (or the given file),
// control characters of the text written as visible escapes (\r, \n, \t,
// \x{1b}); false, after a quiet report, when the line could not be written.
bool WriteLog(const QString &text, const QString &file = QString());
// Suspends the program for the whole milliseconds in seconds * 1000.
void basBase_Pause(float seconds);

// Writes the report of a failure to the error file (the description as
// raised) and a database's reason to the run log, and shows nothing: for a
// caller that tells the operator itself, in its own words.
void ErrFile(const QString &tag, const Failure &failure);

// The report text of a failure: lines 2 to 6 of a report, each ended by CR LF.
QString failureReportText(const QString &tag, long code, const QString &message);

// Runs a guarded procedure body: a failure skips the rest of it and is
// reported under the tag (ErrReport), so the procedure returns what it had
// reached.
template <class Body>
void guarded(const QString &tag, Body &&body)
{
    try {
        body();
    } catch (const Failure &failure) {
        ErrReport(tag, failure);
    } catch (const std::bad_alloc &) {
        ErrReport(tag, Failure{FailureCode::OutOfMemory, standardMessage(FailureCode::OutOfMemory)});
    }
}

// As guarded, for the quiet procedures that report with ErrLog.
template <class Body>
void guardedQuiet(const QString &tag, Body &&body)
{
    try {
        body();
    } catch (const Failure &failure) {
        ErrLog(tag, failure);
    } catch (const std::bad_alloc &) {
        ErrLog(tag, Failure{FailureCode::OutOfMemory, standardMessage(FailureCode::OutOfMemory)});
    }
}

// Runs one step of a tolerant procedure: any failure is ignored.
template <class Body>
void tolerant(Body &&body)
{
    try {
        body();
    } catch (...) {}
}
