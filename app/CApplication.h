#pragma once

#include <QApplication>

// The application object: titled "Quantar Manager"; an exception that escapes an event
// handler is shown in a box and the program goes on.
class CApplication : public QApplication {
    Q_OBJECT

  public:
    CApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The box for an exception that reached the loop.
    static void ShowException(const std::string& message);
};
