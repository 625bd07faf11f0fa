#pragma once

#include <chrono>
#include <memory>

#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceEx.h"
#include "device/SCoreContext.h"
#include "tests/support/CRecordingEvents.h"
#include "tests/support/SimProtocolCheck.h"

// The core as a front end sets it up, over the sim driver, with the test as main thread.
struct SCoreFixture {
    SCoreFixture() {
        context.driver = simDriver;
        context.queue = &queue;
        context.events = &events;
        context.factoryResetGuard = kShippedGuard;
    }
    ~SCoreFixture() { queue.Shutdown(); }

    // A device on a plugged-in fixture, with waits shortened for tests.
    std::unique_ptr<CDeviceEx> MakeDevice(const SSimScenario& scenario) {
        SKnownFixture entry{scenario.ftdiSerial, scenario.ftdiDescription, 0};
        auto device = std::make_unique<CDeviceEx>(entry, context);
        device->SetTimings(kQuickTimings);
        return device;
    }

    // Runs the queue until the jobs done so far reach count.
    bool WaitForJobs(std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return queue.WaitUntil([&] { return events.jobsDone.size() >= count; }, timeout);
    }

    // Runs the queue until done(), for conditions nobody signals.
    bool PollUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            queue.WaitUntil(done, std::chrono::milliseconds(5));
        }
        return true;
    }

    static constexpr SDeviceTimings kQuickTimings{50, 20, 50, 20};
    // The words of the shipped program settings file, as a front end would read them.
    static constexpr SFactoryResetGuard kShippedGuard{true, 0x4B56, 0xD5A2};

    CSimProtocolCheck protocolCheck;  // first: it ends after the core
    CMainThreadQueue queue;
    CRecordingEvents events;
    std::shared_ptr<CSimBridgeDriver> simDriver = std::make_shared<CSimBridgeDriver>();
    SCoreContext context;
};
