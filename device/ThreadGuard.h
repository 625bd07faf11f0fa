#pragma once

#include <exception>
#include <functional>
#include <string>

#include "device/SCoreContext.h"

// Runs a worker thread's body; an exception that escapes it is shown to the user as
// "Quantar Manager: <class>: <message>", anything else as "<thread>: Unknown exception!".
// Returns that text, or an empty text when the body returned.
std::string RunGuarded(SCoreContext& context, const std::string& threadName,
                       const std::function<void()>& body);

// The text shown for an exception that left a worker thread.
std::string ExceptionText(const std::exception& e);
