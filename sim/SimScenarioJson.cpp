/*
 * Turns a JSON scenario into an SSimScenario and refuses fields it does not know, so a mistyped
 * name is reported instead of ignored. LoadSimScenarioFile reads the file and hands it to
 * LoadSimScenario, which lets CScenarioReader::Root walk the sections. A reader method returns
 * false on a failure, the && and || chains stop there, and the reader's error holds the place and
 * the reason. A field that is absent mostly leaves the default in place. The caller's scenario is
 * replaced only after the whole document has passed.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>
#include <initializer_list>

#include "sim/SSimScenario.h"
#include "sim/SimWire.h"
#include "wire/NumberText.h"

namespace {

// ModeAnswer puts up to 5 bytes round a name, so the longest mode answer has 245 data bytes.
constexpr std::size_t kMaxTextInAnswer = 240;  // room left in one answer telegram

// Walks the JSON tree; the first failure stops the walk and keeps its reason.
class CScenarioReader {
  public:
    // Empty as long as nothing has failed. The section readers rely on this when they return
    // error.empty() for a section that is absent or of the wrong type.
    std::string error;

    // Returns false in every case, so a caller can write "return Fail(...)" and pass the failure
    // up in one step. A later call does not overwrite the first reason.
    bool Fail(const QString& where, const std::string& what) {
        if (error.empty())
            error = where.toStdString() + ": " + what;
        return false;
    }

    // The comparison is exact and case-sensitive. A new field must be added to the key list of its
    // section as well as to the code that reads it, or the whole document is refused.
    bool OnlyKeys(const QJsonObject& obj, const QString& where,
                  std::initializer_list<const char*> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool known = false;
            for (const char* key : keys)
                known = known || it.key() == QLatin1String(key);
            if (!known)
                return Fail(where, "unknown field '" + it.key().toStdString() + "'");
        }
        return true;
    }

    // A number, or text in decimal, "0x" hex or "$" hex.
    bool UInt(const QJsonValue& v, const QString& where, uint64_t max, uint64_t& out) {
        // JSON numbers arrive as double, so the range and the fraction are tested before the cast:
        // 3.5 fails because floor gives 3, and a value outside uint64_t must not reach the cast at
        // all.
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (d < 0 || d != std::floor(d) || d > static_cast<double>(max))
                return Fail(where, "must be a whole number from 0 to " + std::to_string(max));
            out = static_cast<uint64_t>(d);
            return true;
        }
        if (v.isString()) {
            // The parsed value is signed. Cast to unsigned, -1 becomes 2^64 - 1 and lies above the
            // limits used here, so the one comparison refuses negative text as well as text that
            // is too large.
            const std::optional<long long> value = ParseNumberText(v.toString());
            if (!value || static_cast<unsigned long long>(*value) > max)
                return Fail(where, "'" + v.toString().toStdString() + "' is no number up to " +
                                       std::to_string(max));
            out = static_cast<uint64_t>(*value);
            return true;
        }
        return Fail(where, "must be a number");
    }

    template <typename T>
    bool Field(const QJsonObject& obj, const char* key, const QString& where, T& out,
               uint64_t max = 0xFFFF) {
        // An absent field is no error and leaves out untouched, which is how the defaults survive.
        // The limit must fit T, since the cast below would cut a larger value without notice; the
        // 8-bit node fields therefore pass 0xFF instead of the default 0xFFFF.
        if (!obj.contains(key))
            return true;
        uint64_t value = 0;
        if (!UInt(obj.value(key), where + "." + key, max, value))
            return false;
        out = static_cast<T>(value);
        return true;
    }

    // The limit must not be negative, because the cast to uint64_t would turn it into a huge one.
    bool IntField(const QJsonObject& obj, const char* key, const QString& where, int& out,
                  int max) {
        return Field(obj, key, where, out, static_cast<uint64_t>(max));
    }

    // The limit counts UTF-8 bytes, not characters, so an accented letter such as é takes two. On
    // a failure out keeps its old value.
    bool Text(const QJsonValue& v, const QString& where, std::size_t maxLen, std::string& out) {
        if (!v.isString())
            return Fail(where, "must be text");
        const std::string text = v.toString().toStdString();
        if (text.size() > maxLen)
            return Fail(where, "longer than " + std::to_string(maxLen) + " bytes");
        // Answers close a text with a NUL, so one inside it would make the text appear to end
        // early.
        if (text.find('\0') != std::string::npos)
            return Fail(where, "holds a NUL character");
        out = text;
        return true;
    }

    bool TextField(const QJsonObject& obj, const char* key, const QString& where,
                   std::size_t maxLen, std::string& out) {
        if (!obj.contains(key))
            return true;
        return Text(obj.value(key), where + "." + key, maxLen, out);
    }

    bool BoolField(const QJsonObject& obj, const char* key, const QString& where, bool& out) {
        if (!obj.contains(key))
            return true;
        // Only JSON true and false pass; 0, 1, null and the text "true" are refused.
        if (!obj.value(key).isBool())
            return Fail(where + "." + key, "must be true or false");
        out = obj.value(key).toBool();
        return true;
    }

    // There are three outcomes: absent gives true with present false, a wrong type gives false
    // with the reason kept, and an object gives true with out filled. Callers must look at present
    // before they use out.
    bool Object(const QJsonObject& parent, const char* key, const QString& where, QJsonObject& out,
                bool& present) {
        present = parent.contains(key);
        if (!present)
            return true;
        if (!parent.value(key).isObject())
            return Fail(where + "." + key, "must be an object");
        out = parent.value(key).toObject();
        return true;
    }

    bool TextList(const QJsonObject& obj, const char* key, const QString& where,
                  std::size_t maxCount, std::vector<std::string>& out) {
        if (!obj.contains(key))
            return true;
        const QString path = where + "." + key;
        if (!obj.value(key).isArray())
            return Fail(path, "must be a list of texts");
        const QJsonArray list = obj.value(key).toArray();
        if (static_cast<std::size_t>(list.size()) > maxCount)
            return Fail(path, "more than " + std::to_string(maxCount) + " entries");
        // The list is collected aside and moved out only when every entry has passed, so a bad
        // entry leaves out unchanged. An empty list in the JSON is valid and replaces the default
        // entries, unlike an absent key, which keeps them.
        std::vector<std::string> result;
        for (int i = 0; i < list.size(); ++i) {
            std::string line;
            if (!Text(list.at(i), path + "[" + QString::number(i) + "]", kMaxTextInAnswer, line))
                return false;
            result.push_back(line);
        }
        out = std::move(result);
        return true;
    }

    bool Version(const QJsonObject& versions, const char* key, SSimVersion& out) {
        const QString where = QString("versions.") + key;
        if (!versions.contains(key))
            return true;
        const QJsonValue v = versions.value(key);
        // An explicit null replaces the default version with an empty SSimVersion, whereas an
        // absent key keeps the default that the scenario came with.
        if (v.isNull()) {
            out = SSimVersion{};
            return true;
        }
        if (!v.isObject())
            return Fail(where, "must be an object or null");
        const QJsonObject obj = v.toObject();
        // Starts from a fresh SSimVersion, not from the scenario's default. An object that gives
        // only "major" therefore takes its other numbers from SSimVersion and not from the version
        // it replaces. Being listed counts as installed unless "installed" says otherwise.
        SSimVersion version;
        version.installed = true;
        if (!OnlyKeys(obj, where,
                      {"installed", "major", "minor", "build", "part4", "date", "time"}) ||
            !BoolField(obj, "installed", where, version.installed) ||
            !Field(obj, "major", where, version.major) ||
            !Field(obj, "minor", where, version.minor) ||
            !Field(obj, "build", where, version.build) ||
            !Field(obj, "part4", where, version.part4) ||
            !TextField(obj, "date", where, 11, version.date) ||
            !TextField(obj, "time", where, 13, version.time))
            return false;
        // The older block form packs the main program's minor and build into one byte each.
        if (std::string(key) == "mainProgram" && version.part4 == 0 &&
            (version.minor > 0xFF || version.build > 0xFF))
            return Fail(where, "minor and build above 255 need a non-zero part4");
        out = version;
        return true;
    }

    bool Versions(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        // Object has failed or the section is absent. The empty error tells the two apart: an
        // absent section is fine and keeps the defaults, a wrong type has left its reason and
        // gives false. The other section readers end early in the same way.
        if (!Object(root, "versions", "scenario", obj, present) || !present)
            return error.empty();
        return OnlyKeys(obj, "versions",
                        {"primaryBootloader", "secondaryBootloader", "mainProgram", "pwm",
                         "controlPanel"}) &&
               Version(obj, "primaryBootloader", s.primaryBootloader) &&
               Version(obj, "secondaryBootloader", s.secondaryBootloader) &&
               Version(obj, "mainProgram", s.mainProgram) && Version(obj, "pwm", s.pwm) &&
               Version(obj, "controlPanel", s.controlPanel);
    }

    bool Serials(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "serials", "scenario", obj, present) || !present)
            return error.empty();
        // The position in this table is the index into s.serials, so its order must follow the
        // indexes of simserial. A further serial needs a name here and an entry in the key list
        // below.
        static const char* const kNames[simserial::kCount] = {
            "fixture", "controller", "controlPanel", "powerSupply", "ledEngine", "fan"};
        if (!OnlyKeys(obj, "serials",
                      {kNames[0], kNames[1], kNames[2], kNames[3], kNames[4], kNames[5]}))
            return false;
        for (int i = 0; i < simserial::kCount; ++i) {
            const QJsonValue v = obj.value(kNames[i]);
            // Within a "serials" object a missing or null entry clears the serial, unlike most
            // fields, where a missing key keeps the default. To keep all default serials, the
            // whole object has to be left out.
            if (v.isUndefined() || v.isNull()) {
                s.serials[i].reset();
                continue;
            }
            std::string text;
            if (!Text(v, QString("serials.") + kNames[i], kSimMaxFixtureSerial, text))
                return false;
            s.serials[i] = text;
        }
        return true;
    }

    bool DmxModes(const QJsonObject& dmx, SSimScenario& s) {
        if (!dmx.contains("modes"))
            return true;
        if (!dmx.value("modes").isArray())
            return Fail("dmx.modes", "must be a list");
        const QJsonArray list = dmx.value("modes").toArray();
        // HandleDmxModes sends the number of modes and a mode's index in one byte each, so 255 is
        // the most it can express.
        if (list.size() > 255)
            return Fail("dmx.modes", "more than 255 modes");
        std::vector<SSimDmxMode> modes;
        for (int i = 0; i < list.size(); ++i) {
            const QString where = "dmx.modes[" + QString::number(i) + "]";
            SSimDmxMode mode;
            // The short form, a bare name, leaves the footprint unset, and ModeAnswer then sends
            // none. The long form without "footprint", or with null there, has the same effect.
            if (list.at(i).isString()) {
                if (!Text(list.at(i), where, kMaxTextInAnswer, mode.name))
                    return false;
            } else if (list.at(i).isObject()) {
                const QJsonObject obj = list.at(i).toObject();
                if (!OnlyKeys(obj, where, {"name", "footprint"}) ||
                    !TextField(obj, "name", where, kMaxTextInAnswer, mode.name))
                    return false;
                if (obj.contains("footprint") && !obj.value("footprint").isNull()) {
                    uint64_t footprint = 0;
                    if (!UInt(obj.value("footprint"), where + ".footprint", 0xFFFF, footprint))
                        return false;
                    // The limit of 0xFFFF above keeps this cast exact. ModeAnswer sends the
                    // footprint as two bytes.
                    mode.footprint = static_cast<uint16_t>(footprint);
                }
            } else {
                return Fail(where, "must be a name or an object with name and footprint");
            }
            modes.push_back(mode);
        }
        s.dmxModes = std::move(modes);
        return true;
    }

    // "3.2" (major.minor) or a word with the major in its high byte.
    bool ModesVersion(const QJsonObject& dmx, SSimScenario& s) {
        if (!dmx.contains("modesVersion"))
            return true;
        const QJsonValue v = dmx.value("modesVersion");
        // Only text with exactly one dot is split. "3.2" gives 3 << 8 | 2 = 0x0302, the same as
        // the text "0x0302", which has no dot and goes on to Field. The bare number 3.2 is not
        // text, so Field refuses it as a fraction.
        const QStringList parts = v.isString() ? v.toString().split('.') : QStringList();
        if (parts.size() == 2) {
            bool okMajor = false;
            bool okMinor = false;
            // A part that is no number, such as the empty one in "3.", comes back as 0 with its
            // flag false. Without the flags it would pass as a valid 0.
            const uint major = parts[0].toUInt(&okMajor);
            const uint minor = parts[1].toUInt(&okMinor);
            if (!okMajor || !okMinor || major > 255 || minor > 255)
                return Fail("dmx.modesVersion", "must be major.minor with parts up to 255");
            s.dmxModesVersion = static_cast<uint16_t>(major << 8 | minor);
            return true;
        }
        return Field(dmx, "modesVersion", "dmx", s.dmxModesVersion);
    }

    bool Dmx(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "dmx", "scenario", obj, present) || !present)
            return error.empty();
        // The chain runs from left to right and stops at the first failure, so only that one is
        // reported. A mode is held to the range 0 to 255 and not compared with the list beside it.
        return OnlyKeys(obj, "dmx",
                        {"address", "modes", "mode", "modesVersion", "signalLossModes",
                         "signalLossMode"}) &&
               Field(obj, "address", "dmx", s.dmxAddress) && DmxModes(obj, s) &&
               IntField(obj, "mode", "dmx", s.dmxMode, 255) && ModesVersion(obj, s) &&
               TextList(obj, "signalLossModes", "dmx", 255, s.signalLossModes) &&
               IntField(obj, "signalLossMode", "dmx", s.signalLossMode, 255);
    }

    bool Fan(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "fan", "scenario", obj, present) || !present)
            return error.empty();
        // Fan modes count from 0 in NameAnswer and SetMode, so "mode" 0 names the first entry
        // here, while a DMX mode of 1 does so in its list.
        return OnlyKeys(obj, "fan", {"modes", "mode"}) &&
               TextList(obj, "modes", "fan", 255, s.fanModes) &&
               IntField(obj, "mode", "fan", s.fanMode, 255);
    }

    bool Logs(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "logs", "scenario", obj, present) || !present)
            return error.empty();
        // The three newer logs may hold up to 65535 lines, the old error log only ten. A line is
        // held to kMaxTextInAnswer bytes by TextList.
        return OnlyKeys(obj, "logs", {"service", "debug", "error", "oldError"}) &&
               TextList(obj, "service", "logs", 0xFFFF, s.serviceLog) &&
               TextList(obj, "debug", "logs", 0xFFFF, s.debugLog) &&
               TextList(obj, "error", "logs", 0xFFFF, s.errorLog) &&
               TextList(obj, "oldError", "logs", 10, s.oldErrorLog);
    }

    bool Timing(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "timing", "scenario", obj, present) || !present)
            return error.empty();
        // Ten minutes, the upper limit for each of the three delays.
        constexpr int kMaxMs = 600000;
        return OnlyKeys(obj, "timing", {"eraseMs", "mainStartMs", "blockWriteMs"}) &&
               IntField(obj, "eraseMs", "timing", s.timing.eraseMs, kMaxMs) &&
               IntField(obj, "mainStartMs", "timing", s.timing.mainStartMs, kMaxMs) &&
               IntField(obj, "blockWriteMs", "timing", s.timing.blockWriteMs, kMaxMs);
    }

    bool SignedCount(const QJsonObject& obj, const char* key, const QString& where, int& out) {
        if (!obj.contains(key))
            return true;
        // UInt takes no negative numbers, so -1 is let through here ahead of it. Only the JSON
        // number counts: -2 and the text "-1" go on to IntField and are refused there.
        if (obj.value(key).isDouble() && obj.value(key).toDouble() == -1) {
            out = -1;
            return true;
        }
        return IntField(obj, key, where, out, 1000000);
    }

    bool ProgrammingStatus(const QJsonObject& faults, SSimFaults& f) {
        if (!faults.contains("programmingStatus"))
            return true;
        if (!faults.value("programmingStatus").isObject())
            return Fail("faults.programmingStatus", "must map PgmIds to status bytes");
        const QJsonObject obj = faults.value("programmingStatus").toObject();
        std::map<uint16_t, uint8_t> result;
        // JSON keys are always text, so the key is wrapped in a QJsonValue to let UInt read it as
        // a number, for example "$9083". The value may be a number or such a text.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString where = "faults.programmingStatus." + it.key();
            uint64_t pgmId = 0;
            uint64_t status = 0;
            if (!UInt(QJsonValue(it.key()), where, 0xFFFF, pgmId) ||
                !UInt(it.value(), where, 0xFF, status))
                return false;
            // Two spellings of the same id, such as "0x10" and "16", end up in one entry, and the
            // one visited last wins.
            result[static_cast<uint16_t>(pgmId)] = static_cast<uint8_t>(status);
        }
        f.programmingStatus = std::move(result);
        return true;
    }

    bool UnknownCommands(const QJsonObject& faults, SSimFaults& f) {
        if (!faults.contains("unknownCommands"))
            return true;
        if (!faults.value("unknownCommands").isArray())
            return Fail("faults.unknownCommands", "must be a list of command codes");
        const QJsonArray list = faults.value("unknownCommands").toArray();
        // A set, so a code listed twice counts once. HandleMain asks it for the command byte
        // before its handlers get to see a request.
        std::set<uint8_t> result;
        for (int i = 0; i < list.size(); ++i) {
            uint64_t command = 0;
            if (!UInt(list.at(i), QString("faults.unknownCommands[%1]").arg(i), 0xFF, command))
                return false;
            result.insert(static_cast<uint8_t>(command));
        }
        f.unknownCommands = std::move(result);
        return true;
    }

    // A list of bytes; a text of one character stands for its code ("u" for 0x75).
    bool ByteList(const QJsonValue& v, const QString& where, std::size_t minCount,
                  std::size_t maxCount, std::vector<uint8_t>& out) {
        if (!v.isArray())
            return Fail(where, "must be a list of bytes");
        const QJsonArray list = v.toArray();
        if (static_cast<std::size_t>(list.size()) < minCount ||
            static_cast<std::size_t>(list.size()) > maxCount)
            return Fail(where, "must hold " + std::to_string(minCount) + " to " +
                                   std::to_string(maxCount) + " bytes");
        std::vector<uint8_t> result;
        for (int i = 0; i < list.size(); ++i) {
            const QJsonValue item = list.at(i);
            const QString at = where + "[" + QString::number(i) + "]";
            uint64_t byte = 0;
            // This test precedes UInt, so a single digit in quotes is a character: "5" gives 0x35,
            // while the number 5 gives 5 and "12", with two characters, gives 12. A single
            // character from 0x80 on goes to UInt instead of being cut to a byte.
            if (item.isString() && item.toString().size() == 1 &&
                item.toString()[0].unicode() < 0x80)
                byte = item.toString()[0].unicode();
            else if (!UInt(item, at, 0xFF, byte))
                return false;
            result.push_back(static_cast<uint8_t>(byte));
        }
        out = std::move(result);
        return true;
    }

    bool AnswerFault(const QJsonValue& v, const QString& where, SSimAnswerFault& fault) {
        if (!v.isObject())
            return Fail(where, "must be an object");
        const QJsonObject obj = v.toObject();
        // Asked for first, because ByteList on a missing value would only say that it must be a
        // list of bytes. The list takes 1 to 256 entries: the command byte and up to 255 data
        // bytes.
        if (!obj.contains("request"))
            return Fail(where, "needs 'request', the command byte and the data bytes");
        // The node has to be read before strayFrom is looked at below, since the two are compared.
        // "times" accepts -1 through SignedCount, which the plain number fields would refuse.
        if (!OnlyKeys(obj, where,
                      {"node", "request", "times", "holdMs", "strayFrom", "strayData"}) ||
            !Field(obj, "node", where, fault.node, 0xFF) ||
            !ByteList(obj.value("request"), where + ".request", 1, 256, fault.request) ||
            !SignedCount(obj, "times", where, fault.times) ||
            !IntField(obj, "holdMs", where, fault.holdMs, 600000))
            return false;
        if (obj.contains("strayFrom")) {
            // Field needs a plain number to write to, so the value is read into a local first. The
            // optional in the fault is set only once the value has passed, and stays empty if the
            // key is absent.
            uint8_t from = 0;
            if (!Field(obj, "strayFrom", where, from, 0xFF))
                return false;
            // If "node" is absent, the comparison is with the default node of SSimAnswerFault, so
            // a stray answer from that node is refused as well.
            if (from == fault.node)
                return Fail(where + ".strayFrom", "must be another node than the request's");
            fault.strayFrom = from;
        }
        // An empty list is allowed here, unlike for "request": a stray telegram may carry no data.
        if (obj.contains("strayData") &&
            !ByteList(obj.value("strayData"), where + ".strayData", 0, 255, fault.strayData))
            return false;
        // Stray data without a sender is refused instead of being ignored. The other way round is
        // fine: strayFrom alone leaves the data at its default.
        if (!fault.strayFrom && obj.contains("strayData"))
            return Fail(where + ".strayData", "needs 'strayFrom', the node it comes from");
        return true;
    }

    bool AnswerFaults(const QJsonObject& faults, SSimFaults& f) {
        if (!faults.contains("answerFaults"))
            return true;
        if (!faults.value("answerFaults").isArray())
            return Fail("faults.answerFaults", "must be a list of answer faults");
        const QJsonArray list = faults.value("answerFaults").toArray();
        // Sized in advance so that AnswerFault fills each entry in place, on top of its defaults.
        // The list moves into the faults only after all entries have passed, and it keeps the
        // order of the JSON.
        std::vector<SSimAnswerFault> result(static_cast<std::size_t>(list.size()));
        for (int i = 0; i < list.size(); ++i)
            if (!AnswerFault(list.at(i), QString("faults.answerFaults[%1]").arg(i),
                             result[static_cast<std::size_t>(i)]))
                return false;
        f.answerFaults = std::move(result);
        return true;
    }

    bool Faults(const QJsonObject& root, SSimScenario& s) {
        QJsonObject obj;
        bool present = false;
        if (!Object(root, "faults", "scenario", obj, present) || !present)
            return error.empty();
        SSimFaults& f = s.faults;
        constexpr int kMaxMs = 600000;
        // Plain numbers come first, then the three nested lists and maps. unplugAfterTelegrams and
        // faultCount go through SignedCount because they may be -1, the other numbers start at 0.
        return OnlyKeys(obj, "faults",
                        {"noiseBytes", "noiseIntervalMs", "silent", "badChecksum", "answerDelayMs",
                         "unplugAfterTelegrams", "faultCount", "programmingStatus",
                         "unknownCommands", "controlPanelDelayMs", "answerFaults"}) &&
               IntField(obj, "noiseBytes", "faults", f.noiseBytes, 100000) &&
               IntField(obj, "noiseIntervalMs", "faults", f.noiseIntervalMs, kMaxMs) &&
               BoolField(obj, "silent", "faults", f.silent) &&
               BoolField(obj, "badChecksum", "faults", f.badChecksum) &&
               IntField(obj, "answerDelayMs", "faults", f.answerDelayMs, kMaxMs) &&
               IntField(obj, "controlPanelDelayMs", "faults", f.controlPanelDelayMs, kMaxMs) &&
               SignedCount(obj, "unplugAfterTelegrams", "faults", f.unplugAfterTelegrams) &&
               SignedCount(obj, "faultCount", "faults", f.faultCount) &&
               ProgrammingStatus(obj, f) && UnknownCommands(obj, f) && AnswerFaults(obj, f);
    }

    // The two words the firmware wants in a factory reset request.
    bool FactoryResetGuard(const QJsonObject& root, SSimScenario& s) {
        if (!root.contains("factoryResetGuardWords"))
            return true;
        const QJsonValue value = root.value("factoryResetGuardWords");
        // Exactly two words are required, so the loop below can index both without a further test.
        // Their order in the list is kept.
        if (!value.isArray() || value.toArray().size() != 2)
            return Fail("scenario.factoryResetGuardWords", "must be a list of two 16-bit words");
        const QJsonArray words = value.toArray();
        for (int i = 0; i < 2; ++i) {
            uint64_t word = 0;
            if (!UInt(words.at(i), QString("scenario.factoryResetGuardWords[%1]").arg(i), 0xFFFF,
                      word))
                return false;
            s.factoryResetGuard[static_cast<std::size_t>(i)] = static_cast<uint16_t>(word);
        }
        return true;
    }

    bool StartProgram(const QJsonObject& root, SSimScenario& s) {
        if (!Field(root, "startProgram", "scenario", s.startProgram))
            return false;
        // Runs even when the field is absent, so the default start program must be one of these
        // three too. Field alone would accept any 16-bit number.
        if (s.startProgram != simwire::kPrimaryBootloader &&
            s.startProgram != simwire::kSecondaryBootloader &&
            s.startProgram != simwire::kMainProgram)
            return Fail("scenario.startProgram", "must be $9081, $9082 or $9083");
        return true;
    }

    bool Identity(const QJsonObject& root, SSimScenario& s) {
        // As the bridge list holds them: a longer serial could never be opened.
        if (!TextField(root, "ftdiSerial", "scenario", kSimMaxFtdiSerial, s.ftdiSerial) ||
            !TextField(root, "ftdiDescription", "scenario", kSimMaxFtdiDescription,
                       s.ftdiDescription) ||
            !TextField(root, "description", "scenario", kMaxTextInAnswer, s.description) ||
            !TextField(root, "manufacturer", "scenario", kMaxTextInAnswer, s.manufacturer))
            return false;
        // Checked after the reading and whether or not the field was given, so an empty default
        // would be refused as well.
        if (s.ftdiSerial.empty())
            return Fail("scenario.ftdiSerial", "must not be empty");
        return true;
    }

    bool Root(const QJsonObject& root, SSimScenario& s) {
        // "name" and "comment" are accepted for the reader of the scenario and are not stored.
        // Every other key listed here is read below.
        if (!OnlyKeys(root, "scenario",
                      {"name",
                       "comment",
                       "ftdiSerial",
                       "ftdiDescription",
                       "startProgram",
                       "hardwareVersion",
                       "versionsAnswerLength",
                       "versions",
                       "controlPanelPresent",
                       "controlPanelHardwareVersion",
                       "serials",
                       "description",
                       "manufacturer",
                       "calibrationDate",
                       "factoryResetGuardWords",
                       "dmx",
                       "fan",
                       "logs",
                       "timing",
                       "faults"}))
            return false;
        // The || chain stops at the first reader that fails, so a document with several mistakes
        // reports them one at a time, in this order and not in that of the file. The calibration
        // date raises Field's limit to 32 bits.
        if (!Identity(root, s) || !StartProgram(root, s) ||
            !Field(root, "hardwareVersion", "scenario", s.hardwareVersion) ||
            !IntField(root, "versionsAnswerLength", "scenario", s.versionsAnswerLength, 9) ||
            !Versions(root, s) ||
            !BoolField(root, "controlPanelPresent", "scenario", s.controlPanelPresent) ||
            !Field(root, "controlPanelHardwareVersion", "scenario",
                   s.controlPanelHardwareVersion) ||
            !Serials(root, s) ||
            !Field(root, "calibrationDate", "scenario", s.calibrationDate, 0xFFFFFFFFu) ||
            !FactoryResetGuard(root, s) || !Dmx(root, s) || !Fan(root, s) || !Logs(root, s) ||
            !Timing(root, s) || !Faults(root, s))
            return false;
        // IntField has already refused values above 9 and this refuses 0 to 7. VersionsAnswer
        // depends on it: it writes data[7] in both forms, which lies outside a shorter buffer.
        if (s.versionsAnswerLength != 8 && s.versionsAnswerLength != 9)
            return Fail("scenario.versionsAnswerLength", "must be 8 or 9");
        return true;
    }
};

}  // namespace

bool LoadSimScenario(const QByteArray& json, SSimScenario& scenario, std::string& error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "invalid JSON at offset " + std::to_string(parseError.offset) + ": " +
                parseError.errorString().toStdString();
        return false;
    }
    // A list at the top level is valid JSON and parses without an error, so it has to be refused
    // separately.
    if (!doc.isObject()) {
        error = "scenario: the document must be one JSON object";
        return false;
    }
    CScenarioReader reader;
    // Filled from its own defaults, not from what the caller's scenario held. The section readers
    // may write into it step by step, because a failure throws it away and leaves the caller's
    // scenario as it was.
    SSimScenario result;
    if (!reader.Root(doc.object(), result)) {
        error = reader.error;
        return false;
    }
    scenario = std::move(result);
    // Cleared so that a message from an earlier failed load does not outlive a success.
    error.clear();
    return true;
}

bool LoadSimScenarioFile(const QString& path, SSimScenario& scenario, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    if (!LoadSimScenario(file.readAll(), scenario, error)) {
        // The path goes in front of the reason from LoadSimScenario. A fan mode of 300 in a.json
        // thus reads "a.json: fan.mode: must be a whole number from 0 to 255".
        error = path.toStdString() + ": " + error;
        return false;
    }
    return true;
}
