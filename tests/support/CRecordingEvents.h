/*
 * Stores core events in one list per kind, in order of arrival, for a test to inspect afterwards.
 * Where a callback is set, it runs inside the event, after the event was stored, so it already
 * finds it in the list. Questions are stored as well and answered at once from the queue the test
 * filled beforehand. Nothing here locks, which rests on all calls coming on one thread.
 */
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/CoreEvents.h"
#include "device/SKnownFixture.h"

// Core events for tests: records what arrives and answers questions from a queue of answers
// (the default button when it runs out). Every call comes on the test's main thread.
class CRecordingEvents : public CCoreEvents {
  public:
    std::vector<SKnownFixture> connected;
    std::vector<SKnownFixture> disconnected;
    std::vector<SJobDone> jobsDone;  // the device pointer only, valid only during the call
    // The pointer tells which device it was; the record does not keep the device alive.
    std::vector<std::pair<CDeviceEx*, int>> refreshes;
    std::vector<std::pair<CDeviceEx*, int>> versionsChecked;
    std::vector<std::pair<CDeviceEx*, int>> updatesFinished;
    std::vector<SLogLine> log;
    std::vector<SQuestion> questions;
    // Taken from the front, one for each question, so they must be queued in the order the
    // questions will come.
    std::deque<EAnswer> answers;
    // Callbacks are optional: calling an empty std::function throws, so each is tested first.
    std::function<void(const SKnownFixture&)> onConnected;
    std::function<void(const SKnownFixture&)> onDisconnected;
    std::function<void(CDeviceEx&, int)> onRefresh;  // with the new busy count
    std::function<void(const SJobDone&)> onJobDone;

    void DeviceConnected(const SKnownFixture& entry) override {
        connected.push_back(entry);
        if (onConnected)
            onConnected(entry);
    }
    void DeviceDisconnected(const SKnownFixture& entry) override {
        disconnected.push_back(entry);
        if (onDisconnected)
            onDisconnected(entry);
    }
    void VersionsChecked(CDeviceEx& device, int result) override {
        versionsChecked.emplace_back(&device, result);
    }
    void RefreshView(CDeviceEx& device, int busyCount) override {
        refreshes.emplace_back(&device, busyCount);
        if (onRefresh)
            onRefresh(device, busyCount);
    }
    // Progress is dropped, so tests can only look at the end of an update.
    void UpdateProgress(CDeviceEx&) override {}
    void UpdateFinished(CDeviceEx& device, int result) override {
        updatesFinished.emplace_back(&device, result);
    }
    void JobDone(const SJobDone& job) override {
        jobsDone.push_back(job);
        if (onJobDone)
            onJobDone(job);
    }
    void Log(const SLogLine& line) override { log.push_back(line); }
    EAnswer Ask(const SQuestion& question) override {
        // Stored before the queue is looked at, so a question that gets the default answer is on
        // record too.
        questions.push_back(question);
        if (answers.empty())
            return EAnswer::kOk;
        const EAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The whole text must match: a line "Port opened" is not found by "Port open".
    bool Logged(const std::string& text) const {
        for (const auto& line : log)
            if (line.text == text)
                return true;
        return false;
    }
};
