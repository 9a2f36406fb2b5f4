#pragma once

#include <libpq-fe.h>

// libpq's functions, taken from the library that Qt's PostgreSQL driver has
// loaded: linking libpq into the program would load it, and the libraries
// it needs, at every start, also on workstations without PostgreSQL. The
// streaming reader, the COPY writer and the answer deadline share them.
struct LibPq {
    decltype(&::PQsendQuery) PQsendQuery = nullptr;
    decltype(&::PQsetSingleRowMode) PQsetSingleRowMode = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQnfields) PQnfields = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQfname) PQfname = nullptr;
    decltype(&::PQftype) PQftype = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQisBusy) PQisBusy = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQcmdTuples) PQcmdTuples = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQputCopyData) PQputCopyData = nullptr;
    decltype(&::PQputCopyEnd) PQputCopyEnd = nullptr;
};

// The functions, loaded once; nullptr when libpq or one of them is missing.
const LibPq *loadLibPq();
