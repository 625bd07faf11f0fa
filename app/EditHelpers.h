#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Lets the edit take digits only.
void SetDigitsOnly(QLineEdit* edit);
// A field only shown, not typed in: read-only, on the window's colour rather than the input
// fields' base (also after the desktop's palette changes), and no Tab stop; a click still
// focuses it, so its text can be selected and copied.
void ShowReadOnly(QLineEdit* edit);
// Centres the edit's text.
void SetCentred(QLineEdit* edit);
// Shows path in the edit, shortened with an ellipsis in the middle to fit its width.
void ShowShortenedPath(QLineEdit* edit, const QString& path);
// The first and the last line of the edit's text in view, counted from 0.
int FirstVisibleLine(const QPlainTextEdit* edit);
int LastVisibleLine(const QPlainTextEdit* edit);
