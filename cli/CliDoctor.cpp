#include "cli/CliDoctor.h"

#include "cli/CliOutput.h"
#include "cli/TerminalText.h"
#include "doctor/DoctorChecks.h"
#include "doctor/DoctorFixtures.h"
#include "options/ExitStatus.h"

std::vector<SDoctorCheck> RunDoctorChecks(const SDoctorRoots& roots,
                                          const std::shared_ptr<CBridgeDriver>& driver,
                                          const std::string& driverNote,
                                          const std::string& driverError,
                                          const SProgramSettings& settings) {
    std::vector<SDoctorCheck> checks = RunSystemChecks(roots);
    if (!driver) {
        checks.push_back(CheckNoDriver(driverError));
        return checks;
    }
    for (SDoctorCheck& check : CheckFixtures(driver, settings, driverNote))
        checks.push_back(std::move(check));
    return checks;
}

int RunDoctor(const std::vector<SDoctorCheck>& checks, bool json, std::ostream& out) {
    if (json) {
        PrintJson(DoctorChecksJson(checks), out);
    } else {
        int warnings = 0, failures = 0;
        for (const SDoctorCheck& check : checks) {
            std::string status = DoctorStatusText(check.status);
            status.resize(8, ' ');
            out << status << TerminalSafe(check.name) << ": " << TerminalSafe(check.detail) << "\n";
            if (check.status != EDoctorStatus::kOk && !check.fix.empty())
                out << "        fix: " << TerminalSafe(check.fix) << "\n";
            warnings += check.status == EDoctorStatus::kWarning;
            failures += check.status == EDoctorStatus::kFailure;
        }
        out << checks.size() << " checks: " << failures << " failed, " << warnings
            << (warnings == 1 ? " warning." : " warnings.") << std::endl;
    }
    return AnyDoctorFailure(checks) ? cliexit::kFailure : cliexit::kSuccess;
}

std::string NoBridgeText(const std::vector<SDoctorCheck>& systemChecks) {
    std::string causes;
    for (const SDoctorCheck& check : systemChecks) {
        if (check.status == EDoctorStatus::kOk)
            continue;
        for (const char* cause : {"access:", "driver:", "holders:", "modemmanager", "brltty"})
            if (check.name.rfind(cause, 0) == 0) {
                causes += (causes.empty() ? "" : ", ") + check.name;
                break;
            }
    }
    std::string text = "No USB bridge found.";
    if (!causes.empty())
        text += " 'quantar doctor' finds what may keep them away (" + TerminalSafe(causes) +
                ") and how to mend it.";
    return text;
}
