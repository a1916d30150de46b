/*
 * Implements the registry calls on two hives, one for the machine and one for the user, that are
 * kept in files. Each call on an open key takes the store's mutex, turns the handle into a view
 * and a path, brings the hives up to date and looks the path up again, so no key pointer is
 * carried from one call to the next. Calls that change something take the hive's write lock before
 * that refresh and save the hive before they return. The classes view lies over the
 * Software\Classes branch of both hives: the user's entries win on reading, and new ones go to the
 * user's hive.
 */
#include "Components/Platform/Registry/Registry.h"

#include "Components/Platform/Registry/RegistryHivePrivate.h"
#include "Components/Platform/Shell/UserFolders.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

using platRegistry::Hive;
using platRegistry::Key;
using platRegistry::Value;

/// An open key: the view it belongs to, its path from the view's root and
/// the rights it was opened with. The key itself is looked up by path at
/// every call, so a key deleted meanwhile answers as missing.
struct PlatRegistryKey {
    // Machine and User each stand for one hive; Classes has none of its own and is put together
    // from both.
    enum View { Machine, User, Classes };
    View view;
    // Empty for the root of a view. For Classes it leaves out the Software\Classes prefix, which
    // is added when the path is looked up in a hive.
    std::vector<std::u16string> path;
    // Kept as the caller asked for it and tested by the calls that read, set or enumerate.
    REGSAM access;
};

