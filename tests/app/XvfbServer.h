#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// An X server of the test's own: Xvfb on a display number it picks itself (-displayfd), so
// tests running side by side never share or fight over a display.
class CXvfbServer {
  public:
    CXvfbServer() = default;
    ~CXvfbServer();
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    // Starts the server with one screen of size ("1280x1024") and waits until it takes
    // clients; false with the reason when Xvfb is missing or does not come up.
    bool Start(QString& error, const QString& size = "1280x1024");
    // ":N" once started.
    const QString& Display() const { return display_; }

  private:
    QProcess process_;
    QString display_;
};

// The environment of a real window program whose home, configuration and runtime folders are
// below home (the runtime folder made, only its owner may enter), on the X server of DISPLAY.
QProcessEnvironment WindowProgramEnvironment(const QString& home);

// True when the X server of DISPLAY shows a window whose title begins with titleStart.
bool XServerShowsWindow(const QString& titleStart);
