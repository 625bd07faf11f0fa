#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CDeviceEx;
class CRELog;
class CSystemMessagesLog;
class CUserSettingsFile;
class QWidget;
struct SProgramSettings;
struct SReport;
struct SUserSettings;

// What a page may ask of the window that holds it. The window implements it; pages hold a
// reference to it and know nothing else of the window.
class IPageHost {
  public:
    virtual ~IPageHost() = default;

    virtual CRELog& Log() = 0;
    virtual CSystemMessagesLog& SystemMessagesLog() = 0;
    virtual const SUserSettings& Settings() const = 0;
    virtual SUserSettings& MutableSettings() = 0;
    virtual CUserSettingsFile& SettingsFile() = 0;
    virtual const SProgramSettings& ProgramSettings() const = 0;
    virtual const std::string& ProgramSettingsFile() const = 0;

    virtual CDeviceEx* SelectedDevice() const = 0;
    // Every connected device, in tree order.
    virtual std::vector<CDeviceEx*> ConnectedDevices() const = 0;
    // True when the device still has a node and is in the device list; else, unless quiet,
    // the "removed" box.
    virtual bool DeviceValid(const CDeviceEx* device, bool quiet) = 0;
    // True when the page is the visible one and shows the device's data.
    virtual bool PageShows(const QWidget* page, const CDeviceEx* device) const = 0;
    // Page state of the visible page for the selected device.
    virtual void EvaluatePageState() = 0;
    // Logs the lines and shows the box of the report.
    virtual void Report(const SReport& report) = 0;
    // Runs the core's pending notifications and the window's events.
    virtual void ProcessPending() = 0;
    // Runs fn under the progress lock, keeping the window running while it waits up to limit.
    virtual bool WaitForProgress(std::chrono::milliseconds limit, bool cancelOnTimeout,
                                 const std::function<void()>& fn) = 0;

    virtual bool SuppressEvents() const = 0;
    // Set while the program itself changes controls, so their change handlers do nothing.
    virtual void SetSuppressEvents(bool on) = 0;

    // Suppresses the change handlers for a scope and restores what was before.
    class CSuppressScope {
      public:
        explicit CSuppressScope(IPageHost& host) : host_(host), was_(host.SuppressEvents()) {
            host_.SetSuppressEvents(true);
        }
        ~CSuppressScope() { host_.SetSuppressEvents(was_); }
        CSuppressScope(const CSuppressScope&) = delete;
        CSuppressScope& operator=(const CSuppressScope&) = delete;

      private:
        IPageHost& host_;
        bool was_;
    };
};
