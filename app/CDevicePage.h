#pragma once

#include "app/CFixturePage.h"

class CDeviceEx;
class QLabel;
class QGridLayout;

// tshDevice: the identity of the selected fixture.
class CDevicePage : public CFixturePage {
    Q_OBJECT

  public:
    explicit CDevicePage(QWidget* parent = nullptr);

    void Fill(CDeviceEx& device) override;
    // Shows the fan's serial only where the fixture has one.
    void EvaluateState(CDeviceEx& device, bool ready) override;
    void VersionsChecked(CDeviceEx& device, int result) override;

  private:
    QLabel* AddRow(QGridLayout* grid, const char* titleName, const char* title,
                   const char* valueName);

    const CDeviceEx* shown_ = nullptr;  // compared only, never used: it may be gone
    bool listSettled_ = false;
    QLabel* programState_;
    QLabel* description_;
    QLabel* serial_;
    QLabel* manufacturer_;
    QLabel* serialController_;
    QLabel* serialControlPanel_;
    QLabel* serialPowerSupply_;
    QLabel* serialLedEngine_;
    QLabel* serialFan_;
    QLabel* versionHW_;
    QLabel* versionSW_;
    QLabel* calDate_;
    QLabel* ftdiSerial_;
    QLabel* port_;
};
