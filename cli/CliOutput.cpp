/*
 * Formats device data for the command line, as text lines or as JSON objects. The Print functions
 * write captioned lines, mostly through Line, and the Json functions build values that the
 * PrintJson overloads write out. Text from a fixture or bridge is escaped for the terminal on its
 * way out, so the builders keep it raw. DMX and signal loss modes count from 1 and fan modes from
 * 0, which the index arithmetic here depends on.
 */
#include "CliOutput.h"

#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

#include "bridge/TtyPortList.h"
#include "cli/TerminalText.h"
#include "wire/ProgramIds.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string FirmwareText(const CDevice& device) {
    return device.MainVersionText() + "  (PrBL: " + device.PrBLVersionText() +
           ", SeBL: " + device.SeBLVersionText() + ")";
}

std::string OrNa(const std::string& text) {
    return text.empty() ? "n/a" : text;
}

std::string PgmIdText(uint16_t pgmId) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", pgmId);
    return text;
}

// Pads the caption to 30 columns so the values line up; the buffer would cut a caption after 39
// characters. The value is escaped here, so callers pass it raw.
void Line(std::ostream& out, const char* caption, const std::string& value) {
    char head[40];
    std::snprintf(head, sizeof head, "%-30s", caption);
    out << head << TerminalSafe(value) << "\n";
}

// A mode's name as the fixture told it: the device keeps it behind "%2d - " of its number.
QString BareModeName(const std::string& name) {
    const std::size_t dash = name.find(" - ");
    const std::size_t digits = name.find_first_not_of(' ');
    // Cuts only when blanks, then digits, then " - " open the name: " 3 - Basic" gives "Basic",
    // and "12 - A - B" gives "A - B". A name such as "Fan - Quiet" has no number in front of the
    // dash and is kept whole.
    if (dash == std::string::npos || digits == std::string::npos || digits >= dash ||
        name.find_first_not_of("0123456789", digits) != dash)
        return Q(name);
    return Q(name.substr(dash + 3));
}

// The value of first is the index the device uses for its first entry, so the listed numbers match
// the current mode reported beside them.
QJsonArray ModesJson(const std::vector<std::string>& modes, int first) {
    QJsonArray list;
    for (std::size_t i = 0; i < modes.size(); ++i)
        list.append(
            QJsonObject{{"index", first + static_cast<int>(i)}, {"name", BareModeName(modes[i])}});
    return list;
}

// Takes a position from 0. A caller whose index counts from 1 subtracts 1, and an index of 0 then
// becomes -1 and reads "not available".
std::string ModeText(const std::vector<std::string>& modes, int index) {
    return index >= 0 && index < static_cast<int>(modes.size()) ? modes[index] : "not available";
}
}  // namespace

// The current mode is passed on as the device gives it, counting from 1 like the list, so a reader
// can look it up by index without an offset.
QJsonObject DmxJson(const CDevice& device) {
    QJsonArray modes;
    int index = 1;
    for (const auto& mode : device.DMXModes())
        modes.append(QJsonObject{
            {"index", index++}, {"name", BareModeName(mode.name)}, {"footprint", mode.footprint}});
    return {
        {"version", Q(device.DMXVersionText())},
        {"address", device.DMXAddress()},
        {"mode", device.DMXModeIndex()},
        {"modes", modes},
        {"signalLoss", device.SignalLossModeIndex()},
        {"signalLossModes", ModesJson(device.SignalLossModes(), 1)},
    };
}

QJsonObject FanJson(const CDevice& device) {
    return {{"mode", device.FanModeIndex()}, {"modes", ModesJson(device.FanModes(), 0)}};
}

// An error that is not set becomes null, which keeps "no error code" apart from a code of 0.
QJsonObject ActionJson(const char* action, const std::string& ftdiSerial, const std::string& name,
                       const char* status, std::optional<int> error, const std::string& text) {
    return {{"action", action},
            {"ftdiSerial", Q(ftdiSerial)},
            {"name", Q(name)},
            {"status", status},
            {"error", error ? QJsonValue(*error) : QJsonValue(QJsonValue::Null)},
            {"text", Q(text)}};
}

