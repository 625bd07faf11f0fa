/*
 * Measures the terminal and fits text to it by cutting or wrapping. Lengths are counted in code
 * points, so no cut falls inside a UTF-8 sequence.
 */
#include "TerminalWidth.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "wire/NumberText.h"

int TerminalColumns(int fd) {
    if (!isatty(fd))
        return 0;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // A terminal that tells no size (a serial console); the shell may know it.
    if (const char* columns = std::getenv("COLUMNS")) {
        // Text that is no number, and values outside 1 to 9999, fall through to 80.
        const std::optional<long long> value = ParseNumberText(QString::fromUtf8(columns));
        if (value && *value > 0 && *value < 10000)
            return static_cast<int>(*value);
    }
    return 80;
}

int TextColumns(const std::string& text) {
    return static_cast<int>(QString::fromStdString(text).toUcs4().size());
}

std::string FitLine(const std::string& text, int columns) {
    // At 80 columns 79 characters remain; at least one is kept however narrow the terminal.
    const int room = std::max(columns - 1, 1);
    const QList<uint> characters = QString::fromStdString(text).toUcs4();
    if (characters.size() <= room)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), room)
        .toStdString();
}

std::vector<std::string> WrapWords(const std::string& text, int width) {
    width = std::max(width, 1);
    std::vector<std::string> lines;
    QString line;
    for (const QString& word : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) {
        QList<uint> rest = word.toUcs4();
        // The 1 is the blank before the word: at width 10 after "error", 10 - 5 - 1 = 4, so "code"
        // still fits and fills the line exactly.
        const int room =
            line.isEmpty() ? width : width - static_cast<int>(line.toUcs4().size()) - 1;
        if (rest.size() <= room) {
            line += (line.isEmpty() ? "" : " ") + word;
            continue;
        }
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
        line.clear();
        // A word wider than a whole line is cut: nothing else fits it in.
        while (rest.size() > width) {
            lines.push_back(
                QString::fromUcs4(reinterpret_cast<const char32_t*>(rest.constData()), width)
                    .toStdString());
            rest.remove(0, width);
        }
        line = QString::fromUcs4(reinterpret_cast<const char32_t*>(rest.constData()), rest.size());
    }
    // The second condition gives a text of nothing but blanks its one empty line.
    if (!line.isEmpty() || lines.empty())
        lines.push_back(line.toStdString());
    return lines;
}
