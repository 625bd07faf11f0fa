#pragma once

#include <QWidget>

class CDeviceEx;
class TfrmMain;

// tshUpdate: the update list of the selected fixture, the check of its installed versions,
// the update with its progress and log.
class CUpdatePage : public QWidget {
    Q_OBJECT

  public:
    CUpdatePage(TfrmMain& window, QWidget* parent = nullptr);

    // Runs on every show of the page for the selected device.
    void Show(CDeviceEx& device);
    // Enables the controls for the device the page shows.
    void EvaluateState(CDeviceEx& device);
    // Reads the device's update list and starts the check of its installed versions.
    void CheckInstalledVersions(CDeviceEx& device);

    // The core's notifications, on the main thread; the window has checked its closing flag.
    void VersionsChecked(CDeviceEx& device, int result);
    void UpdateProgress(CDeviceEx& device);
    void UpdateFinished(CDeviceEx& device, int result);

  private:
    TfrmMain& window_;
};
