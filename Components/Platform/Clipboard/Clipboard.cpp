#include "Components/Platform/Clipboard/Clipboard.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

namespace {

struct Store {
    std::mutex mutex;
    DWORD openThread = 0; ///< 0: closed
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> entries; ///< in the order stored
};

Store& store() {
    static Store* s = new Store;
    return *s;
}

bool openedHere(const Store& s) {
    return s.openThread != 0 && s.openThread == GetCurrentThreadId();
}

void freeAll(Store& s) {
    for (auto& [format, block] : s.entries)
        GlobalFree(block);
    s.entries.clear();
}

} // namespace

BOOL OpenClipboard(HWND owner) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.openThread != 0 && !openedHere(s)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.openThread = GetCurrentThreadId();
    s.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.openThread = 0;
    s.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    freeAll(s);
    s.owner = s.openWindow;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!data || format == 0 || GlobalFlags(data) == GMEM_INVALID_HANDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const auto& e) { return e.first == format; });
    if (it != s.entries.end()) {
        if (it->second != data)
            GlobalFree(it->second);
        it->second = data;
    } else {
        s.entries.emplace_back(format, data);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    for (const auto& [f, block] : s.entries)
        if (f == format)
            return block;
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    for (const auto& [f, block] : s.entries)
        if (f == format)
            return TRUE;
    return FALSE;
}

int CountClipboardFormats() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.entries.size());
}

UINT EnumClipboardFormats(UINT format) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!openedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    if (format == 0)
        return s.entries.empty() ? 0 : s.entries.front().first;
    for (size_t i = 0; i + 1 < s.entries.size(); ++i)
        if (s.entries[i].first == format)
            return s.entries[i + 1].first;
    return 0;
}

HWND GetClipboardOwner() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.owner;
}

HWND GetOpenClipboardWindow() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.openThread ? s.openWindow : nullptr;
}

void platClipboardReset() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    freeAll(s);
    s.openThread = 0;
    s.openWindow = nullptr;
    s.owner = nullptr;
}
