#pragma once

#include <QString>

// The history server is named by a libpq connection URI
// (postgresql://user@host:port/database?sslmode=...). Its password never travels with it:
// libpq finds it in ~/.pgpass, PGPASSFILE or a service file.

// history::kOk, or the error code of a URL that is none or that holds a password; detail
// says what is wrong without repeating a password.
int CheckHistoryServerUrl(const QString& url, QString& detail);

// The URL as it may be shown, logged or stored: any password in it left out.
QString HistoryServerUrlForDisplay(const QString& url);
