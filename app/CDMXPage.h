#pragma once

#include "app/CFixturePage.h"

#include "app/CIntegerCheck.h"

class CDeviceEx;
class CLinkLabel;
class CUpDown;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class IPageHost;

// tshDMX: the DMX start address, DMX mode and signal-loss mode of the selected fixture,
// written to it on the main thread.
class CDMXPage : public CFixturePage {
    Q_OBJECT

  public:
    CDMXPage(IPageHost& window, QWidget* parent = nullptr);

    void Fill(CDeviceEx& device) override;
    void EvaluateState(CDeviceEx& device, bool ready) override;
    bool HasUnappliedChanges(const CDeviceEx& device) const override;
    QString LeaveQuestion(const CDeviceEx& device, ELeave leave) const override;
    // Writes the changed settings to the device and reports the result.
    void Apply(CDeviceEx& device) override;
    void DiscardChanges(CDeviceEx& device) override;
    QString UnappliedChangesText(const CDeviceEx& device) const override;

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
    // The channels the selected mode takes from the address on, where its footprint is known.
    void ShowChannels(const CDeviceEx& device);
    void ReportOpenFailure(const std::string& line, const std::string& box);

    IPageHost& window_;
    CIntegerCheck integerCheck_;
    bool settingAddress_ = false;
    QLineEdit* edtDMXModesVersion_;
    CLinkLabel* lblOpenDMXModesVersion_;
    QLineEdit* edtDMXAddress_;
    CUpDown* updownDMXAddress_;
    QComboBox* cmbDMXModes_;
    QComboBox* cmbDMXSignalLossModes_;
    QLabel* lblWarningDMXAddress_;
    QLabel* lblDMXChannels_;
    QLabel* lblDMXNotWritten_;
    QPushButton* cmdSetDMXSettings_;
    QPushButton* cmdGetDMXSettings_;
};
