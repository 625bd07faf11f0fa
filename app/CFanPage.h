#pragma once

#include <QWidget>

class CDeviceEx;
class QComboBox;
class QPushButton;
class TfrmMain;

// tshFan: the fan mode of the selected fixture, written to it on the main thread.
class CFanPage : public QWidget {
    Q_OBJECT

  public:
    CFanPage(TfrmMain& window, QWidget* parent = nullptr);

    // Fills the controls from the device; the page showed another device before.
    void Fill(CDeviceEx& device);
    // Enables the controls for the device the page shows; ready: idle and in its main program.
    void EvaluateState(CDeviceEx& device, bool ready);
    // Writes the changed fan mode to the device and reports the result.
    void Write(CDeviceEx& device);

  private:
    void cmbFanModesChange(int index);
    void cmdSetFanModeClick();

    TfrmMain& window_;
    QComboBox* cmbFanModes_;
    QPushButton* cmdSetFanMode_;
};
