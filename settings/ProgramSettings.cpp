/*
 * Finds the program settings file and reads the supported models, a file mask and a pair of guard
 * words from it. The first file found is used alone; settings from several places are not merged.
 * The search starts from the program's own folder, which Qt knows only once the application object
 * exists, so that must be made first. Reading always gives a usable object: what is missing stays
 * at its default.
 */
#include "ProgramSettings.h"

#include <strings.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/CIniFile.h"

namespace {
constexpr const char* kSection = "Program Settings";
constexpr const char* kDataFolder = "quantar-manager";
}  // namespace

bool SProgramSettings::IsSupportedModel(const std::string& description) const {
    for (const auto& model : supportedModels)
        if (strcasecmp(model.c_str(), description.c_str()) == 0)
            return true;
    return false;
}

SProgramSettings ReadProgramSettings(const std::string& path) {
    SProgramSettings settings;
    CIniFile ini;
    // A missing file is no error and leaves loadError empty. After any failed load ini is empty,
    // so the reads below simply give their defaults.
    if (!ini.Load(path) && !ini.LoadError().empty())
        settings.loadError = "The program settings file " + path + " was not read (" +
                             ini.LoadError() + "): no fixture model is supported.";
    // The count is capped so that a huge number in the file cannot drive the loop; zero or less
    // skips it.
    const long long count = std::min(ini.ReadInteger(kSection, "Supported_Models_Count", 0),
                                     SProgramSettings::kMaxSupportedModels);
    for (long long i = 1; i <= count; ++i) {
        const std::string model =
            ini.ReadString(kSection, "Supported_Model_" + std::to_string(i), "");
        // A gap in the numbering is passed over: with a count of 3 and only models 1 and 3 given,
        // two are kept.
        if (!model.empty())
            settings.supportedModels.push_back(model);
    }
    settings.dmxModesFileMask = ini.ReadString(kSection, "DMX_Modes_Filemask", "");
    // The default -1 lies outside the range of a word, so a missing or unreadable key fails
    // isWord, while 0 is accepted. The guard is set only when both words pass.
    const long long word1 = ini.ReadInteger(kSection, kFactoryResetGuardKey1, -1);
    const long long word2 = ini.ReadInteger(kSection, kFactoryResetGuardKey2, -1);
    const auto isWord = [](long long value) { return value >= 0 && value <= 0xFFFF; };
    if (isWord(word1) && isWord(word2))
        settings.factoryResetGuard = {true, static_cast<uint16_t>(word1),
                                      static_cast<uint16_t>(word2)};
    return settings;
}

namespace {
QString SettingsFileName() {
    return QString::fromLatin1(kSettingsBaseName) + ".ini";
}
}  // namespace

std::string FindShippedDataFolder() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    if (QFileInfo(programFolder.filePath(SettingsFileName())).isFile())
        return programFolder.path().toStdString();
    // Installed programs live in bin/, their data in share/.
    const QString installed =
        QDir::cleanPath(programFolder.filePath(QString("../share/%1").arg(kDataFolder)));
    // For a program in /usr/bin this looks in /usr/share/quantar-manager.
    if (QFileInfo(QDir(installed).filePath(SettingsFileName())).isFile())
        return installed.toStdString();
    const QString located = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QString("%1/%2").arg(kDataFolder, SettingsFileName()));
    return located.isEmpty() ? std::string() : QFileInfo(located).absolutePath().toStdString();
}

std::string AdministratorSettingsFile() {
    QString root = qEnvironmentVariable(kSysconfDirVariable);
    if (root.isEmpty())
        root = "/etc";
    // The path is built whether or not the file exists; FindProgramSettingsFile tests that.
    return QDir(root).filePath(QString("%1/%2").arg(kDataFolder, SettingsFileName())).toStdString();
}

std::string FindProgramSettingsFile() {
    // FindShippedDataFolder looks here too, but the administrator's file has to rank between this
    // one and the installed one, so this place is tested first on its own.
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(SettingsFileName());
    if (QFileInfo(besideProgram).isFile())
        return besideProgram.toStdString();
    const std::string administrators = AdministratorSettingsFile();
    if (QFileInfo(QString::fromStdString(administrators)).isFile())
        return administrators;
    const std::string shipped = FindShippedDataFolder();
    return shipped.empty()
               ? std::string()
               : QDir(QString::fromStdString(shipped)).filePath(SettingsFileName()).toStdString();
}
