#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Small helpers for the kernel's sysfs. Its texts come from the devices (a USB serial, a
// product string) and are outside input: they are cleaned before use and never become part
// of a path.
namespace sysfs {

// The first line of an attribute file, without trailing blanks; empty when unreadable.
std::optional<std::string> ReadAttribute(const std::string& path);
// A device text for display and matching: printable ASCII only, at most maxChars.
std::string CleanText(const std::string& text, std::size_t maxChars);
// A hexadecimal attribute such as idVendor.
std::optional<unsigned> ReadHex(const std::string& path);
// A decimal attribute such as busnum.
std::optional<unsigned> ReadDecimal(const std::string& path);
// True for a directory entry name made only of letters, digits, '-', '.', ':' and '_'
// that is not "." or "..": safe to join to a path.
bool IsPlainName(const std::string& name);
// True when name is prefix followed by one or more digits, e.g. ttyUSB12.
bool IsNumberedName(const std::string& name, const std::string& prefix);
// The final component of a symbolic link's target, e.g. the driver's name.
std::optional<std::string> LinkBaseName(const std::string& path);
// The canonical path, or empty.
std::optional<std::string> RealPath(const std::string& path);
// Writes text to an attribute; false when that is not permitted.
bool WriteAttribute(const std::string& path, const std::string& text);

}  // namespace sysfs
