/*
 * Hands out cursor handles from three sources (system ids, pack resources and files) and keeps the
 * current cursor of each thread. One mutex-guarded table owns the cursor objects and lists the
 * valid handles. Loading adds to it, while DestroyCursor frees only cursors read from files;
 * system and pack cursors stay alive, so repeated loads can answer the same handle. platCursorInfo
 * turns a handle into pixels, picture data or a system id.
 */
#include "Components/Platform/Window/Cursors.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/CursorFile.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

// The member that is filled tells the source: systemId for system cursors, cursor for packs, image
// for files. platCursorInfo recognises a file cursor by its non-empty image.argb.
struct HICON__ {
    WORD systemId = 0;
    PlatTemplates::Cursor cursor;
    PlatCursorImage image; ///< the pixels of a cursor read from a file
};

namespace {

struct CursorTable {
    std::mutex mutex;
    std::map<WORD, std::unique_ptr<HICON__>> system;
    // Cursors of packs, by the address of their resource data, so that
    // loading the same resource again answers the same handle.
    std::map<const void*, std::unique_ptr<HICON__>> packs;
    std::vector<std::unique_ptr<HICON__>> retired;
    // Cursors read from files, owned until DestroyCursor.
    std::map<const HICON__*, std::unique_ptr<HICON__>> files;
    // Holds the handles of the containers above, so that one can be checked before it is
    // dereferenced.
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
        // A string name becomes 0, which is no system id, and so fails the test below.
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
    // The lookup creates an empty slot for an address not seen before. The address alone does not
    // prove that the resource is the same, so hot spot and picture are compared too before the old
    // handle is answered.
    auto& slot = t.packs[data];
    if (slot && slot->cursor.hotX == cursor->cursor.hotX &&
        slot->cursor.hotY == cursor->cursor.hotY && slot->cursor.picture == cursor->cursor.picture)
        return slot.get();
    // A new pack may occupy the memory of a freed one: the old handle stays
    // valid for whoever holds it, and the new resource gets its own.
    if (slot)
        t.retired.push_back(std::move(slot));
    // The old cursor must have been moved out by now: assigning over it would delete an object
    // whose handle is still listed as valid.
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
    // Declared outside the locked block so that the object stays allocated until platForgetCursor
    // has returned; until then no new cursor can get the same address.
    std::unique_ptr<HICON__> freed;
    {
        std::lock_guard lock(t.mutex);
        if (!t.all.count(cursor)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        auto it = t.files.find(cursor);
        // System and pack cursors are shared, so the call succeeds but leaves them valid.
        if (it == t.files.end())
            return TRUE;
        freed = std::move(it->second);
        t.files.erase(it);
        t.all.erase(cursor);
    }
    // Must run after the lock is released: it may call LoadCursorW, which takes the same
    // non-recursive mutex and would deadlock.
    platForgetCursor(cursor);
    return TRUE;
}

HCURSOR LoadCursorFromFileW(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::ifstream in(platToUtf8(fileName), std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Cursor files are small; a file past this size is not one. The read
    // is sized by the file, so a cursor of a few kilobytes costs a few
    // kilobytes; a stream that cannot tell its size is read in steps.
    constexpr std::streamsize kMostBytes = 16 << 20;
    constexpr std::streamsize kStep = 64 << 10;
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    // A stream that cannot seek gives -1; clear() then resets its error state so that reading can
    // go on.
    const std::streamsize length = in ? std::streamsize(in.tellg()) : -1;
    in.clear();
    in.seekg(0, std::ios::beg);
    // One byte more than the limit is requested so that an oversized file shows itself: 16777216
    // bytes pass on to the reader, 16777217 are refused.
    std::streamsize wanted = length >= 0 ? std::min(length, kMostBytes + 1) : kStep;
    while (wanted > 0 && in) {
        const size_t at = bytes.size();
        bytes.resize(at + size_t(wanted));
        in.read(reinterpret_cast<char*>(bytes.data() + at), wanted);
        bytes.resize(at + size_t(in.gcount()));
        if (length >= 0 || bytes.size() > size_t(kMostBytes))
            break;
        wanted = std::min(kStep, kMostBytes + 1 - std::streamsize(bytes.size()));
    }
    auto cursor = std::make_unique<HICON__>();
    // An empty file skips the loop and is refused here as too small. Whatever reason the reader
    // gives, the caller sees ERROR_INVALID_DATA.
    if (bytes.size() > size_t(kMostBytes) ||
        platReadCursorFile(bytes.data(), bytes.size(), &cursor->image) != CursorFileCheck::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    CursorTable& t = cursors();
    std::lock_guard lock(t.mutex);
    HICON__* handle = cursor.get();
    t.all.insert(handle);
    t.files[handle] = std::move(cursor);
    return handle;
}

void platForgetCursor(HCURSOR cursor) {
    if (!cursor)
        return;
    // The arrow takes over before the backend drops the cursor. Only the calling thread's current
    // cursor is looked at.
    if (tCurrent == cursor)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    PlatWin::backend().forgetCursor(cursor);
}

bool platCursorInfo(HCURSOR cursor, PlatCursorInfo* info) {
    CursorTable& t = cursors();
    // Held while the fields are read, so that another thread cannot destroy a file cursor during
    // the copy; a handle not listed here is looked up as an icon without the lock.
    std::unique_lock lock(t.mutex);
    if (!t.all.count(cursor)) {
        lock.unlock();
        // An icon of GDI made into a cursor.
        int hotX = 0, hotY = 0;
        if (!platIconPixels(reinterpret_cast<HICON>(cursor), &info->argb, &info->width,
                            &info->height, &hotX, &hotY))
            return false;
        *info = PlatCursorInfo{0, WORD(hotX),  WORD(hotY),   nullptr,
                               0, info->width, info->height, std::move(info->argb)};
        return true;
    }
    if (!cursor->image.argb.empty()) {
        *info = PlatCursorInfo{
            0, WORD(cursor->image.hotX), WORD(cursor->image.hotY), nullptr,
            0, cursor->image.width,      cursor->image.height,     cursor->image.argb};
        return true;
    }
    info->systemId = cursor->systemId;
    info->hotX = cursor->cursor.hotX;
    info->hotY = cursor->cursor.hotY;
    // Points into the cursor instead of copying; it stays valid after the lock ends because system
    // and pack cursors are not freed.
    info->picture = cursor->cursor.picture.data();
    info->pictureSize = cursor->cursor.picture.size();
    return true;
}
