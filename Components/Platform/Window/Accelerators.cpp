/*
 * Turns accelerator resources into tables behind opaque handles and matches key messages against
 * them. Loading copies the parsed entries into a new table and registers its handle in one
 * mutex-guarded set. The copy, translate and destroy calls consult that set first, so an unknown
 * or already destroyed handle is refused without being dereferenced.
 */
#include "Components/Platform/Window/Accelerators.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Windows.h"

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

// Allocated once and never deleted, so the registry stays usable while other static objects are
// torn down at exit.
Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

// The lock ends with this call. Callers then read the entries unlocked, which relies on a handle
// being used by one thread at a time.
bool isLiveTable(HACCEL table) {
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
    if (!isLiveTable(table)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!entries)
        return static_cast<int>(table->entries.size());
    // A negative count survives the min, skips the loop and is raised to 0 on return.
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

BOOL TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg) {
    if (!window || !msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!isLiveTable(table)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    const UINT m = msg->message;
    const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character)
        return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // A copy, because the window's handler for WM_INITMENU may destroy the table while e.cmd is
    // still needed below.
    std::vector<ACCEL> entries = table->entries;
    for (const ACCEL& e : entries) {
        if (e.key != msg->wParam)
            continue;
        // A Ctrl+S entry has fVirt 0x09 and key 0x53: it matches a key-down of 0x53 with Ctrl
        // held, but not with Shift held as well.
        if (e.fVirt & FVIRTKEY) {
            if (!keyDown || shift != ((e.fVirt & FSHIFT) != 0) ||
                control != ((e.fVirt & FCONTROL) != 0) || alt != ((e.fVirt & FALT) != 0))
                continue;
        } else {
            if (!character || (m == WM_SYSCHAR) != ((e.fVirt & FALT) != 0))
                continue;
        }
        HMENU menu = GetMenu(window);
        if (menu && !IsIconic(window) && !GetCapture())
            SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        // Read after WM_INITMENU, so that items the handler has just enabled or greyed count. All
        // bits set means the menu lacks the command; without the separate test that value would
        // look greyed and the command would not be sent.
        UINT state = menu ? GetMenuState(menu, e.cmd, MF_BYCOMMAND) : 0xFFFFFFFFu;
        bool greyed = state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED));
        if (!greyed)
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
        // The first match ends the search even when its command is greyed, so a later duplicate is
        // not tried.
        return TRUE;
    }
    return FALSE;
}
