#pragma once

#include <string>
#include <vector>

// The columns of the terminal that fd writes to: its window size, else COLUMNS, else 80. 0 when
// fd is no terminal: a file or a pipe has no width.
int TerminalColumns(int fd);

// The columns a text takes, one a character.
int TextColumns(const std::string& text);

// The text cut so that it ends before the last of columns: a line that reaches it would wrap,
// and a redraw in place would leave its broken end behind.
std::string FitLine(const std::string& text, int columns);

// The text broken at blanks into lines of at most width columns; only a word longer than width
// is cut. An empty text gives one empty line.
std::vector<std::string> WrapWords(const std::string& text, int width);
