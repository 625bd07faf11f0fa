// The end of an update command: log files, the closing lines, the fixtures read again, and the
// summary as a table, as JSON and as a CSV batch report.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cli/CliUpdateRun.h"
#include "csv/CsvText.h"
#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "comm/CommErrors.h"
#include "update/UpdateLogFile.h"
#include "wire/ProgramIds.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Judged by the after text in the component list alone, so a run whose list has no main program
// entry gives false.
bool MainProgramGone(const SDeviceRun& run) {
    return std::any_of(run.components.begin(), run.components.end(), [](const SComponentRun& c) {
        return c.pgmId == pgm::kMainProgram && c.after == "not installed";
    });
}

// The short state word for the JSON and the batch report. Failed() compares against "updated" and
// "completed", so changing either word here alone would turn successes into failures.
const char* Status(const SDeviceRun& run) {
    switch (run.stage) {
        case SDeviceRun::EStage::kLeftOut:
            return "failed";
        case SDeviceRun::EStage::kNotStarted:
            return "not started";
        case SDeviceRun::EStage::kSkipped:
            return "skipped";
        case SDeviceRun::EStage::kNothingToUpdate:
            return "up to date";
        case SDeviceRun::EStage::kStarted:
            break;
    }
    // The cancel is tested before the result code, so a cancelled run says so whatever code its
    // update ended with. An error that touched only optional components passes the next test and
    // counts as updated.
    if (run.cancelled)
        return "cancelled";
    if (run.result != err::kSuccess && !run.onlyOptionalFailed)
        return "failed";
    return run.interrupted ? "completed" : "updated";
}

// A run that did not start gives its whyNot. A started one gets one base text, chosen in the order
// cancelled, success, optional failure, error, and then additions joined by "; ". SkipFinished
// compares the whole text with "finished", so a change of wording here changes which fixtures a
// retry leaves alone.
std::string ResultText(const SDeviceRun& run) {
    if (run.stage != SDeviceRun::EStage::kStarted)
        return run.whyNot;
    std::string text;
    if (run.cancelled)
        text = "Update process cancelled!";
    else if (run.result == err::kSuccess)
        text = run.interrupted ? "completed an interrupted update" : "finished";
    else if (run.onlyOptionalFailed)
        text = FormatText("finished, but an optional component failed: error %d: %s", run.result,
                          run.resultText.c_str());
    else
        text = FormatText("error %d: %s", run.result, run.resultText.c_str());
    // Tested apart from the base text, so a cancelled or failed run also tells that its main
    // program is missing.
    if (MainProgramGone(run))
        text += "; the fixture has no main program: run the update again to complete it";
    std::string leftOut;
    for (const SComponentRun& c : run.components)
        if (c.result == "left out")
            leftOut += (leftOut.empty() ? "" : ", ") + c.description;
    if (!leftOut.empty())
        text += "; left out, not possible with the installed bootloaders: " + leftOut;
    return text;
}

// result belongs to an update that was started; the other stages give the error that kept the
// fixture out, or 0 when none was set.
int ResultCode(const SDeviceRun& run) {
    return run.stage == SDeviceRun::EStage::kStarted ? run.result : run.error;
}

void SaveLog(CCliSession& session, SDeviceRun& run, const SUpdateRequest& request) {
    CDeviceEx& device = *run.device;
    std::string log;
    // The log is copied out inside the callback, so the file is written after WithProgress has
    // returned.
    device.WithProgress([&log](CDeviceEx::SUpdateProgress&, std::string& all) { log = all; });
    std::string serial = device.SerialNumber(ESerial::kFixture);
    // The serial goes into the file name. When nothing of the device's own serial can stand in
    // one, the FTDI serial takes its place.
    if (SafeFileNamePart(serial).empty())
        serial = run.serial;
    const std::string folder =
        request.logFolder.empty() ? DefaultLogFolder(session) : request.logFolder;
    const std::string path = WriteUpdateLogFile(folder, serial, log);
    if (path.empty())
        session.Message("Could not write the update log into " + folder + ".", logcolour::kRed,
                        run.serial);
    else
        session.Message("Update log: " + path, logcolour::kDefault, run.serial);
}

