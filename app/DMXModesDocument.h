#pragma once

#include <QString>
#include <functional>

// The document that lists the DMX modes of one DMX implementation version: its name from
// the program settings' file mask, where it lies, and how it is opened.

// The mask with its first "%s" replaced by the version text. The mask is a setting, never a
// format: every other '%' stays as it stands. False when the name would leave the document
// folder (a path separator or "..").
bool DMXModesFileName(const QString& mask, const QString& version, QString& name);

// "doc/<name>" beside the program, else in the installed data folder; the first when neither
// holds the file.
QString DMXModesDocumentPath(const QString& programFolder, const QString& name);

// Opens the file with the desktop's handler. On failure error is the system's error number,
// or 0 when the handler gives none.
bool OpenDocument(const QString& path, int& error);
// Tests take the place of the desktop's handler; an empty hook gives it back.
void SetOpenDocumentHook(std::function<bool(const QString& path, int& error)> hook);
