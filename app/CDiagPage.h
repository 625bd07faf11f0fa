#pragma once

#include <QWidget>

class CDeviceEx;
class QPushButton;
class QTextEdit;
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
    void ReadServiceLogClick();
    void ReadErrorLogClick();
    void ReadLog(bool service);
    void ClearDiagClick();
    void SaveDiagClick();
    void TestSaveLogClick();
    void ShowText(const CDeviceEx& device);
    // The selected device when it is still valid (else the "removed" box); null otherwise.
    CDeviceEx* ActionDevice() const;

    TfrmMain& window_;
    // The device whose text the edit holds; compared only, never used to reach the device.
    const CDeviceEx* shown_ = nullptr;
    QTextEdit* redtLogDiag_ = nullptr;
    QPushButton* cmdReadServiceLog_ = nullptr;
    QPushButton* cmdReadErrorLog_ = nullptr;
    QPushButton* cmdClearDiag_ = nullptr;
    QPushButton* cmdSaveDiag_ = nullptr;
    QPushButton* cmdTestSaveLog_ = nullptr;
};