void SayHowItEnded(CCliSession& session, const SDeviceRun& run) {
    const char* name = run.name.c_str();
    const std::string error = FormatText("Error %d: %s.", run.result, run.resultText.c_str());
    if (run.cancelled)
        session.Message(FormatText("Firmware update of %s cancelled!", name), logcolour::kRed,
                        run.serial);
    else if (run.onlyOptionalFailed)
        session.Message(FormatText("Firmware update of %s failed for an optional component! %s",
                                   name, error.c_str()),
                        logcolour::kDefault, run.serial);
    else if (run.result != err::kSuccess)
        session.Message(FormatText("Firmware update of %s failed! %s", name, error.c_str()),
                        logcolour::kRed, run.serial);
    else if (run.interrupted)
        session.Message(
            FormatText("Firmware update of %s finished: it completed an interrupted update.", name),
            logcolour::kDefault, run.serial);
    else
        session.Message(FormatText("Firmware update of %s finished.", name), logcolour::kDefault,
                        run.serial);
}

// Lengths are counted in QString characters, not bytes: "Grüße" is 5 wide but 7 bytes in UTF-8,
// and counting bytes would pad it two blanks short. A text already wider than width comes back
// unchanged; the comparison keeps the unsigned subtraction from wrapping around.
std::string Pad(const std::string& text, std::size_t width) {
    const auto length = static_cast<std::size_t>(QString::fromStdString(text).size());
    return text + std::string(width > length ? width - length : 0, ' ');
}

std::size_t Width(const std::string& text) {
    return static_cast<std::size_t>(QString::fromStdString(text).size());
}

// Gives for example "Main 1.74.04 -> 1.74.05 (updated)"; an unchanged component gets no bracket.
std::string ComponentText(const SComponentRun& c) {
    return c.description + " " + c.before + " -> " + c.after +
           (c.result == "unchanged" ? "" : " (" + c.result + ")");
}

std::string SecondsText(const SDeviceRun& run) {
    return FormatText("%.1f s", run.Seconds());
}
}  // namespace

// Works from the words of Status: left out, not started, cancelled and failed runs count as
// failures, while an optional component's error does not.
bool SDeviceRun::Failed() const {
    return std::string(Status(*this)) != "updated" && std::string(Status(*this)) != "completed" &&
           stage != EStage::kNothingToUpdate && stage != EStage::kSkipped;
}

double SDeviceRun::Seconds() const {
    // Without a finished update there is no start and end to subtract, so the time is 0.
    if (stage != EStage::kStarted || !finished)
        return 0;
    // Rounded to tenths here, so that the table, the JSON and the batch report show the same
    // value: 12.34 s becomes 123.4, then 123, then 12.3.
    return std::round(std::chrono::duration<double>(ended - started).count() * 10) / 10;
}

// Works in two passes. The first saves each started run's log, if asked, and tells its end; the
// second reads those devices again together and takes over their names. A summary made after this
// call therefore shows the new names.
void FinishRuns(CCliSession& session, std::vector<SDeviceRun>& runs,
                const SUpdateRequest& request) {
    // Filled in the order of the runs; refreshed is indexed the same way, so entry i of both must
    // mean the same device.
    std::vector<CDeviceEx*> updated;
    for (SDeviceRun& run : runs) {
        if (run.stage != SDeviceRun::EStage::kStarted)
            continue;
        if (request.saveLog)
            SaveLog(session, run, request);
        SayHowItEnded(session, run);
        updated.push_back(run.device);
    }
    // Every fixture is read again at once, as it runs now.
    const std::vector<int> refreshed =
        session.RunJobs(updated, EJobKind::kInit, EReplyKind::kRefresh);
    // A fixture that came up in a bootloader tells its own serial only once its main program
    // runs.
    for (std::size_t i = 0; i < updated.size(); ++i) {
        // A fixture that could not be read, or that does not run its main program, keeps the name
        // it had.
        if (refreshed[i] != err::kSuccess || updated[i]->RunningPgmId() != pgm::kMainProgram)
            continue;
        for (SDeviceRun& run : runs)
            if (run.device == updated[i])
                run.name = updated[i]->DeviceName();
    }
}

