/*
 * Reads the CSV batch report of an earlier update and marks the runs that need no second try, so
 * that a retry acts on the rest. The report is read whole into a map from FTDI serial to result
 * text before a run is touched, so a report that cannot be used leaves the runs as they were. The
 * match rests on the column names that WriteBatchReport writes and on the wording of ResultText.
 */
#include <map>

#include "cli/CliUpdateRun.h"
#include "csv/CsvText.h"
#include "device/DeviceReports.h"
#include "wire/RegularFile.h"

namespace {
// A batch report holds a line per fixture; far more than a bench ever has is no report.
constexpr std::size_t kMostReportBytes = 16 * 1024 * 1024;
// Must equal the text ResultText gives a plain success. It is compared whole: "finished; left out,
// ..." is another text, so that fixture is tried again.
constexpr const char* kFinished = "finished";

int Column(const std::vector<std::string>& head, const char* name) {
    for (std::size_t i = 0; i < head.size(); ++i)
        if (head[i] == name)
            return static_cast<int>(i);
    return -1;
}

// The result of each fixture the report names, by its FTDI serial; false with the reason.
bool ReadResults(const std::string& path, std::map<std::string, std::string>& results,
                 std::string& error) {
    QByteArray bytes;
    switch (ReadRegularFile(path, kMostReportBytes, bytes, error)) {
        case EFileRead::kRead:
            break;
        case EFileRead::kTooLarge:
            error = "it is larger than a batch report";
            return false;
        default:
            return false;
    }
    const std::vector<std::vector<std::string>> rows = ParseCsv(bytes.toStdString());
    const int serial = rows.empty() ? -1 : Column(rows[0], "FTDI serial");
    const int result = rows.empty() ? -1 : Column(rows[0], "Result");
    if (serial < 0 || result < 0) {
        error =
            "it is no batch report of quantar update (no \"FTDI serial\" and \"Result\" "
            "columns)";
        return false;
    }
    // Row 0 is the heading. A row too short to hold both columns is passed over, and of two rows
    // with the same serial the later one counts.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].size() > static_cast<std::size_t>(std::max(serial, result)))
            results[rows[i][serial]] = rows[i][result];
    return true;
}
}  // namespace

bool SkipFinished(CCliSession& session, std::vector<SDeviceRun>& runs, const std::string& path) {
    std::map<std::string, std::string> results;
    std::string error;
    if (!ReadResults(path, results, error)) {
        session.Message("The batch report " + path + " cannot be used: " + error + ".",
                        logcolour::kRed);
        return false;
    }
    for (SDeviceRun& run : runs) {
        const auto found = results.find(run.serial);
        if (found != results.end() && found->second != kFinished)
            continue;  // it failed, was left out or not started then: it is tried again
        // Replaces whatever stage the run had; from here on Status gives "skipped" and ResultText
        // gives whyNot.
        run.stage = SDeviceRun::EStage::kSkipped;
        run.whyNot = found == results.end() ? "skipped: not in the batch report"
                                            : "skipped: finished in the batch report";
        session.Message(FormatText("%s is skipped: %s.", run.name.c_str(),
                                   found == results.end() ? "the batch report does not name it"
                                                          : "it finished in the batch report"));
    }
    return true;
}
