#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/CBridgeDriver.h"
#include "device/CMainThreadQueue.h"
#include "device/CProgressLock.h"
#include "device/CoreEvents.h"
#include "settings/ProgramSettings.h"

// What a front end lends to the devices and the monitor: its main-thread queue and events,
// the bridge driver, and the two locks every worker shares.
struct SCoreContext {
    std::shared_ptr<CBridgeDriver> driver;
    CMainThreadQueue* queue = nullptr;
    CCoreEvents* events = nullptr;
    // Opening ports and reading the bridge list; the main thread may take it again.
    std::recursive_mutex deviceOpenMutex;
    // Every device's update progress record and update log.
    CProgressLock progressLock;
    // Set when the program ends: no more job, check or update notifications are sent.
    std::atomic<bool> terminating{false};
    // Telegram trace of every device's port; empty: no trace.
    std::string traceFileName;
    // From the program settings file; without it no factory reset is sent.
    SFactoryResetGuard factoryResetGuard;

    // Runs events on the main thread and waits; false when the queue has ended.
    bool Send(const std::function<void(CCoreEvents&)>& call) {
        return queue->Send([this, &call] { call(*events); });
    }
    void Log(const SLogLine& line) {
        Send([&line](CCoreEvents& e) { e.Log(line); });
    }
};
