/*
 * Writes a text document as RTF in one pass over its blocks and fragments. The body is built first
 * because that pass also collects the colours, and the header with the finished colour table is
 * then put in front of it. Text goes through AppendEscaped, so it is not taken for RTF control
 * words.
 */
#include "RtfWriter.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <vector>

namespace {
void AppendEscaped(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            // Signed 16 bits, then "?" for readers without Unicode.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
}

// Returns 1 for the first colour: index 0 is the automatic colour, which the table's leading empty
// entry stands for.
int ColourIndex(std::vector<QColor>& table, const QColor& colour) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == colour)
            return int(i) + 1;
    table.push_back(colour);
    return int(table.size());
}
}  // namespace

QByteArray DocumentToRtf(const QTextDocument& document) {
    std::vector<QColor> colours;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block == document.lastBlock() && block.length() <= 1)
            break;  // the empty end of the log
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            body += "{\\cf" + QByteArray::number(ColourIndex(colours, format.foreground().color()));
            if (format.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (format.fontItalic())
                body += "\\i";
            if (format.fontUnderline())
                body += "\\ul";
            if (format.fontStrikeOut())
                body += "\\strike";
            // Ends the last control word; readers swallow this space and do not show it.
            body += ' ';
            AppendEscaped(body, fragment.text());
            body += '}';
        }
        body += "\\par\n";
    }
    const QFont font = document.defaultFont();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 ";
    AppendEscaped(out, font.family());
    out += ";}}\n{\\colortbl;";
    for (const QColor& c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
               "\\blue" + QByteArray::number(c.blue()) + ';';
    // RTF counts half points, so 10 pt is 20; a font sized in pixels has no point size and gets 8
    // pt.
    const int halfPoints = font.pointSize() > 0 ? font.pointSize() * 2 : 16;
    out += "}\n\\f0\\fs" + QByteArray::number(halfPoints) + '\n' + body + "}\n";
    return out;
}
