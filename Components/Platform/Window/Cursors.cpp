#include "Components/Platform/Window/Cursors.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct HICON__ {
    WORD systemId = 0;
    PlatTemplates::Cursor cursor;
};

namespace {

struct CursorTable {
    std::mutex mutex;
    std::map<WORD, std::unique_ptr<HICON__>> system;
    // Cursors of packs, by the address of their resource data, so that
    // loading the same resource again answers the same handle.
    std::map<const void*, std::unique_ptr<HICON__>> packs;
    std::vector<std::unique_ptr<HICON__>> retired;
    std::set<const HICON__*> all;
};

CursorTable& cursors() {
    static CursorTable* t = new CursorTable;
    return *t;
}

thread_local HCURSOR tCurrent = nullptr;

bool isSystemCursor(WORD id) {
    return (id >= kIdcArrow && id <= kIdcUpArrow) || (id >= kIdcSizeNWSE && id <= kIdcSizeAll) ||
           (id >= kIdcNo && id <= kIdcHelp);
}

} // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    CursorTable& t = cursors();
    if (!module) {
        WORD id = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<uintptr_t>(name)) : 0;
        if (!isSystemCursor(id)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard lock(t.mutex);
        auto& slot = t.system[id];
        if (!slot) {
            slot = std::make_unique<HICON__>();
            slot->systemId = id;
            t.all.insert(slot.get());
        }
        return slot.get();
    }
    HRSRC resource = FindResourceW(module, name, RT_GROUP_CURSOR);
    if (!resource)
        return nullptr;
    const void* data = LockResource(LoadResource(module, resource));
    auto cursor = std::make_unique<HICON__>();
    if (!PlatTemplates::readCursor(data, SizeofResource(module, resource), &cursor->cursor)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::lock_guard lock(t.mutex);
    auto& slot = t.packs[data];
    if (slot && slot->cursor.hotX == cursor->cursor.hotX &&
        slot->cursor.hotY == cursor->cursor.hotY && slot->cursor.picture == cursor->cursor.picture)
        return slot.get();
    // A new pack may occupy the memory of a freed one: the old handle stays
    // valid for whoever holds it, and the new resource gets its own.
    if (slot)
        t.retired.push_back(std::move(slot));
    slot = std::move(cursor);
    t.all.insert(slot.get());
    return slot.get();
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = tCurrent;
    tCurrent = cursor;
    if (previous != cursor)
        platShowCursor(cursor);
    return previous;
}

HCURSOR GetCursor() {
    return tCurrent;
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorTable& t = cursors();
    std::lock_guard lock(t.mutex);
    if (!t.all.count(cursor)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

bool platCursorInfo(HCURSOR cursor, PlatCursorInfo* info) {
    CursorTable& t = cursors();
    std::lock_guard lock(t.mutex);
    if (!t.all.count(cursor))
        return false;
    info->systemId = cursor->systemId;
    info->hotX = cursor->cursor.hotX;
    info->hotY = cursor->cursor.hotY;
    info->picture = cursor->cursor.picture.data();
    info->pictureSize = cursor->cursor.picture.size();
    return true;
}
