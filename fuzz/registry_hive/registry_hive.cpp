// The registry's hive loader over any file. Properties: a file that is set
// aside leaves an empty hive; whatever was read survives a change written
// by the store (the change is added, nothing else moves); names and values
// read back as they were.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/RegistryFuzzSupport.h"

#include <sys/stat.h>

namespace {

std::string registryHiveFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    registryHiveFolder = ktFuzz::useScratchRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ::mkdir(registryHiveFolder.c_str(), 0700);
    ktFuzz::emptyFolder(registryHiveFolder);
    KT_FUZZ_CHECK(ktFuzz::writeFile(registryHiveFolder + "/user.xml",
                                    std::string(reinterpret_cast<const char*>(data), size)));
    platRegistryReset();
    ktFuzz::RegistryModel before = ktFuzz::userModel();
    struct stat st;
    if (::stat((registryHiveFolder + "/user.xml.damaged").c_str(), &st) == 0)
        KT_FUZZ_CHECK(before.size() == 1 && before[u""].empty());

    HKEY key = nullptr;
    KT_FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, u"FuzzProbe", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr) == ERROR_SUCCESS);
    const DWORD value = 0x12345678;
    KT_FUZZ_CHECK(RegSetValueExW(key, u"probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 4) == ERROR_SUCCESS);
    RegCloseKey(key);

    platRegistryReset();
    ktFuzz::RegistryModel after = ktFuzz::userModel();
    // Apart from the probe's key (which the file may hold in any case),
    // everything reads back as it was read.
    auto withoutProbe = [](ktFuzz::RegistryModel& model) {
        std::erase_if(model, [](const auto& entry) {
            std::u16string folded = entry.first.substr(0, 10);
            for (char16_t& c : folded)
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
            return folded == u"fuzzprobe" || folded == u"fuzzprobe\\";
        });
    };
    withoutProbe(before);
    withoutProbe(after);
    KT_FUZZ_CHECK(after == before);
    DWORD read = 0, readSize = 4, type = 0;
    KT_FUZZ_CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, u"FuzzProbe", 0, KEY_READ, &key) ==
                  ERROR_SUCCESS);
    KT_FUZZ_CHECK(RegQueryValueExW(key, u"probe", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                                   &readSize) == ERROR_SUCCESS);
    RegCloseKey(key);
    KT_FUZZ_CHECK(type == REG_DWORD && read == value);
    return 0;
}
