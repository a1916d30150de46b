// Key and value names through the registry calls. Properties: a name the
// hive's file cannot hold (a control character, U+FFFE, U+FFFF, a lone
// surrogate) is refused with ERROR_INVALID_PARAMETER and changes nothing;
// any other name is kept and reads back, after the hive is read again from
// its file, with its data.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/RegistryFuzzSupport.h"

#include <sys/stat.h>

namespace {

std::string registryNamesFolder;

bool storable(const std::u16string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return false;
    }
    return true;
}

// The parts of a key path: split at backslashes, empty parts dropped.
std::vector<std::u16string> parts(const std::u16string& path) {
    std::vector<std::u16string> out;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        out.push_back(part);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    registryNamesFolder = ktFuzz::useScratchRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    std::u16string path = u"Fuzz\\" + in.units(64);
    std::u16string name = in.units(64);
    const std::u16string text = in.units(64);
    for (std::u16string* s : {&path, &name})
        std::erase(*s, u'\0'); // the calls take NUL-terminated names
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(BYTE(c & 0xFF));
        bytes.push_back(BYTE(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);

    ::mkdir(registryNamesFolder.c_str(), 0700);
    ktFuzz::emptyFolder(registryNamesFolder);
    platRegistryReset();
    bool pathStorable = true;
    for (const auto& p : parts(path))
        pathStorable = pathStorable && storable(p);

    HKEY key = nullptr;
    const LSTATUS created = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (!pathStorable) {
        KT_FUZZ_CHECK(created == ERROR_INVALID_PARAMETER && key == nullptr);
        KT_FUZZ_CHECK(ktFuzz::userModel().size() == 1);
        return 0;
    }
    KT_FUZZ_CHECK(created == ERROR_SUCCESS);
    const LSTATUS set =
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(key);
    if (!storable(name)) {
        KT_FUZZ_CHECK(set == ERROR_INVALID_PARAMETER);
        return 0;
    }
    KT_FUZZ_CHECK(set == ERROR_SUCCESS);

    platRegistryReset();
    KT_FUZZ_CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) ==
                  ERROR_SUCCESS);
    DWORD type = 0, got = 0;
    KT_FUZZ_CHECK(RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &got) ==
                  ERROR_SUCCESS);
    std::vector<BYTE> back(got);
    KT_FUZZ_CHECK(RegQueryValueExW(key, name.c_str(), nullptr, &type, back.data(), &got) ==
                  ERROR_SUCCESS);
    KT_FUZZ_CHECK(type == REG_SZ && back == bytes);
    // Enumerated, the value carries its name as it was given.
    char16_t listed[256];
    DWORD length = 256;
    KT_FUZZ_CHECK(RegEnumValueW(key, 0, listed, &length, nullptr, nullptr, nullptr, nullptr) ==
                  ERROR_SUCCESS);
    KT_FUZZ_CHECK(std::u16string(listed, length) == name);
    RegCloseKey(key);
    return 0;
}
