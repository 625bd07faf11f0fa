#pragma once

#include "app/CFixturePage.h"

class CDeviceEx;
class QPushButton;
class QTextEdit;
class IPageHost;

// tshDiag: the service and error logs read from the selected fixture, saved as text or RTF.
class CDiagPage : public CFixturePage {
    Q_OBJECT

  public:
    CDiagPage(IPageHost& window, QWidget* parent = nullptr);

    // Shows the device's diagnostics text.
    void Fill(CDeviceEx& device) override;
    void EvaluateState(CDeviceEx& device, bool ready) override;
    // The end of a log job (reply kind 3 or 4) of any device.
    void JobDone(const SJobDone& job) override;
    // Reads the service log, when the fixture can give it.
    bool StartScreenshotWork() override;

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

    IPageHost& window_;
    // The device whose text the edit holds; compared only, never used to reach the device.
    const CDeviceEx* shown_ = nullptr;
    QTextEdit* redtLogDiag_ = nullptr;
    QPushButton* cmdReadServiceLog_ = nullptr;
    QPushButton* cmdReadErrorLog_ = nullptr;
    QPushButton* cmdClearDiag_ = nullptr;
    QPushButton* cmdSaveDiag_ = nullptr;
    QPushButton* cmdTestSaveLog_ = nullptr;
};
