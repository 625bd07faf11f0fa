#pragma once

#include <QDate>
#include <string>

// A compiler's build date, "Dec 31 2012" (month abbreviation, day, year, apart by blanks;
// the English abbreviations, case-sensitive). An unknown month gives the null date.
// False when the day or the year is no number, or the text has not three parts.
bool ParseBuildDate(const std::string& text, QDate& date);
