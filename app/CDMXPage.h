#pragma once

#include <QWidget>

#include "app/CIntegerCheck.h"

class CDeviceEx;
class CLinkLabel;
class CUpDown;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmMain;

// tshDMX: the DMX start address, DMX mode and signal-loss mode of the selected fixture,
// written to it on the main thread.
class CDMXPage : public QWidget {
    Q_OBJECT

  public:
    CDMXPage(TfrmMain& window, QWidget* parent = nullptr);

    // Fills the controls from the device; the page showed another device before.
    void Fill(CDeviceEx& device);
    // Enables the controls for the device the page shows; ready: idle and in its main program.
    void EvaluateState(CDeviceEx& device, bool ready);
    // Writes the changed settings to the device and reports the result.
    void Write(CDeviceEx& device);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The device the page shows, while it is valid.
    CDeviceEx* ShownDevice() const;
    void edtDMXAddressChange();
    void edtDMXAddressEnter();
    void cmbDMXModesChange(int index);
    void cmbDMXSignalLossModesChange(int index);
    void cmdSetDMXSettingsClick();
    void cmdOpenDMXModesVersionClick();
    // The address limit of the selected mode's footprint, and the warning of unknown ones.
    void ApplyFootprintRule(CDeviceEx& device);
    // Shows the address without running the change handler.
    void SetAddressText(int address);
    void ReportOpenFailure(const std::string& line, const std::string& box);

    TfrmMain& window_;
    CIntegerCheck integerCheck_;
    bool settingAddress_ = false;
    QLineEdit* edtDMXModesVersion_;
    CLinkLabel* lblOpenDMXModesVersion_;
    QLineEdit* edtDMXAddress_;
    CUpDown* updownDMXAddress_;
    QComboBox* cmbDMXModes_;
    QComboBox* cmbDMXSignalLossModes_;
    QLabel* lblWarningDMXAddress_;
    QPushButton* cmdSetDMXSettings_;
    QPushButton* cmdGetDMXSettings_;
};
