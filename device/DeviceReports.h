#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/CoreEvents.h"
#include "device/DeviceKinds.h"

class CDevice;

// What a front end tells the user at the end of a device job or action: log lines and, for
// failures, a box. Shared by the window and the command line, so both speak alike.
struct SReport {
    std::vector<SLogLine> lines;
    std::optional<SQuestion> box;

    void Add(SLogLine line) { lines.push_back(std::move(line)); }
    void Append(const SReport& other);
};

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A failed init: its error line and the "Init Device" box; empty for success.
SReport InitFailureReport(const CDevice& device, int result);
// The capabilities the main program lacks, or that it does not run; the control panel.
SReport CapabilityReport(const CDevice& device);
// End of a restart or refresh job.
SReport RestartReport(const CDevice& device, int result);
SReport RefreshReport(const CDevice& device, int result);
// End of a log job.
SReport LogReadReport(const CDevice& device, ELogType logType, int result);
SReport DMXWriteReport(const CDevice& device, int result);
SReport FanWriteReport(const CDevice& device, int result);
SReport FactoryResetReport(const CDevice& device, int result);
