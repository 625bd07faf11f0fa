#include "CApplication.h"

#include <exception>

#include "app/CMessageBox.h"
#include "app/TreeIcons.h"

CApplication::CApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("quantar-manager");
    // No display name: on X11 Qt appends it to every window title, and the captions name the
    // program already ("Quantar Manager (V...)").
    setApplicationVersion(QUANTAR_VERSION);
    // The desktop entry of that name carries the same icon.
    setDesktopFileName("quantar-manager");
    setWindowIcon(ProgramIcon());
}

void CApplication::ShowException(const std::string& message) {
    CMessageBox::Show(activeWindow(), message, SQuestion::kError);
}

bool CApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        // Anything thrown that is no exception object: shown with an empty message.
        ShowException("");
    }
    return false;
}
