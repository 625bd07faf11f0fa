#pragma once

#include <QByteArray>

class QTextDocument;

// The document as rich text format: its lines with their colours and bold, italic,
// underlined and struck-out runs, in the document's default font.
QByteArray DocumentToRtf(const QTextDocument& document);
