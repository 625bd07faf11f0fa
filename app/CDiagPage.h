#pragma once

#include <QWidget>

class CDeviceEx;
class TfrmMain;

// tshDiag: the service and error logs read from the selected fixture, saved as text or RTF.
class CDiagPage : public QWidget {
    Q_OBJECT

  public:
    CDiagPage(TfrmMain& window, QWidget* parent = nullptr);

    // Shows the device's diagnostics text; the page showed another device before.
    void Fill(CDeviceEx& device);
    // Enables the controls for the device the page shows; ready: idle and in its main program.
    void EvaluateState(CDeviceEx& device, bool ready);
    // End of a log job (reply kind 3 or 4) of the device.
    void LogJobDone(CDeviceEx& device, int replyKind, int result);

  private:
    TfrmMain& window_;
};
