#pragma once

#include <string>

class CRELog;
class QWidget;

// Creates the folder with all missing parents. On failure shows "Could not create path %s",
// logs it in red and returns false.
bool CreatePath(const std::string& path, CRELog* log, QWidget* parent);
