#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "doctor/DoctorRoots.h"
#include "doctor/SupportBundle.h"

class QObject;

// The window's support bundle: the doctor's system checks, then the archive, on a thread of
// its own, since the checks look through every process's open files. The window hands over
// what it has read of its fixtures; nothing here talks to a fixture, so a running job is
// never disturbed.
class CSupportBundleSave {
  public:
    // ok, or the reason the archive was not written.
    using Done = std::function<void(bool ok, const std::string& error)>;

    CSupportBundleSave() = default;
    ~CSupportBundleSave();
    CSupportBundleSave(const CSupportBundleSave&) = delete;
    CSupportBundleSave& operator=(const CSupportBundleSave&) = delete;

    // Runs done on context's thread when the archive is written or failed; false (and no
    // start) while a save runs.
    bool Start(SSupportBundleInput input, const SDoctorRoots& roots, const QString& path,
               QObject* context, Done done);
    bool Running() const { return running_; }
    // Waits for a save that runs; its done is dropped when the context is gone by then.
    void Wait();

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// "quantar-support-<yyyy-MM-dd_HH-mm-ss>.tar.gz" for now.
QString SupportBundleDefaultName();
// The name with ".tar.gz" added unless it ends so already.
QString WithSupportBundleEnding(const QString& name);
