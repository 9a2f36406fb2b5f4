/*
 * Loads libpq at run time and fills one LibPq table with the addresses of the functions it lists.
 * The table is built on the first call and returned by every later call, or nullptr when the
 * library or any one of its names cannot be found.
 */
#include "db/LibPq.h"

#include <QLibrary>
#include <optional>
#include <type_traits>

const LibPq *loadLibPq()
{
    // The table is a function-local static, so the load runs once, even when the first calls come
    // concurrently. A failure is kept too, and later calls return nullptr without trying again.
    static const std::optional<LibPq> table = []() -> std::optional<LibPq> {
        // Major version 5 makes QLibrary look for the versioned file name. Destroying the QLibrary
        // object at the end of the lambda does not unload the library, so the resolved addresses
        // stay valid.
        QLibrary library("pq", 5);
        if (!library.load())
            return std::nullopt;
        LibPq functions;
        bool complete = true;
        // take casts each resolved address to the exact pointer type of the member it fills.
        // complete turns false at the first name that resolves to null and stays false, while the
        // remaining names are still tried.
        auto take = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            complete = complete && function;
        };
        take(functions.PQsendQuery, "PQsendQuery");
        take(functions.PQsetSingleRowMode, "PQsetSingleRowMode");
        take(functions.PQgetResult, "PQgetResult");
        take(functions.PQresultStatus, "PQresultStatus");
        take(functions.PQclear, "PQclear");
        take(functions.PQnfields, "PQnfields");
        take(functions.PQresultErrorMessage, "PQresultErrorMessage");
        take(functions.PQerrorMessage, "PQerrorMessage");
        take(functions.PQfname, "PQfname");
        take(functions.PQftype, "PQftype");
        take(functions.PQgetisnull, "PQgetisnull");
        take(functions.PQgetvalue, "PQgetvalue");
        take(functions.PQgetlength, "PQgetlength");
        take(functions.PQunescapeBytea, "PQunescapeBytea");
        take(functions.PQfreemem, "PQfreemem");
        take(functions.PQconsumeInput, "PQconsumeInput");
        take(functions.PQisBusy, "PQisBusy");
        take(functions.PQsocket, "PQsocket");
        take(functions.PQcmdTuples, "PQcmdTuples");
        take(functions.PQstatus, "PQstatus");
        take(functions.PQputCopyData, "PQputCopyData");
        take(functions.PQputCopyEnd, "PQputCopyEnd");
        // A table with any member missing is dropped whole, so callers never get one that is
        // partly filled.
        return complete ? std::optional(functions) : std::nullopt;
    }();
    return table ? &*table : nullptr;
}
