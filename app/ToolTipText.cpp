/*
 * Escapes first, so the tags added afterwards still work as markup.
 */
#include "ToolTipText.h"

QString EscapedToolTip(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace('\n', "<br>");
    return "<qt>" + html + "</qt>";
}
