#pragma once

#include "app/CFixturePage.h"

class CDeviceEx;
class QComboBox;
class QLabel;
class QPushButton;
class IPageHost;

// tshFan: the fan mode of the selected fixture, written to it on the main thread.
class CFanPage : public CFixturePage {
    Q_OBJECT

  public:
    CFanPage(IPageHost& window, QWidget* parent = nullptr);

    void Fill(CDeviceEx& device) override;
    void EvaluateState(CDeviceEx& device, bool ready) override;
    bool HasUnappliedChanges(const CDeviceEx& device) const override;
    QString LeaveQuestion(const CDeviceEx& device, ELeave leave) const override;
    // Writes the changed fan mode to the device and reports the result.
    void Apply(CDeviceEx& device) override;
    void DiscardChanges(CDeviceEx& device) override;
    QString UnappliedChangesText(const CDeviceEx& device) const override;

  private:
    void cmbFanModesChange(int index);
    void cmdSetFanModeClick();

    IPageHost& window_;
    QComboBox* cmbFanModes_;
    QPushButton* cmdSetFanMode_;
    QLabel* lblFanNotWritten_;
};
