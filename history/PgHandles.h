#pragma once

#include <libpq-fe.h>

#include <memory>

// Owners of libpq's connection and result handles.
struct SPgFinish {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct SPgClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgConnection = std::unique_ptr<PGconn, SPgFinish>;
using PgResult = std::unique_ptr<PGresult, SPgClear>;
