#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "Components/Platform/Base/ErrorCodes.h"

namespace {

struct Block {
    unsigned char* data = nullptr; ///< never null: at least one byte is held
    SIZE_T size = 0;               ///< the size asked for
    UINT flags = 0;
    UINT lockCount = 0;
    bool moveable = false;
};

// The handle of a moveable block is the address of its record; of a fixed
// block, its data address.
struct Table {
    std::mutex mutex;
    std::unordered_map<void*, Block*> blocks;
};

Table& table() {
    static Table* t = new Table; // outlives every static that frees blocks
    return *t;
}

// The block behind a handle, with the table locked; null, with
// ERROR_INVALID_HANDLE as the thread's last error, for a handle that names
// no block.
Block* findLocked(Table& t, HGLOBAL handle) {
    auto it = handle ? t.blocks.find(handle) : t.blocks.end();
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

constexpr UINT AllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & ~AllocFlags) {
        SetLastError(ERROR_INVALID_FLAGS);
        return nullptr;
    }
    // One byte at least, so that every block has a distinct address.
    auto* data =
        static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                            : std::malloc(bytes ? bytes : 1));
    Block* b = data ? new (std::nothrow) Block : nullptr;
    if (!b) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->data = data;
    b->size = bytes;
    b->flags = flags;
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    void* handle = b->moveable ? static_cast<void*>(b) : static_cast<void*>(data);
    Table& t = table();
    std::lock_guard lock(t.mutex);
    try {
        t.blocks.emplace(handle, b);
    } catch (const std::bad_alloc&) {
        std::free(data);
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Block* b = findLocked(t, handle);
    if (!b)
        return nullptr;
    if (flags & GMEM_MODIFY)
        return handle; // only attributes would change; none are kept
    // A fixed block may move only when allowed; a locked moveable block too,
    // since its holder keeps the address.
    bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->lockCount == 0);
    SIZE_T oldSize = b->size;
    SIZE_T want = bytes ? bytes : 1;
    unsigned char* data = nullptr;
    if (want <= (oldSize ? oldSize : 1)) {
        data = b->data; // shrinking keeps the address
    } else if (mayMove) {
        data = static_cast<unsigned char*>(std::realloc(b->data, want));
    } else {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
        std::memset(data + oldSize, 0, bytes - oldSize);
    void* newHandle = handle;
    if (!b->moveable && data != b->data) {
        // A fixed block's handle is its address: rekey it.
        auto node = t.blocks.extract(handle); // reuses the node: no allocation
        node.key() = data;
        t.blocks.insert(std::move(node));
        newHandle = data;
    }
    b->data = data;
    b->size = bytes;
    return newHandle;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Block* b = findLocked(t, handle);
    if (!b)
        return 0;
    return b->size;
}

LPVOID GlobalLock(HGLOBAL handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Block* b = findLocked(t, handle);
    if (!b)
        return nullptr;
    if (b->moveable && b->size == 0) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (b->moveable && b->lockCount < GMEM_LOCKCOUNT)
        ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Block* b = findLocked(t, handle);
    if (!b)
        return FALSE;
    if (!b->moveable)
        return TRUE; // fixed blocks are always "locked"
    if (b->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->lockCount == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

UINT GlobalFlags(HGLOBAL handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Block* b = findLocked(t, handle);
    if (!b)
        return GMEM_INVALID_HANDLE;
    UINT flags = b->lockCount & GMEM_LOCKCOUNT;
    if (b->moveable && b->size == 0)
        flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (!handle)
        return nullptr;
    Block* b = nullptr;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        b = findLocked(t, handle);
        if (!b)
            return handle;
        t.blocks.erase(handle);
    }
    std::free(b->data);
    delete b;
    return nullptr;
}

size_t platGlobalLiveBlocks() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.blocks.size();
}
