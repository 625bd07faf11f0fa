#pragma once

#include <QString>

// A tool tip that looks like markup is shown as rich text. Texts from files and fixtures go
// into tips through this: always rich text, escaped, so they show as they stand, with their
// line breaks.
QString EscapedToolTip(const QString& text);
