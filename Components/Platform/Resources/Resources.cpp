#include "Components/Platform/Resources/Resources.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/ResourcePackFormat.h"
#include "Components/Platform/Resources/ResourcesPrivate.h"
#include "Components/Platform/Resources/SystemModulesPrivate.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct HRSRC__ {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

/// A loaded pack: its bytes and an index from "<type key>\x1f<name key>" to
/// the resources. Nothing changes after loading, so lookups take no lock.
struct HINSTANCE__ {
    std::string path;
    std::vector<uint64_t> storage; // 8-byte aligned bytes of the file
    size_t size = 0;
    std::unordered_map<std::string, HRSRC__> resources;
    std::unordered_set<std::string> types;
    struct stat file {}; // the file as it was when read
    timespec readAt{};   // when it was read (CLOCK_REALTIME)
};

namespace PlatResources {

std::string keyOfId(uint32_t id) {
    std::string key(1, '#');
    key.append(std::to_string(id));
    return key;
}

std::string keyOfText(const std::string& lowerUtf8) {
    std::string key(1, '$');
    key.append(lowerUtf8);
    return key;
}

std::string keyOf(LPCWSTR name) {
    if (!name)
        return {};
    if (IS_INTRESOURCE(name))
        return keyOfId(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)));
    std::u16string_view text(name);
    if (text.size() > 1 && text[0] == u'#' && text.size() <= 6) {
        uint32_t id = 0;
        bool digits = true;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9') {
                digits = false;
                break;
            }
            id = id * 10 + static_cast<uint32_t>(text[i] - u'0');
        }
        if (digits && id <= 0xFFFF)
            return keyOfId(id);
    }
    return keyOfText(platToUtf8(platAsciiLower(text)));
}

} // namespace PlatResources

namespace {

using namespace PlatResourcePack;

struct ModuleTable {
    std::mutex mutex;
    std::unordered_set<HINSTANCE__*> live;
    std::unique_ptr<HINSTANCE__> program;
    std::string programFileOverride;
    // Bytes of program packs replaced by the test hook, kept so that data
    // handed out earlier stays readable.
    std::vector<std::vector<uint64_t>> retired;
    // Program packs the test hook replaced, loaded, by path: test fixtures
    // name the same pack for every test and restore the real program after
    // it, and reading the megabytes of a pack and indexing it again each
    // time was a large part of short tests. Their bytes stay readable too.
    std::unordered_map<std::string, std::unique_ptr<HINSTANCE__>> replaced;
};

ModuleTable& table() {
    static ModuleTable* t = new ModuleTable;
    return *t;
}

std::string executablePath() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

// Names in the name area are NUL-terminated within the area.
bool readName(const uint8_t* names, uint32_t namesSize, uint32_t offset, std::string* out) {
    if (offset >= namesSize)
        return false;
    const void* end = std::memchr(names + offset, 0, namesSize - offset);
    if (!end)
        return false;
    out->assign(reinterpret_cast<const char*>(names + offset),
                static_cast<const uint8_t*>(end) - (names + offset));
    // Names are stored folded; one that is not (a pack from elsewhere) is
    // folded here, or no lookup could ever find it.
    for (char& c : *out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return true;
}

// Reads and checks a pack; false with a reason when the file is not one.
bool loadPack(const std::string& path, HINSTANCE__* module, std::string* why, bool* missing) {
    *missing = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *missing = true;
        *why = "cannot be opened";
        return false;
    }
    // Read straight into the module's storage, sized once from the file's
    // length: the pack is megabytes, and a buffer grown chunk by chunk then
    // copied touched every page of it several times. A file that grows
    // meanwhile is still read to its end.
    struct stat info {};
    const size_t expected =
        ::fstat(::fileno(f), &info) == 0 && info.st_size > 0 ? size_t(info.st_size) : 0;
    module->file = info;
    ::clock_gettime(CLOCK_REALTIME, &module->readAt);
    module->storage.assign((expected + 7) / 8 + 1, 0);
    size_t have = 0;
    for (;;) {
        const size_t room = module->storage.size() * 8 - have;
        const size_t n =
            std::fread(reinterpret_cast<uint8_t*>(module->storage.data()) + have, 1, room, f);
        have += n;
        if (n < room)
            break;
        module->storage.resize(module->storage.size() * 2, 0);
    }
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        *missing = true;
        *why = "cannot be read";
        return false;
    }
    module->size = have;
    module->storage.resize((have + 7) / 8);
    const auto* base = reinterpret_cast<const uint8_t*>(module->storage.data());
    const uint64_t size = have;

