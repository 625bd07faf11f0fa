// Feeds a random update folder to the scan that builds a fixture's update list: the input
// becomes the folder's description file and two update files in a scratch folder.
//
// Input: the description file's text up to the first NUL; then one byte n; the first 2n bytes
// after it are "QL_A.hey", the rest "QL_B.bin".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/CDeviceEx.h"
#include "device/SCoreContext.h"
#include "device/SKnownFixture.h"
#include "update/UpdateList.h"

namespace {
std::string g_folder;  // ends with "/"

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();  // the scratch folder is ours: not writing it is the harness's fault
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

void RemoveFolder() {
    for (const char* name : {"Update_Quantar QL.ini", "QL_A.hey", "QL_B.bin"})
        ::unlink((g_folder + name).c_str());
    ::rmdir(g_folder.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quantar-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern + "/";
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::size_t iniSize = nul ? static_cast<std::size_t>(nul - data) : size;
    WriteFile(g_folder + "Update_Quantar QL.ini", data, iniSize);
    std::size_t at = nul ? iniSize + 1 : size;
    const std::size_t aSize = at < size ? std::min<std::size_t>(2u * data[at], size - at - 1) : 0;
    at = std::min(at + 1, size);
    WriteFile(g_folder + "QL_A.hey", data + at, aSize);
    WriteFile(g_folder + "QL_B.bin", data + at + aSize, size - at - aSize);

    static CMainThreadQueue queue;
    static SCoreContext context;
    context.queue = &queue;
    CDeviceEx device(SKnownFixture{"QFUZZ001", "Quantar QL-Wash", 0}, context);
    device.SetUpdateFolder(g_folder);
    // Twice: the second scan merges into the list the first one made.
    for (int scan = 0; scan < 2; ++scan) {
        if (UpdateUpdateList(device, "") != 0)
            break;
        for (SUpdateListEntry& entry : device.UpdateList()) {
            (void)VersionText(entry, EVersionSide::kUpdate);
            (void)CompareVersions(entry);
            (void)BuildMoment(entry.updateDate, entry.updateTime);
            entry.selected = true;
        }
    }
    return 0;
}