QJsonObject LogJson(const std::string& kind, const CDevice& device, const std::string& readTime,
                    const std::string& text) {
    QJsonArray lines;
    // The fixture ends its lines in CR LF; a last line end opens no line of its own.
    QStringList split = Q(text).split('\n');
    // Splitting "a\r\nb\r\n" at the line feeds leaves an empty piece at the end, dropped here; the
    // result is "a" and "b". Empty lines in the middle stay, and an empty log gives an empty list.
    if (!split.isEmpty() && split.back().isEmpty())
        split.removeLast();
    for (QString& line : split) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return {{"kind", Q(kind)},
            {"ftdiSerial", Q(device.GetFTDISerial())},
            {"name", Q(device.DeviceName())},
            {"readTime", Q(readTime)},
            {"lines", lines}};
}

// Unsupported bridges stay in the list, marked by supported, rather than being left out.
QJsonArray ListJson(const std::vector<SBridgeDeviceInfo>& nodes, const SProgramSettings& settings) {
    QJsonArray list;
    for (const auto& node : nodes)
        list.append(QJsonObject{{"ftdiSerial", Q(node.serial)},
                                {"ftdiDescription", Q(node.description)},
                                {"supported", settings.IsSupportedModel(node.description)}});
    return list;
}

void PrintInfo(const CDevice& device, std::ostream& out) {
    Line(out, "Name:", device.DeviceName());
    Line(out, "FTDI Serial / Description:",
         device.GetFTDISerial() + " / " + device.GetFTDIDescription());
    // Prints the type only up to its first blank; without a blank find gives npos and the whole
    // text is kept.
    Line(out, "Type:", device.TypeText().substr(0, device.TypeText().find(' ')));
    Line(out, "Serial Number:", device.SerialNumber(ESerial::kFixture));
    Line(out, "Manufacturer:", device.Manufacturer());
    Line(out, "Controller Serial Number:", OrNa(device.SerialNumber(ESerial::kController)));
    Line(out, "Control Panel Serial Number:", OrNa(device.SerialNumber(ESerial::kControlPanel)));
    Line(out, "Power Supply Serial Number:", OrNa(device.SerialNumber(ESerial::kPowerSupply)));
    Line(out, "LedEngine Serial Number:", OrNa(device.SerialNumber(ESerial::kLedEngine)));
    // The other serial numbers show "n/a" when empty, but this line is left out altogether on a
    // device without the capability.
    if (device.Capabilities().fanSerial)
        Line(out, "Fan Serial Number:", OrNa(device.SerialNumber(ESerial::kFan)));
    Line(out, "Hardware Version:", device.HardwareVersionText());
    Line(out, "Firmware Version:", FirmwareText(device));
    Line(out, "Calibration Date:", device.CalibrationDateText());
    Line(out, "Running Program:", PgmIdText(device.RunningPgmId()));
    Line(out, "Control Panel:", device.ControlPanelPresent() ? "present" : "none");
}

// Used when the main program does not run, so it prints only the names, the program id and the
// versions in told. The closing sentence depends on told: when it is empty, the user is sent to
// the check command instead.
void PrintInfoWithoutMainProgram(const CDevice& device, const std::vector<SToldVersion>& told,
                                 std::ostream& out) {
    Line(out, "Name:", device.DeviceName());
    Line(out, "FTDI Serial / Description:",
         device.GetFTDISerial() + " / " + device.GetFTDIDescription());
    const uint16_t running = device.RunningPgmId();
    // An id that is neither bootloader gets no name, just its number.
    const char* program = running == pgm::kPrimaryBootloader     ? " (Primary Bootloader)"
                          : running == pgm::kSecondaryBootloader ? " (Secondary Bootloader)"
                                                                 : "";
    Line(out, "Running Program:", PgmIdText(running) + program + ": the main program does not run");
    for (const SToldVersion& version : told)
        Line(out, (version.component + ":").c_str(), version.text);
    out << "Only the main program tells the type, the serial numbers, the hardware version, the\n"
           "calibration date and whether a control panel is there. ";
    out << (told.empty() ? "The versions are told by the bootloaders: quantar check reads them.\n"
                         : "The versions above are those its bootloader told.\n");
}