    PackHeader header;
    if (size < sizeof header) {
        *why = "is too short for a resource pack";
        return false;
    }
    std::memcpy(&header, base, sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) {
        *why = "is not a resource pack";
        return false;
    }
    if (header.version != kVersion) {
        *why = "has an unknown pack version";
        return false;
    }
    uint64_t entriesEnd = sizeof header + uint64_t(header.entryCount) * sizeof(PackEntry);
    if (entriesEnd > size || header.namesOffset < entriesEnd ||
        uint64_t(header.namesOffset) + header.namesSize > size) {
        *why = "has a damaged table";
        return false;
    }
    const uint8_t* names = base + header.namesOffset;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        PackEntry e;
        std::memcpy(&e, base + sizeof header + uint64_t(i) * sizeof e, sizeof e);
        std::string typeKey, nameKey, text;
        if (e.typeName == kNoName) {
            typeKey = PlatResources::keyOfId(e.typeId);
        } else if (readName(names, header.namesSize, e.typeName, &text)) {
            typeKey = PlatResources::keyOfText(text);
        } else {
            *why = "has a damaged type name";
            return false;
        }
        if (e.nameName == kNoName) {
            nameKey = PlatResources::keyOfId(e.nameId);
        } else if (readName(names, header.namesSize, e.nameName, &text)) {
            nameKey = PlatResources::keyOfText(text);
        } else {
            *why = "has a damaged resource name";
            return false;
        }
        if (uint64_t(e.dataOffset) + e.dataSize > size || e.dataOffset % kDataAlignment != 0) {
            *why = "has a resource outside the file";
            return false;
        }
        HRSRC__ r;
        r.data = base + e.dataOffset;
        r.size = e.dataSize;
        if (!module->resources.emplace(typeKey + '\x1f' + nameKey, r).second) {
            *why = "holds a resource twice";
            return false;
        }
        module->types.insert(typeKey);
    }
    return true;
}

void loadProgramPack(HINSTANCE__* program) {
    std::string why;
    bool missing = false;
    if (!loadPack(program->path + ".res", program, &why, &missing)) {
        program->resources.clear();
        program->types.clear();
        program->storage.clear();
        program->size = 0;
        if (!missing)
            std::fprintf(stderr, "platform: the program's resources %s.res %s\n",
                         program->path.c_str(), why.c_str());
    }
}

HINSTANCE__* programModuleLocked(ModuleTable& t) {
    if (!t.program) {
        t.program = std::make_unique<HINSTANCE__>();
        t.program->path = t.programFileOverride.empty() ? executablePath() : t.programFileOverride;
        loadProgramPack(t.program.get());
    }
    return t.program.get();
}