// Code, status and text come from the same helpers as the batch report, so the two agree. The keys
// "why", "mainVersion" and "wave" are present only when they apply, so a reader must allow for
// their absence.
QJsonObject ResultJson(const SDeviceRun& run) {
    QJsonArray components;
    for (const SComponentRun& c : run.components) {
        QJsonObject component{{"pgmId", QString::asprintf("0x%04x", c.pgmId)},
                              {"component", Q(c.description)},
                              {"before", Q(c.before)},
                              {"after", Q(c.after)},
                              {"result", Q(c.result)}};
        if (!c.why.empty())
            component["why"] = Q(c.why);
        components.append(component);
    }
    QJsonObject o{{"serial", Q(run.serial)},    {"name", Q(run.name)},
                  {"result", ResultCode(run)},  {"status", Status(run)},
                  {"text", Q(ResultText(run))}, {"onlyOptionalFailed", run.onlyOptionalFailed},
                  {"cancelled", run.cancelled}, {"seconds", run.Seconds()},
                  {"components", components}};
    // The version is asked of the device now, not kept in the run, so it depends on whether
    // FinishRuns has already read the device again. Every stage but kLeftOut needs a valid device
    // pointer here.
    if (run.stage != SDeviceRun::EStage::kLeftOut)
        o["mainVersion"] = Q(run.device->MainVersionText());
    if (run.wave > 0)
        o["wave"] = run.wave;
    return o;
}

