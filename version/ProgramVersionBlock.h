#pragma once

#include <string>

// The program's own version block, compiled in: "ProductName", "FileDescription",
// "LegalCopyright", "Comments", "FileVersion", "ServiceMail", "WebPage".
// A name the block does not hold gives an empty text.
std::string ProgramVersionValue(const std::string& name);

// "1.2.3.4" (numbers apart by blanks, commas or points) as "Version  1.2.3  Build 4";
// without a fourth number no build part, without withThird only "1.2"; a text without
// numbers gives "Version  0".
std::string FormatVersionText(const std::string& fileVersion, bool withThird = true);
