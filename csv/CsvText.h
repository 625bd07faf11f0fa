#pragma once

#include <string>
#include <vector>

// A CSV field, always quoted (inner quotes doubled). A text that a spreadsheet would take for
// a formula (it starts with =, +, -, @, a tab or a carriage return, and is no plain number)
// gets a leading ' first: fixture texts come from outside and must not run as formulas.
std::string CsvField(const std::string& text);
// The fields as one CSV line, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
// The rows of a CSV text as CsvLine writes them (quoted or not, lines ended by CR LF or LF),
// each field as it was before CsvField guarded it.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);
