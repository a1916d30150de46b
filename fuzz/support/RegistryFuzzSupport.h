#pragma once

// Helpers of the registry harnesses (they link Platform::Platform).

#include "Components/Platform/Registry/Registry.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ktFuzz {

/// Everything a view shows: each key's path (parts joined by "\") with its
/// values by name (type and bytes), in enumeration order.
using RegistryModel =
    std::map<std::u16string, std::vector<std::tuple<std::u16string, DWORD, std::vector<BYTE>>>>;

// Recursive over the key tree (the parser keeps it a few hundred levels
// deep at most): the name buffer lives on the heap.
inline void modelKey(HKEY key, const std::u16string& path, RegistryModel& model) {
    auto& values = model[path];
    std::vector<char16_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD length = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name.data(), &length, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        DWORD nameLength = 16384;
        KT_FUZZ_CHECK(RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(),
                                    &size) == ERROR_SUCCESS);
        values.emplace_back(std::u16string(name.data(), nameLength), type, data);
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 16384;
        if (RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::u16string child(name.data(), length);
        HKEY sub = nullptr;
        KT_FUZZ_CHECK(RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS);
        modelKey(sub, path.empty() ? child : path + u"\\" + child, model);
        RegCloseKey(sub);
    }
}

/// The user hive as a model.
inline RegistryModel userModel() {
    RegistryModel model;
    modelKey(HKEY_CURRENT_USER, std::u16string(), model);
    return model;
}

/// Points the registry at a folder of the scratch folder; a harness calls
/// it once from LLVMFuzzerInitialize.
inline std::string useScratchRegistry() {
    const std::string folder = scratchFolder() + "/registry";
    setenv("PLAT_REGISTRY_DIR", folder.c_str(), 1);
    return folder;
}

} // namespace ktFuzz
