/*
 * Checks a history server URL and masks passwords in it for display. The check takes the URI forms
 * only, leaves the parsing to libpq and searches the parsed options, so it finds a password given
 * in the user part as well as one among the parameters. Nothing connects to the server here.
 */
#include "history/HistoryServerUrl.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <memory>

#include "history/HistoryErrors.h"

namespace {
struct SConninfoFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

bool IsUri(const QString& url) {
    return url.startsWith("postgresql://") || url.startsWith("postgres://");
}
}  // namespace

int CheckHistoryServerUrl(const QString& url, QString& detail) {
    // Tested first because libpq's parser would also accept the keyword form ("host=...").
    if (!IsUri(url)) {
        detail = QStringLiteral("%1 does not start with postgresql://")
                     .arg(HistoryServerUrlForDisplay(url));
        return history::kServerUrlInvalid;
    }
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, SConninfoFree> options(
        PQconninfoParse(url.toUtf8().constData(), &error));
    // A null result without a message means that libpq ran out of memory. The message is copied
    // before PQfreemem releases it.
    if (!options) {
        detail = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        return history::kServerUrlInvalid;
    }
    // The array ends at a null keyword. An empty password counts as none.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val) {
            detail = QStringLiteral(
                         "put the password into ~/.pgpass (mode 0600) or the file "
                         "PGPASSFILE names, and leave it out of %1")
                         .arg(HistoryServerUrlForDisplay(url));
            return history::kServerUrlHasPassword;
        }
    }
    return history::kOk;
}

QString HistoryServerUrlForDisplay(const QString& url) {
    QString shown = url;
    // user:password@ in the authority, and password=... among the parameters.
    static const QRegularExpression userInfo(R"(^([a-z]+://[^:@/?#]*):[^@/?#]*@)");
    static const QRegularExpression parameter(R"(([?&])password=[^&#]*&?)");
    // A keyword form ("host=... password=...") is no URL, but may still be shown in an error.
    static const QRegularExpression keyword(R"(password\s*=\s*('[^']*'|\S*))");
    // The order matters: "?password=y&sslmode=require" becomes "?sslmode=require" in the second
    // step, whereas the keyword pattern, run earlier, would swallow everything up to the next
    // blank.
    shown.replace(userInfo, "\\1@");
    shown.replace(parameter, "\\1");
    shown.replace(keyword, "password=...");
    if (shown.endsWith('?') || shown.endsWith('&'))
        shown.chop(1);
    return shown;
}
