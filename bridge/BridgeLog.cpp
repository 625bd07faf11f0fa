/*
 * Passes driver messages to the given log or to stderr.
 */
#include "bridge/BridgeLog.h"

#include <iostream>

void WriteBridgeLog(const BridgeLog& log, const std::string& line) {
    if (log)
        log(line);
    else
        std::cerr << line << std::endl;
}
