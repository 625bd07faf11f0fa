// Feeds random settings files to what the program makes of them, beyond the INI syntax: the
// program settings (supported models, the DMX modes file mask and the document it names, the
// factory reset guard words) and the user settings (positions, folders, switches, the bridge
// driver and the tty ports), and writing the user's settings back. The input is the program
// settings file, the user settings file, a bridge description and a DMX version, parted by
// NUL bytes.
#include <stdlib.h>

#include <QDir>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/DMXModesDocument.h"
#include "bridge/TtyPortList.h"
#include "fuzz/ShortAsanStacks.h"
#include "settings/ProgramSettings.h"
#include "settings/UserSettings.h"

namespace {
namespace fs = std::filesystem;

class CScratchFolder {
  public:
    CScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quantar-fuzz-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~CScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

const fs::path& Folder() {
    static CScratchFolder folder;
    return folder.Path();
}

std::vector<std::string> Parts(const uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; parts.size() < count && at <= input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        parts.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    parts.resize(count);
    return parts;
}

// Stops the run on a broken promise, naming it.
#define CHECK(holds)                                             \
    do {                                                         \
        if (!(holds)) {                                          \
            std::fprintf(stderr, "does not hold: %s\n", #holds); \
            __builtin_trap();                                    \
        }                                                        \
    } while (false)

// A folder setting ends with "/"; a key given empty stays empty.
bool EndsWithSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/';
}

void ProgramSettings(const std::string& text, const std::string& description,
                     const std::string& version) {
    const fs::path path = Folder() / "program.ini";
    // Mostly the user's file changes, not this one. Its text is remembered by its hash: memory
    // kept from one input to the next would look like a leak to libFuzzer.
    static std::optional<std::size_t> written;
    const std::size_t hash = std::hash<std::string>()(text);
    if (written != hash)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    written = hash;
    const SProgramSettings settings = ReadProgramSettings(path.string());
    CHECK(settings.supportedModels.size() <=
          static_cast<std::size_t>(SProgramSettings::kMaxSupportedModels));
    for (const std::string& model : settings.supportedModels)
        CHECK(!model.empty() && settings.IsSupportedModel(model));
    (void)settings.IsSupportedModel(description);

    // The document a mask names stays in the document folders, whatever mask and version.
    QString name;
    if (DMXModesFileName(QString::fromStdString(settings.dmxModesFileMask),
                         QString::fromStdString(version), name)) {
        const QString programFolder = QString::fromStdString((Folder() / "bin").string());
        const QString document = QDir::cleanPath(DMXModesDocumentPath(programFolder, name));
        const auto inside = [&](const QString& folder) {
            const QString clean = QDir::cleanPath(folder);
            return document == clean || document.startsWith(clean + "/");
        };
        CHECK(inside(programFolder + "/doc") ||
              inside(programFolder + "/../share/quantar-manager/doc"));
    }
}

void UserSettings(const std::string& text) {
    const std::string folder = (Folder() / "user").string() + "/";
    fs::create_directories(folder);
    std::ofstream(folder + kSettingsBaseName + ".ini", std::ios::binary | std::ios::trunc) << text;
    CUserSettingsFile file(folder);
    const SUserSettings settings = file.Load("/home/tester/Documents/");
    for (const std::string* path : {&settings.saveLogPath, &settings.updatePath,
                                    &settings.updateLogPath, &settings.systemMessagesLogPath})
        CHECK(EndsWithSlash(*path));

    // The ports as the settings page shows them, and as the window starts with them.
    const std::vector<std::string> ports = SplitTtyPorts(settings.ttyPorts);
    for (const std::string& spec : ports) {
        STtyExplicitPort port;
        CHECK(!spec.empty());
        if (ParseTtyPortSpec(spec, port))
            CHECK(!port.path.empty());
    }
    const std::string joined = JoinTtyPorts(ports);
    CHECK(SplitTtyPorts(joined) == ports);
    if (!file.LoadError().empty())
        return;  // such a file is never written

    // What the settings page writes back reads back the same.
    {
        CUserSettingsFile::CWriteBatch batch(file);
        CHECK(file.WriteString(userkey::kTtyPorts, joined));
        CHECK(file.WriteString(userkey::kSaveLogPath, settings.saveLogPath));
        CHECK(file.WriteInteger(userkey::kMainFormSplitter, settings.mainFormSplitter));
        CHECK(file.WriteBool(userkey::kSaveUpdateLog, settings.saveUpdateLog));
    }
    CHECK(file.LastError().empty());
    CUserSettingsFile again(folder);
    const SUserSettings reread = again.Load("/home/tester/Documents/");
    CHECK(again.LoadError().empty());
    CHECK(SplitTtyPorts(reread.ttyPorts) == ports);
    CHECK(reread.saveLogPath == settings.saveLogPath);
    CHECK(reread.mainFormSplitter == settings.mainFormSplitter);
    CHECK(reread.saveUpdateLog == settings.saveUpdateLog);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = Parts(data, size, 4);
    ProgramSettings(parts[0], parts[2], parts[3]);
    UserSettings(parts[1]);
    return 0;
}
