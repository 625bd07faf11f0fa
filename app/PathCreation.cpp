/*
 * Turns a failed folder creation into one message text that goes to both a warning box and the
 * log.
 */
#include "PathCreation.h"

#include <QCoreApplication>

#include "app/CMessageBox.h"
#include "app/CRELog.h"
#include "device/DeviceReports.h"
#include "settings/KnownFolders.h"

bool CreatePath(const std::string& path, CRELog* log, QWidget* parent) {
    if (MakePath(path))
        return true;
    const std::string text = FormatText(
        qUtf8Printable(QCoreApplication::translate("PathCreation", "Could not create path %s")),
        path.c_str());
    CMessageBox::Show(parent, text, SQuestion::kWarning);
    // The log is optional: with null only the box tells.
    if (log)
        log->Add(text, logcolour::kRed);
    return false;
}