// The module a call names, or null with ERROR_INVALID_HANDLE.
HINSTANCE__* resolve(HMODULE module) {
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    if (!module || module == t.program.get())
        return programModuleLocked(t);
    if (t.live.count(module))
        return module;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

} // namespace

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD flags) {
    constexpr DWORD dataFlags = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                                LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
    if (!path || !*path || (flags & dataFlags) == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_unique<HINSTANCE__>();
    module->path = platToUtf8(path);
    std::string why;
    bool missing = false;
    if (!loadPack(module->path, module.get(), &why, &missing)) {
        SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    t.live.insert(module.get());
    return module.release();
}

BOOL FreeLibrary(HMODULE module) {
    if (platIsSystemModule(module))
        return TRUE;
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    if (module && module == t.program.get())
        return TRUE;
    if (!module || t.live.erase(module) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete module;
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (name) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    return programModuleLocked(t);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    HINSTANCE__* m = resolve(module);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string path = platToUtf16(m->path);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), (size - 1) * sizeof(char16_t));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.data(), path.size() * sizeof(char16_t));
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HINSTANCE__* m = resolve(module);
    if (!m)
        return nullptr;
    std::string typeKey = PlatResources::keyOf(type);
    auto it = m->resources.find(typeKey + '\x1f' + PlatResources::keyOf(name));
    if (it == m->resources.end()) {
        SetLastError(m->types.count(typeKey) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                             : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return &it->second;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return resource->size;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<uint8_t*>(resource->data);
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

namespace {

// Moves a loaded pack's bytes and index; the bytes keep their address.
void resourcesMovePack(HINSTANCE__& to, HINSTANCE__& from) {
    to.storage = std::move(from.storage);
    to.size = from.size;
    to.resources = std::move(from.resources);
    to.types = std::move(from.types);
    to.file = from.file;
    to.readAt = from.readAt;
    from.storage.clear();
    from.size = 0;
    from.resources.clear();
    from.types.clear();
}

// Whether the file is still the one read then: same file, size and times,
// and those times a second or more before the read. File times come from a
// coarse clock, so a file rewritten in place, at the same size, soon after
// it was read could show the same times with other bytes.
bool resourcesSameFile(const struct stat& now, const HINSTANCE__& then) {
    const struct stat& was = then.file;
    auto settled = [&then](const timespec& t) { return t.tv_sec + 1 < then.readAt.tv_sec; };
    return now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_size == was.st_size &&
           now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec &&
           settled(was.st_mtim) && settled(was.st_ctim);
}

} // namespace

void platSetProgramFileName(const char* path) {
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    t.programFileOverride = path ? path : "";
    if (!t.program)
        return;
    HINSTANCE__& program = *t.program; // the handle callers hold stays the same
    const std::string next =
        t.programFileOverride.empty() ? executablePath() : t.programFileOverride;
    // The pack's bytes and index leave whole (the bytes do not move), to
    // come back unread while its file stays the same.
    if (!program.storage.empty()) {
        std::unique_ptr<HINSTANCE__>& slot = t.replaced[program.path];
        if (slot)
            t.retired.push_back(std::move(slot->storage));
        else
            slot = std::make_unique<HINSTANCE__>();
        resourcesMovePack(*slot, program);
        slot->path = program.path;
    }
    program.storage.clear();
    program.size = 0;
    program.resources.clear();
    program.types.clear();
    program.path = next;
    const auto kept = t.replaced.find(next);
    if (kept != t.replaced.end()) {
        struct stat now {};
        if (::stat((next + ".res").c_str(), &now) == 0 && resourcesSameFile(now, *kept->second)) {
            resourcesMovePack(program, *kept->second);
            t.replaced.erase(kept);
            return;
        }
        t.retired.push_back(std::move(kept->second->storage));
        t.replaced.erase(kept);
    }
    loadProgramPack(&program);
}

bool platResourceBytesFrom(const void* p, size_t* bytes) {
    ModuleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto inside = [&](const std::vector<uint64_t>& storage, size_t size) {
        auto* begin = reinterpret_cast<const uint8_t*>(storage.data());
        auto* at = static_cast<const uint8_t*>(p);
        if (storage.empty() || at < begin || at >= begin + size)
            return false;
        *bytes = static_cast<size_t>(begin + size - at);
        return true;
    };
    if (t.program && inside(t.program->storage, t.program->size))
        return true;
    for (HINSTANCE__* m : t.live)
        if (inside(m->storage, m->size))
            return true;
    for (const auto& storage : t.retired)
        if (inside(storage, storage.size() * sizeof(uint64_t)))
            return true;
    for (const auto& kept : t.replaced)
        if (inside(kept.second->storage, kept.second->size))
            return true;
    return false;
}
