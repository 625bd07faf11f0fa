#pragma once

#include <functional>
#include <string>

// Where a driver says what it could not do and why; empty: standard error.
using BridgeLog = std::function<void(const std::string&)>;

void WriteBridgeLog(const BridgeLog& log, const std::string& line);
