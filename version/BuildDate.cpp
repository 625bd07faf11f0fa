/*
 * Turns a compiler's date text into a QDate by splitting it at blanks and finding the month by its
 * position in a table.
 */
#include "BuildDate.h"

#include <QString>
#include <QStringList>

bool ParseBuildDate(const std::string& text, QDate& date) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = QString::fromStdString(text).split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    bool dayOk = false, yearOk = false;
    const int day = parts[1].toInt(&dayOk);
    const int year = parts[2].toInt(&yearOk);
    if (!dayOk || !yearOk)
        return false;
    // Cleared only after the checks, so a false result leaves the caller's date as it was.
    date = QDate();
    for (int month = 0; month < 12; ++month)
        if (parts[0] == kMonths[month])
            date = QDate(year, month + 1, day);
    return true;
}