namespace {
constexpr std::size_t kNarrowestResult = 16;  // below it each fixture gets lines of its own

std::string TrimmedEnd(std::string line) {
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// An item of a fixture that has no table to stand in: at indent, its further lines two deeper.
void PrintIndented(std::ostream& out, std::size_t indent, const std::string& text,
                   std::size_t room) {
    // The width leaves space for the deeper indent of the further lines: with room 20 and indent 2
    // it is 16, so a further line ends at 4 + 16 = 20. When the indent uses up the room, the width
    // is 1 rather than a wrapped-around huge number.
    const std::size_t width = room > indent + 2 ? room - indent - 2 : 1;
    const std::vector<std::string> lines = WrapWords(text, static_cast<int>(width));
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << std::string(i == 0 ? indent : indent + 2, ' ') << lines[i] << "\n";
}
}  // namespace

// Builds all rows first, because a column's width needs its widest cell, and then picks the table
// or the blocks. Texts go through TerminalSafe before they are measured: an escape is longer than
// the byte it replaces, so measuring earlier would break the alignment.
void PrintSummary(const std::vector<SDeviceRun>& runs, std::ostream& out, int columns) {
    struct SRow {
        std::string name, serial, result, seconds;
        std::vector<std::string> components;
    };
    std::vector<SRow> rows;
    SRow head{"Fixture", "FTDI serial", "Result", "Time", {"Components (before -> after)"}};
    // In the order name, serial, components, result. The time has no entry, as its column is fixed
    // at 7, enough for "999.9 s".
    std::size_t widths[4] = {Width(head.name), Width(head.serial), Width(head.components[0]),
                             Width(head.result)};
    for (const SDeviceRun& run : runs) {
        SRow row{
            TerminalSafe(run.name),
            TerminalSafe(run.serial),
            TerminalSafe(run.wave > 0 ? FormatText("wave %d: %s", run.wave, ResultText(run).c_str())
                                      : ResultText(run)),
            SecondsText(run),
            {}};
        for (const SComponentRun& c : run.components)
            row.components.push_back(TerminalSafe(ComponentText(c)));
        // A dash shows that the fixture has no components, in the table as in the blocks.
        if (row.components.empty())
            row.components.push_back("-");
        widths[0] = std::max(widths[0], Width(row.name));
        widths[1] = std::max(widths[1], Width(row.serial));
        for (const std::string& c : row.components)
            widths[2] = std::max(widths[2], Width(c));
        widths[3] = std::max(widths[3], Width(row.result));
        rows.push_back(row);
    }
    // No line reaches the terminal's last column, where it would wrap and break words.
    const std::size_t room = columns > 0 ? static_cast<std::size_t>(columns - 1) : SIZE_MAX;
    // Everything but the result, gaps of two included. With widths 12, 11 and 30 this is 68. At 80
    // columns the room is 79 and 11 are left: enough when the widest result is "finished" (8), but
    // a result of 40 wants at least 16 and leads to the blocks. At 100 columns 31 are left, and
    // that result wraps at 31.
    const std::size_t fixed = widths[0] + 2 + widths[1] + 2 + widths[2] + 2 + 7 + 2;
    if (fixed < room && room - fixed >= std::min(widths[3], kNarrowestResult)) {
        // The table; a result too wide for its column goes on over the rows below.
        const std::size_t resultWidth = std::min(widths[3], room - fixed);
        auto print = [&](const SRow& row) {
            const std::vector<std::string> result =
                WrapWords(row.result, static_cast<int>(resultWidth));
            // A row takes as many lines as the longer of its component list and its wrapped
            // result; name, serial and time stand on the first line only.
            for (std::size_t i = 0; i < std::max(row.components.size(), result.size()); ++i) {
                const bool first = i == 0;
                out << TrimmedEnd(
                           Pad(first ? row.name : "", widths[0]) + "  " +
                           Pad(first ? row.serial : "", widths[1]) + "  " +
                           Pad(i < row.components.size() ? row.components[i] : "", widths[2]) +
                           "  " + Pad(first ? row.seconds : "", 7) + "  " +
                           (i < result.size() ? result[i] : ""))
                    << "\n";
            }
        };
        print(head);
        for (const SRow& row : rows)
            print(row);
        return;
    }
    // Too narrow for a table: each fixture on lines of its own.
    for (const SRow& row : rows) {
        PrintIndented(out, 0, row.name + ", FTDI serial " + row.serial + ", " + row.seconds, room);
        for (const std::string& c : row.components)
            PrintIndented(out, 2, c, room);
        PrintIndented(out, 2, "Result: " + row.result, room);
    }
}

// Makes the whole CSV text in memory first and then looks for a free file name, so the folder is
// not touched before the text is complete.
std::string WriteBatchReport(const std::vector<SDeviceRun>& runs, const std::string& folder) {
    // A column for each component any fixture offers, in the order first met.
    std::vector<std::pair<uint16_t, std::string>> columns;
    // Columns are told apart by pgmId alone: if two fixtures describe the same id differently,
    // they share one column under the first description.
    for (const SDeviceRun& run : runs)
        for (const SComponentRun& c : run.components)
            if (std::none_of(columns.begin(), columns.end(),
                             [&](auto& column) { return column.first == c.pgmId; }))
                columns.emplace_back(c.pgmId, c.description);
    // SkipFinished finds "FTDI serial" and "Result" by these exact names. Their position may
    // change, their spelling may not.
    std::vector<std::string> head{"Fixture", "FTDI serial",          "Status",  "Result",
                                  "Error",   "Only optional failed", "Seconds", "Wave"};
    for (const auto& [pgmId, description] : columns)
        head.push_back(FormatText("%s (0x%04x)", description.c_str(), pgmId));
    std::string text = CsvLine(head);
    for (const SDeviceRun& run : runs) {
        std::vector<std::string> fields{run.name,
                                        run.serial,
                                        Status(run),
                                        ResultText(run),
                                        std::to_string(ResultCode(run)),
                                        run.onlyOptionalFailed ? "yes" : "no",
                                        FormatText("%.1f", run.Seconds()),
                                        run.wave > 0 ? std::to_string(run.wave) : ""};
        for (const auto& column : columns) {
            // Stays empty for a fixture without this component, so that the later columns keep
            // their place.
            std::string cell;
            for (const SComponentRun& c : run.components)
                if (c.pgmId == column.first)
                    cell = c.before + " -> " + c.after + " (" + c.result + ")";
            fields.push_back(cell);
        }
        text += CsvLine(fields);
    }

    QString base = QString::fromStdString(folder);
    // An empty folder gets no slash and is not created: the bare file name then lands in the
    // current directory, where a lone "/" would mean the root.
    if (!base.isEmpty() && !base.endsWith('/'))
        base += '/';
    if (!base.isEmpty() && !QDir().mkpath(base))
        return {};
    const QString stem =
        base + "UpdateBatch_" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
    // Two batches in one second each keep their report.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString path =
            stem + (attempt == 1 ? QString() : QString("_%1").arg(attempt)) + ".csv";
        QFile file(path);
        // NewOnly lets the open itself fail on an existing file, so no earlier report is
        // overwritten, even by two commands at the same moment. If it failed and no such file
        // exists, the cause is something else, such as a folder that cannot be written, and
        // another number would not help.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return {};
        }
        const QByteArray bytes = QByteArray::fromStdString(text);
        // A short write, as on a full disk, counts as no report, so the caller gets no path to it.
        if (file.write(bytes) != bytes.size())
            return {};
        return path.toStdString();
    }
    return {};
}
