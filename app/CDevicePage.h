#pragma once

#include <QWidget>

class CDeviceEx;
class QLabel;
class QGridLayout;

// tshDevice: the identity of the selected fixture.
class CDevicePage : public QWidget {
    Q_OBJECT

  public:
    explicit CDevicePage(QWidget* parent = nullptr);

    void Fill(const CDeviceEx& device);
    void SetFanSerialVisible(bool visible);

  private:
    QLabel* AddRow(QGridLayout* grid, const char* titleName, const char* title,
                   const char* valueName);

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
};
