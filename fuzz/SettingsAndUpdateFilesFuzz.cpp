// Feeds random bytes to what reads files from outside: the INI reader of the settings and
// update description files, and the version block that begins every update file, with the
// version texts and the comparison the update list makes of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/CIniFile.h"
#include "update/UpdateList.h"
#include "wire/VersionInfoBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CIniFile ini;
    ini.Parse(text);
    (void)ini.ReadString("Update_Quantar QL", "pixMain", "$0000");
    (void)ini.ReadInteger("Update_Quantar QL", "pixMain", 0);
    (void)ini.ReadBool("Settings", "SaveUpdateLog", true);
    (void)ParseIniInteger(text.substr(0, 24));

    // An update file: its first 64 bytes are the block, a shorter one leaves zeros.
    SVersionInfoBlock block;
    std::memcpy(block.bytes.data(), data, std::min(size, block.bytes.size()));
    block.Normalise();
    SUpdateListEntry entry;
    entry.pgmId = block.PgmId();
    for (int part = 1; part <= 4; ++part) {
        entry.updateVersion[part - 1] = block.Part(part);
        entry.installedVersion[part - 1] = block.Part(5 - part);
    }
    entry.updateDate = block.DateText();
    entry.updateTime = block.TimeText();
    entry.installedDate = text.substr(std::min(size, std::size_t{64}), 12);
    entry.installedTime = text.substr(std::min(size, std::size_t{76}), 14);
    (void)VersionText(entry, EVersionSide::kUpdate);
    (void)VersionText(entry, EVersionSide::kInstalled);
    (void)CompareVersions(entry);
    return 0;
}
