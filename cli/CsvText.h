#pragma once

#include <string>
#include <vector>

// A CSV field, always quoted (inner quotes doubled). A text that a spreadsheet would take for
// a formula (it starts with =, +, -, @, a tab or a carriage return, and is no plain number)
// gets a leading ' first: fixture texts come from outside and must not run as formulas.
std::string CsvField(const std::string& text);
// The fields as one CSV line, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
