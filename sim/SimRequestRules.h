#pragma once

#include <string>

#include "wire/Telegram.h"

// The layout of every request the fixture knows: its length and the values its fixed fields
// may take. A request outside it is a fault of the host, whatever the fixture answers.
struct SSimRequestCheck {
    bool knownCommand = false;  // a command of the fixture at all
    std::string problem;        // empty: a well-formed request
};

// Checks a request addressed to the controller or the control panel by its start character,
// command, length and fixed values. The running program is not looked at here.
SSimRequestCheck CheckSimRequest(const STelegram& request);

// "$ 0x41 L=2 FE: 03 01" for the descriptions of protocol errors.
std::string DescribeSimRequest(const STelegram& request);
