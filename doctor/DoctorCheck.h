#pragma once

#include <QJsonArray>
#include <string>
#include <vector>

enum class EDoctorStatus { kOk, kWarning, kFailure };

// One finding of the doctor; fix says what to do when it is not ok.
struct SDoctorCheck {
    std::string name;  // e.g. "udev-rule", "access:1-4"
    EDoctorStatus status = EDoctorStatus::kOk;
    std::string detail;
    std::string fix;
};

const char* DoctorStatusText(EDoctorStatus status);  // "ok", "warning", "failure"
bool AnyDoctorFailure(const std::vector<SDoctorCheck>& checks);
// An array of {name, status, detail, fix}.
QJsonArray DoctorChecksJson(const std::vector<SDoctorCheck>& checks);