namespace {

// Rights that change a key: set value, create sub-key, create link, delete,
// write DAC, write owner.
constexpr REGSAM kWriteRights = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;

// One mutex covers the hives, the set of handles and the flag, so calls from several threads run
// one after another.
struct Store {
    std::mutex lock;
    Hive machine{"machine.xml"};
    Hive user{"user.xml"};
    // The handles given out and not yet closed. RegOpenKeyExW and RegCreateKeyExW add to it,
    // RegCloseKey removes and frees.
    std::set<PlatRegistryKey*> handles;
    bool machineReadOnlyFlag = false;
};

Store& store() {
    static Store* s = new Store; // lives until exit; handles may outlive statics
    return *s;
}

// Worked out anew at every use, so a changed environment variable takes effect with the next call.
// An empty variable counts as not set.
std::string resolveDirectory() {
    if (const char* dir = std::getenv("PLAT_REGISTRY_DIR"); dir && *dir)
        return dir;
    std::string base = platConfigHome();
    if (base.empty())
        base = "/tmp";
    return base + "/Quillmere/registry";
}

// Points both hives at the current folder and brings the ones a view
// shows up to date; a hive that cannot be read now fails the call.
LSTATUS refresh(Store& s, PlatRegistryKey::View view) {
    std::string dir = resolveDirectory();
    s.machine.setDirectory(dir);
    s.user.setDirectory(dir);
    // The two tests are written as "not the other view" so that Classes passes both: it needs the
    // machine's hive as well as the user's.
    if (view != PlatRegistryKey::User)
        if (LSTATUS rc = s.machine.ensureCurrent(); rc != ERROR_SUCCESS)
            return rc;
    if (view != PlatRegistryKey::Machine)
        return s.user.ensureCurrent();
    return ERROR_SUCCESS;
}

// Points the hives at the current folder and takes the writers' lock of the
// hive a change will go to, before anything is read: the change is then
// made to what the file holds and published before another process reads.
LSTATUS lockForWriting(Store& s, Hive& hive, platRegistry::WriteLock& lock) {
    // The folder is set first so that the lock belongs to the same file that refresh will read
    // afterwards.
    std::string dir = resolveDirectory();
    s.machine.setDirectory(dir);
    s.user.setDirectory(dir);
    return lock.acquire(hive);
}

// The machine hive is read-only if the flag, the environment variable or the file itself says so.
// Only an empty value or "0" leaves the variable off, so "no" turns it on.
bool machineReadOnly(Store& s) {
    s.machine.setDirectory(resolveDirectory());
    if (s.machineReadOnlyFlag)
        return true;
    if (const char* env = std::getenv("PLAT_REGISTRY_MACHINE_READONLY");
        env && *env && std::strcmp(env, "0") != 0)
        return true;
    return s.machine.fileReadOnly();
}

const std::vector<std::u16string>& classesPrefix() {
    static const std::vector<std::u16string> prefix{u"Software", u"Classes"};
    return prefix;
}

bool storableNames(const std::vector<std::u16string>& parts) {
    for (const auto& part : parts)
        if (!platRegistry::isStorableName(part))
            return false;
    return true;
}

// A null name passes because it stands for the value with the empty name; callers turn it into an
// empty string later.
bool storableName(const char16_t* name) {
    return !name || platRegistry::isStorableName(name);
}

// Empty parts are dropped: "\A\\B\" gives A and B, while null or a lone backslash gives an empty
// path, meaning the key itself.
std::vector<std::u16string> splitPath(const char16_t* text) {
    std::vector<std::u16string> parts;
    if (!text)
        return parts;
    std::u16string part;
    for (const char16_t* p = text;; ++p) {
        // The terminator is handled like a backslash, so the last part is stored before the loop
        // ends.
        if (*p == u'\\' || *p == 0) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
    }
    return parts;
}

std::vector<std::u16string> join(const std::vector<std::u16string>& a,
                                 const std::vector<std::u16string>& b) {
    std::vector<std::u16string> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The three predefined roots as open keys with every right.
PlatRegistryKey* rootKey(HKEY key) {
    // These live in static storage and are not in the handle set, so RegCloseKey must leave them
    // alone. Full rights here do not override a read-only machine hive, which is tested
    // separately.
    static PlatRegistryKey roots[3] = {{PlatRegistryKey::Classes, {}, KEY_ALL_ACCESS},
                                       {PlatRegistryKey::User, {}, KEY_ALL_ACCESS},
                                       {PlatRegistryKey::Machine, {}, KEY_ALL_ACCESS}};
    if (key == HKEY_CLASSES_ROOT)
        return &roots[0];
    if (key == HKEY_CURRENT_USER)
        return &roots[1];
    if (key == HKEY_LOCAL_MACHINE)
        return &roots[2];
    return nullptr;
}

// An unknown or closed handle is only compared by address, not read, and gives null.
PlatRegistryKey* lookup(Store& s, HKEY key) {
    if (PlatRegistryKey* root = rootKey(key))
        return root;
    return s.handles.count(key) ? key : nullptr;
}

// The keys that make up a view's key: for the classes view the user's and
// the machine's, either of which may be missing.
struct Resolved {
    Key* user = nullptr;
    Key* machine = nullptr;
    bool exists() const { return user || machine; }
    // The user's key wins where both exist; null when neither does.
    Key* first() const { return user ? user : machine; }
};

// Reads the hives as they are, so refresh has to come first. A classes path of ".txt" is looked up
// as Software\Classes\.txt in both hives; the other views fill only one of the two pointers.
Resolved resolve(Store& s, PlatRegistryKey::View view, const std::vector<std::u16string>& path) {
    Resolved r;
    switch (view) {
    case PlatRegistryKey::Machine:
        r.machine = s.machine.find(path);
        break;
    case PlatRegistryKey::User:
        r.user = s.user.find(path);
        break;
    case PlatRegistryKey::Classes:
        r.user = s.user.find(join(classesPrefix(), path));
        r.machine = s.machine.find(join(classesPrefix(), path));
        break;
    }
    return r;
}

// The hives brought up to date and the open key's keys in them;
// ERROR_FILE_NOT_FOUND when the key no longer exists.
LSTATUS refreshAndResolve(Store& s, const PlatRegistryKey& k, Resolved& r) {
    if (LSTATUS rc = refresh(s, k.view); rc != ERROR_SUCCESS)
        return rc;
    r = resolve(s, k.view, k.path);
    return r.exists() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The deletions may change either hive of the view: each writable one is
// locked, the user's first (the same order in every process).
LSTATUS lockBoth(Store& s, PlatRegistryKey::View view, platRegistry::WriteLock& userLock,
                 platRegistry::WriteLock& machineLock) {
    // With a fixed order, two processes cannot each hold one hive while waiting for the other's.
    if (view != PlatRegistryKey::Machine)
        if (LSTATUS rc = lockForWriting(s, s.user, userLock); rc != ERROR_SUCCESS)
            return rc;
    // A read-only machine hive is left unlocked without an error, because the deletion may concern
    // only the user's hive. Whoever goes on to change the machine's must test for read-only again.
    if (view != PlatRegistryKey::User && !machineReadOnly(s))
        return lockForWriting(s, s.machine, machineLock);
    return ERROR_SUCCESS;
}

LSTATUS saveHive(Hive& hive) {
    return hive.save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// The length counts characters: on input with room for the terminator, on output without it. For
// "Run" a length of 3 is too short, while 4 works and comes back as 3.
LSTATUS copyName(const std::u16string& name, char16_t* buffer, DWORD* length) {
    if (!length)
        return ERROR_INVALID_PARAMETER;
    if (!buffer || *length <= name.size()) {
        // When the buffer is too short the length is left as it was; unlike copyData, this does
        // not report the size needed.
        if (*length <= name.size())
            return ERROR_MORE_DATA;
        return ERROR_INVALID_PARAMETER;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Sizes are in bytes. Without a buffer it answers the size needed; with one that is too small, say
// 4 bytes for 10, it sets the size to 10, copies nothing and returns ERROR_MORE_DATA. The type is
// filled in either way.
LSTATUS copyData(const Value& v, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type)
        *type = v.type;
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (!data) {
        *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value has no bytes to copy, and its data pointer may be null.
    if (needed)
        std::memcpy(data, v.data.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// The values of a view's key in enumeration order: for the classes view the
// user's first, then the machine's that the user does not override.
std::vector<const Value*> listValues(const Resolved& r) {
    std::vector<const Value*> out;
    if (r.user)
        for (const Value& v : r.user->values)
            out.push_back(&v);
    if (r.machine)
        for (const Value& v : r.machine->values)
            if (!r.user || !r.user->findValue(v.name))
                out.push_back(&v);
    return out;
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* parent = lookup(s, key);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    // An empty sub-key gives the parent's own path, so the call opens the same key again under a
    // new handle with its own rights.
    std::vector<std::u16string> path = join(parent->path, splitPath(subKey));
    if (!storableNames(path))
        return ERROR_INVALID_PARAMETER;
    if (LSTATUS rc = refresh(s, parent->view); rc != ERROR_SUCCESS)
        return rc;
    if (!resolve(s, parent->view, path).exists())
        return ERROR_FILE_NOT_FOUND;
    // Only the machine view is refused here. A classes key that exists only in the machine hive
    // can still be opened for writing, since new values go to the user's hive.
    if (parent->view == PlatRegistryKey::Machine && (access & kWriteRights) && machineReadOnly(s))
        return ERROR_ACCESS_DENIED;
    auto* handle = new PlatRegistryKey{parent->view, std::move(path), access};
    s.handles.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD, char16_t*, DWORD, REGSAM access,
                        void*, HKEY* result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* parent = lookup(s, key);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    std::vector<std::u16string> path = join(parent->path, splitPath(subKey));
    if (!storableNames(path))
        return ERROR_INVALID_PARAMETER;
    bool isMachine = parent->view == PlatRegistryKey::Machine;
    // Declared at function level so that it is held across the refresh, the creation and the save.
    platRegistry::WriteLock lock;
    // A read-only machine hive is not locked, but the call goes on: an existing key may still be
    // opened for reading.
    if (!(isMachine && machineReadOnly(s)))
        if (LSTATUS rc = lockForWriting(s, isMachine ? s.machine : s.user, lock);
            rc != ERROR_SUCCESS)
            return rc;
    if (LSTATUS rc = refresh(s, parent->view); rc != ERROR_SUCCESS)
        return rc;
    Resolved r = resolve(s, parent->view, path);
    // An existing classes key counts as existing even when only the machine
    // has it; it is copied to the user hive only when written.
    bool exists = r.exists();
    // On a read-only machine hive this refuses creating a key and opening an existing one with any
    // write right.
    if (isMachine && (!exists || (access & kWriteRights)) && machineReadOnly(s))
        return ERROR_ACCESS_DENIED;
    if (!exists) {
        Hive& hive = isMachine ? s.machine : s.user;
        std::vector<std::u16string> hivePath =
            parent->view == PlatRegistryKey::Classes ? join(classesPrefix(), path) : path;
        // New classes keys are made in the user's hive, under the Software\Classes prefix.
        hive.create(hivePath, nullptr);
        if (LSTATUS rc = saveHive(hive); rc != ERROR_SUCCESS)
            return rc;
    }
    // Filled in only after the save has succeeded, so a failed call does not report a new key.
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    auto* handle = new PlatRegistryKey{parent->view, std::move(path), access};
    s.handles.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Closing a predefined root succeeds without doing anything.
    if (rootKey(key))
        return ERROR_SUCCESS;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // The handle is removed from the set before it is freed; closing it a second time finds
    // nothing and answers ERROR_INVALID_HANDLE.
    if (!s.handles.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, DWORD*, DWORD* type, BYTE* data,
                         DWORD* dataSize) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (!storableName(name))
        return ERROR_INVALID_PARAMETER;
    if (LSTATUS rc = refresh(s, k->view); rc != ERROR_SUCCESS)
        return rc;
    Resolved r = resolve(s, k->view, k->path);
    std::u16string valueName = name ? name : u"";
    // The user's value hides the machine's of the same name. If the key itself is gone both
    // pointers are null, which gives the same ERROR_FILE_NOT_FOUND as a missing value.
    const Value* v = r.user ? r.user->findValue(valueName) : nullptr;
    if (!v && r.machine)
        v = r.machine->findValue(valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, dataSize);
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* name, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // Null data is accepted with a size of 0 and stores an empty value.
    if ((!data && dataSize) || !storableName(name))
        return ERROR_INVALID_PARAMETER;
    bool isMachine = k->view == PlatRegistryKey::Machine;
    if (isMachine && machineReadOnly(s))
        return ERROR_ACCESS_DENIED;
    Hive& hive = isMachine ? s.machine : s.user;
    platRegistry::WriteLock lock;
    // Taken before the refresh, so the change is made to the newest contents and another process's
    // write is not lost.
    if (LSTATUS rc = lockForWriting(s, hive, lock); rc != ERROR_SUCCESS)
        return rc;
    Resolved r;
    if (LSTATUS rc = refreshAndResolve(s, *k, r); rc != ERROR_SUCCESS)
        return rc;
    Key* target = r.first();
    // A classes key that only the machine has gets a counterpart in the user's hive, and the value
    // goes there. The machine's key stays unchanged, and its other values still show through the
    // merged view.
    if (k->view == PlatRegistryKey::Classes && !r.user)
        target = s.user.create(join(classesPrefix(), k->path), nullptr);
    target->setValue(name ? name : u"", type, std::vector<uint8_t>(data, data + dataSize));
    return saveHive(hive);
}

LSTATUS RegDeleteValueW(HKEY key, const char16_t* name) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (!storableName(name))
        return ERROR_INVALID_PARAMETER;
    // Which hive holds the value is known only after the refresh, and the locks must come before
    // it, so both are taken up front.
    platRegistry::WriteLock userLock, machineLock;
    if (LSTATUS rc = lockBoth(s, k->view, userLock, machineLock); rc != ERROR_SUCCESS)
        return rc;
    if (LSTATUS rc = refresh(s, k->view); rc != ERROR_SUCCESS)
        return rc;
    Resolved r = resolve(s, k->view, k->path);
    std::u16string valueName = name ? name : u"";
    // Only one hive is changed per call. Once the user's value is gone, a machine value of the
    // same name becomes visible again.
    if (r.user && r.user->findValue(valueName)) {
        r.user->removeValue(valueName);
        return saveHive(s.user);
    }
    if (r.machine && r.machine->findValue(valueName)) {
        // lockBoth skips the lock on a read-only machine hive, so this test keeps the value from
        // being removed there without one.
        if (machineReadOnly(s))
            return ERROR_ACCESS_DENIED;
        r.machine->removeValue(valueName);
        return saveHive(s.machine);
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    std::vector<std::u16string> rel = splitPath(subKey);
    // At least one part is required: the key behind the handle cannot be deleted through an empty
    // name, and the parent path below needs a last part to leave out.
    if (rel.empty() || !storableNames(rel))
        return ERROR_INVALID_PARAMETER;
    platRegistry::WriteLock userLock, machineLock;
    if (LSTATUS rc = lockBoth(s, k->view, userLock, machineLock); rc != ERROR_SUCCESS)
        return rc;
    if (LSTATUS rc = refresh(s, k->view); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> path = join(k->path, rel);
    std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
    Resolved r = resolve(s, k->view, path);
    if (!r.exists())
        return ERROR_FILE_NOT_FOUND;
    // The user's copy goes first; the machine's only when the user has none.
    bool fromUser = r.user != nullptr;
    Key* victim = fromUser ? r.user : r.machine;
    // A key with sub-keys is refused, judged only by the hive it would be deleted from; sub-keys
    // the other hive holds under the same path do not count.
    if (!victim->subKeys.empty())
        return ERROR_ACCESS_DENIED;
    if (!fromUser && machineReadOnly(s))
        return ERROR_ACCESS_DENIED;
    Resolved parents = resolve(s, k->view, parentPath);
    // Not null, because the key was just found in this hive and so its parent is there too.
    Key* parent = fromUser ? parents.user : parents.machine;
    // Sub-keys are stored under their folded name, so the caller's spelling need not match. The
    // erased key must not be used after this.
    parent->subKeys.erase(platRegistry::foldName(path.back()));
    return saveHive(fromUser ? s.user : s.machine);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, char16_t*,
                      DWORD*, void*) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    Resolved r;
    if (LSTATUS rc = refreshAndResolve(s, *k, r); rc != ERROR_SUCCESS)
        return rc;
    // Both maps are ordered by folded name: merge them.
    std::map<std::u16string, const Key*> names;
    // The machine's keys go in first so that the user's replace them: "Foo" at the machine and
    // "foo" at the user make one entry, returned as "foo".
    if (r.machine)
        for (const auto& e : r.machine->subKeys)
            names[e.first] = e.second.get();
    if (r.user)
        for (const auto& e : r.user->subKeys)
            names[e.first] = e.second.get();
    // Tested before the iterator is moved, as going past the end would be undefined. The list is
    // rebuilt at each call, so deleting a key during an enumeration shifts the indexes after it.
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = names.begin();
    std::advance(it, index);
    return copyName(it->second->name, name, nameLength);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD*, DWORD* type,
                      BYTE* data, DWORD* dataSize) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    PlatRegistryKey* k = lookup(s, key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (!(k->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Resolved r;
    if (LSTATUS rc = refreshAndResolve(s, *k, r); rc != ERROR_SUCCESS)
        return rc;
    std::vector<const Value*> values = listValues(r);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = *values[index];
    // The name comes first: if its buffer is too short, neither type nor data is touched. If only
    // the data buffer is too short, the name and type have already been filled in.
    if (LSTATUS rc = copyName(v.name, name, nameLength); rc != ERROR_SUCCESS)
        return rc;
    return copyData(v, type, data, dataSize);
}

// Passing false clears only this flag; the environment variable or the file can still make the
// hive read-only.
void platRegistrySetMachineReadOnly(bool readOnly) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.machineReadOnlyFlag = readOnly;
}

// Open handles and the read-only flag are kept. The handles hold only a view and a path, so they
// are looked up again at their next use.
void platRegistryReset() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.machine.reset();
    s.user.reset();
}

std::string platRegistryDirectory() {
    return resolveDirectory();
}

void platRegistrySetLockTimeout(int milliseconds) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Shared by both hives. A negative value sets 5000 milliseconds, while 0 is taken as given.
    Hive::lockTimeoutMs = milliseconds < 0 ? 5000 : milliseconds;
}

void platRegistrySimulateWriteFailure(bool fail) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Also shared by both hives, and stays in force until it is set again.
    Hive::simulateWriteFailure = fail;
}