void PrintDmx(const CDevice& device, std::ostream& out) {
    Line(out, "DMX Implementation:", "V" + device.DMXVersionText());
    Line(out, "DMX Address:", std::to_string(device.DMXAddress()));
    // From counting from 1 to a vector position: mode 1 is entry 0. An index of 0 becomes -1,
    // fails the range check below and prints "none".
    const int mode = device.DMXModeIndex() - 1;
    const auto& modes = device.DMXModes();
    Line(out, "DMX Mode:",
         mode >= 0 && mode < static_cast<int>(modes.size()) ? modes[mode].name : "none");
    for (const auto& m : modes)
        out << "    " << TerminalSafe(m.name) << "  (" << m.footprint << " channels)\n";
    Line(out, "Signal Loss:", ModeText(device.SignalLossModes(), device.SignalLossModeIndex() - 1));
    for (const auto& m : device.SignalLossModes())
        out << "    " << TerminalSafe(m) << "\n";
}

void PrintFan(const CDevice& device, std::ostream& out) {
    Line(out, "FAN Mode:",
         std::to_string(device.FanModeIndex()) + "  " +
             ModeText(device.FanModes(), device.FanModeIndex()));
    const auto& modes = device.FanModes();
    for (std::size_t i = 0; i < modes.size(); ++i)
        out << "    " << i << "  " << TerminalSafe(modes[i]) << "\n";
}

void PrintList(const std::vector<SBridgeDeviceInfo>& nodes, const SProgramSettings& settings,
               std::ostream& out) {
    for (const auto& node : nodes) {
        out << TerminalSafe(node.serial) << "  " << TerminalSafe(node.description);
        // An empty reason means a supported model, so only unsupported bridges get the remark in
        // brackets.
        if (const std::string reason = UnsupportedReason(node, settings); !reason.empty())
            out << "  (" << TerminalSafe(reason) << ")";
        if (node.flags & bridge::kFlagOpened)
            out << "  (open)";
        out << "\n";
    }
}

// Returns an empty text for a supported model, which callers use as the test itself. The reason is
// not escaped here, though it may hold a model name from the settings; callers escape it before
// printing.
std::string UnsupportedReason(const SBridgeDeviceInfo& node, const SProgramSettings& settings) {
    if (settings.IsSupportedModel(node.description))
        return {};
    // A --tty port names no model unless its value gives one: say how, with a model that works.
    if (node.description == kDefaultTtyDescription && !settings.supportedModels.empty())
        return std::string("not a supported model: a --tty port without a description is \"") +
               kDefaultTtyDescription + "\"; name the model, e.g. --tty PATH,SERIAL,\"" +
               settings.supportedModels.front() + "\"";
    return "not a supported model";
}

// Builds one line for each unsupported bridge, each opened by a line break so that the note can be
// put straight after a message. It is empty when all are supported, when there are no bridges, or
// when they cannot be listed.
std::string UnsupportedBridgesNote(CBridgeDriver& driver, const SProgramSettings& settings) {
    uint32_t count = 0;
    std::vector<SBridgeDeviceInfo> nodes;
    if (driver.CreateDeviceInfoList(count) != bridge::kOk || count == 0 ||
        driver.GetDeviceInfoList(nodes) != bridge::kOk)
        return {};
    std::string note;
    for (const auto& node : nodes)
        if (const std::string reason = UnsupportedReason(node, settings); !reason.empty())
            // Escaped here already: a line end inside a bridge's text must not start a line.
            note += "\nThe bridge " + TerminalSafe(node.serial) + " (" +
                    TerminalSafe(node.description) + ") is " + TerminalSafe(reason) + ".";
    return note;
}

// Escaping is applied to the finished JSON text, so it covers every string in the document at
// once, however deeply nested.
void PrintJson(const QJsonObject& object, std::ostream& out) {
    out << TerminalSafeJson(QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString());
}

void PrintJson(const QJsonArray& array, std::ostream& out) {
    out << TerminalSafeJson(QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString());
}
