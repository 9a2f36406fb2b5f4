#pragma once

#include <QString>

// The one failure the program raises: a code and a description, as the error
// reporters write them. Thrown by the platform and database layers, caught by
// the procedure that owns the work.
struct Failure {
    long code = 0;
    QString description;
};

// The standard message of a failure code, written by the silent reporter in
// place of the description that the failing component supplied.
QString standardMessage(long code);

// Failure codes the program raises itself, named after what went wrong.
namespace FailureCode {
constexpr long InvalidCall = 5;            // bad argument
constexpr long OutOfMemory = 7;
constexpr long TypeMismatch = 13;
constexpr long FileNotFound = 53;
constexpr long DiskFull = 61;
constexpr long PermissionDenied = 70;
constexpr long PathFileAccess = 75;
constexpr long PathNotFound = 76;
constexpr long NoCurrentRecord = 3021;      // end of a record set reached
constexpr long ItemNotFound = 3265;         // no such field
constexpr long ObjectClosed = 3704;         // record set or connection closed
constexpr long ProviderNotFound = 3706;
constexpr long ConnectionClosed = 3709;
constexpr long DatabaseError = -2147467259; // failure reported by a database driver
constexpr long CommandError = -2147217900;  // a statement the database refused
}

// True for the codes of a connection or statement that the database client
// could not carry out; their description is the driver's own reason.
bool isDatabaseFailure(long code);
