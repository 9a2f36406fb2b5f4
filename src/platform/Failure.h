#pragma once

#include <QString>

class QFileDevice;

// The one failure the program raises: a code and a description, as the error
// reporters write them. Thrown by the platform and database layers, caught by
// the procedure that owns the work.
struct Failure {
    long code = 0;
    QString description;
};

// Every failure code the program raises, named after what went wrong. The
// numbers are those of the classic runtime and database client, which the
// error reports show.
namespace FailureCode {
constexpr long InvalidCall = 5; // bad argument
constexpr long OutOfMemory = 7;
constexpr long SubscriptOutOfRange = 9; // no such column or element
constexpr long TypeMismatch = 13;
constexpr long BadFileNumber = 52; // a device handle that is not open
constexpr long FileNotFound = 53;
constexpr long DeviceIOError = 57;
constexpr long DiskFull = 61;
constexpr long InputPastEnd = 62; // a line read past the end of a file
constexpr long DeviceUnavailable = 68;
constexpr long PermissionDenied = 70;
constexpr long PathFileAccess = 75; // any other file access error
constexpr long PathNotFound = 76;
constexpr long ObjectNotSet = 91; // no object where one is needed
constexpr long InvalidUseOfNull = 94;
constexpr long NoSuchMember = 438;     // an object without the property asked for (no standard message)
constexpr long PrinterError = 482;     // (no standard message)
constexpr long NoCurrentRecord = 3021; // end of a record set reached
constexpr long ItemNotFound = 3265;    // no such field
constexpr long ObjectClosed = 3704;    // record set or connection closed
constexpr long ProviderNotFound = 3706;
constexpr long ConnectionClosed = 3709;
constexpr long DatabaseError = -2147467259; // failure reported by a database driver
constexpr long CommandError = -2147217900;  // a statement the database refused
} // namespace FailureCode

// The standard message of a failure code, written by the silent reporter in
// place of the description that the failing component supplied.
QString standardMessage(long code);
// A failure of the code with its standard message as description.
Failure standardFailure(long code);

// The description the program's own objects give their failure codes: the
// database client's (3021, 3265, 3704, 3706, 3709) and the printer's (482);
// empty for other codes.
QString clientMessage(long code);

// What an operator reads for a failure: the program's own codes in Chinese
// (the English description, kept in the error file, means nothing to the
// staff), with any detail the failure carries beyond its stock text; a
// database's own reason as the database gave it.
QString operatorMessage(const Failure &failure);

// True for the codes of a connection or statement that the database client
// could not carry out; their description is the driver's own reason.
bool isDatabaseFailure(long code);

// How a file was being used when it failed.
enum class FileUse { Read, Write };

// The failure of a file operation on path from the system's error number:
// 61 disk full, 70 permission denied, 53 file not found (in a folder that
// exists), 76 path not found, 75 any other access error.
Failure fileFailure(const QString &path, int err);
// The failure of a file device (QFile, QSaveFile) that could not be opened,
// read or written, with the codes above. Qt reports a refused open as
// OpenError, so the cause is asked of the file system.
Failure fileFailure(const QFileDevice &file, FileUse use);
