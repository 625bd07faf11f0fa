/*
 * Turns the doctor's findings into a status word, a yes or no on failure, and a JSON array in the
 * order of the checks.
 */
#include "doctor/DoctorCheck.h"

#include <QJsonObject>
#include <algorithm>

const char* DoctorStatusText(EDoctorStatus status) {
    switch (status) {
        case EDoctorStatus::kOk:
            return "ok";
        case EDoctorStatus::kWarning:
            return "warning";
        case EDoctorStatus::kFailure:
            return "failure";
    }
    // Reached only by a value outside the enum, which then reads as the worst status.
    return "failure";
}

// Warnings do not count; an empty list gives false.
bool AnyDoctorFailure(const std::vector<SDoctorCheck>& checks) {
    return std::any_of(checks.begin(), checks.end(), [](const SDoctorCheck& check) {
        return check.status == EDoctorStatus::kFailure;
    });
}

QJsonArray DoctorChecksJson(const std::vector<SDoctorCheck>& checks) {
    QJsonArray array;
    for (const SDoctorCheck& check : checks) {
        QJsonObject object;
        object["name"] = QString::fromStdString(check.name);
        object["status"] = DoctorStatusText(check.status);
        object["detail"] = QString::fromStdString(check.detail);
        object["fix"] = QString::fromStdString(check.fix);
        array.append(object);
    }
    return array;
}
