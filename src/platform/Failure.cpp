#include "platform/Failure.h"

#include <QHash>

QString standardMessage(long code)
{
    static const QHash<long, QString> messages = {
        {3, "Return without GoSub"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {94, "Invalid use of Null"},
    };
    // Codes outside the table, those of database failures above all, carry
    // no standard message of their own.
    return messages.value(code, "Application-defined or object-defined error");
}

bool isDatabaseFailure(long code)
{
    return code == FailureCode::DatabaseError || code == FailureCode::CommandError
           || code == FailureCode::ProviderNotFound || code == FailureCode::ConnectionClosed;
}
