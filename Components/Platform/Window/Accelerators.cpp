#include "Components/Platform/Window/Accelerators.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace {

struct Tables {
    std::mutex mutex;
    std::unordered_set<HACCEL__*> live;
};

Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

bool isLive(HACCEL table) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    return t.live.count(table) != 0;
}

} // namespace

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HRSRC resource = FindResourceW(module, name, RT_ACCELERATOR);
    if (!resource)
        return nullptr;
    std::vector<PlatTemplates::Accelerator> entries;
    if (!PlatTemplates::readAccelerators(LockResource(LoadResource(module, resource)),
                                         SizeofResource(module, resource), &entries)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto* table = new HACCEL__;
    for (const PlatTemplates::Accelerator& a : entries) {
        ACCEL e;
        e.fVirt = static_cast<BYTE>(a.flags);
        e.key = a.key;
        e.cmd = a.command;
        table->entries.push_back(e);
    }
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.live.insert(table);
    return table;
}

int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count) {
    if (!isLive(table)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!entries)
        return static_cast<int>(table->entries.size());
    int n = std::min(count, static_cast<int>(table->entries.size()));
    for (int i = 0; i < n; ++i)
        entries[i] = table->entries[static_cast<size_t>(i)];
    return std::max(n, 0);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    if (!t.live.erase(table)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete table;
    return TRUE;
}
