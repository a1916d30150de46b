#pragma once

#include "Components/Platform/Registry/Registry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platRegistry {

/// Key and value names compared without regard to case: each unit folded
/// to lower case.
std::u16string foldName(const std::u16string& name);

/// True when a key or value name can be kept in a hive's file and read back
/// as it is: no control character (below U+0020), no U+FFFE or U+FFFF and
/// no surrogate without its partner.
bool isStorableName(std::u16string_view name);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

/// One key: its name as first written, its values in the order they were
/// first set, and its sub-keys by folded name (so in case-insensitive name
/// order).
struct Key {
    std::u16string name;
    std::vector<Value> values;
    std::map<std::u16string, std::unique_ptr<Key>> subKeys;

    Key* child(const std::u16string& name) const;
    Key* addChild(const std::u16string& name);
    Value* findValue(const std::u16string& name);
    const Value* findValue(const std::u16string& name) const;
    void setValue(const std::u16string& name, DWORD type, std::vector<uint8_t> data);
    bool removeValue(const std::u16string& name);
};

/// One hive held in memory and its file. `ensureCurrent` (re)reads the file
/// when it changed on disk since this process last read or wrote it.
///
/// Writers of several processes take turns through an exclusive lock on
/// "<hive>.lock" beside the file (`WriteLock`), held from the re-read that
/// precedes a change to the rename that publishes it; readers take no lock,
/// as every write replaces the file in one step.
class Hive {
public:
    explicit Hive(const char* fileName) : fileName_(fileName) {}

    /// Points the hive at a folder; a different folder drops the tree.
    void setDirectory(const std::string& directory);
    /// Reads the file when it is new or changed. ERROR_SUCCESS, or the code
    /// of a read that failed for a passing reason (no descriptor left, no
    /// permission, an interrupted read): the file is then kept as it is, the
    /// tree is dropped and the next call tries again. Only a file whose
    /// bytes were read and do not parse is set aside as damaged.
    LSTATUS ensureCurrent();
    /// Forgets the tree; the next `ensureCurrent` reads the file again.
    void reset();
    /// Writes the tree through a temporary file renamed over the hive's file.
    /// On failure the tree is dropped (so that it is read back as the file
    /// still has it) and false is answered.
    bool save();
    /// True when the hive's file (or, before it exists, its folder) exists
    /// and cannot be written.
    bool fileReadOnly() const;

    Key& root() { return root_; }
    /// The key at the path, or null.
    Key* find(const std::vector<std::u16string>& path);
    /// The key at the path, created with its missing levels; `created` tells
    /// whether the last level was new.
    Key* create(const std::vector<std::u16string>& path, bool* created);

    std::string path() const;

    /// The lock file's path.
    std::string lockPath() const;
    const std::string& directory() const { return directory_; }

    /// Test hook: every write fails.
    static bool simulateWriteFailure;
    /// How long a writer waits for another process's lock, in milliseconds.
    static int lockTimeoutMs;

private:
    LSTATUS load();
    void noteFileState();

    const char* fileName_;
    std::string directory_;
    Key root_;
    bool loaded_ = false;
    // State of the file when last read or written: existence, device, inode,
    // size and modification time.
    bool fileExisted_ = false;
    uint64_t device_ = 0, inode_ = 0, size_ = 0;
    int64_t mtimeSec_ = 0, mtimeNsec_ = 0;
};

/// The exclusive lock of one hive's writers, held while the object lives.
/// Taking it makes the hive's folder when it is missing.
class WriteLock {
public:
    WriteLock() = default;
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    /// Waits at most `Hive::lockTimeoutMs` for the lock. ERROR_SUCCESS, or
    /// ERROR_LOCK_VIOLATION when another process holds it that long, or
    /// ERROR_WRITE_FAULT when the lock file cannot be made.
    LSTATUS acquire(const Hive& hive);

private:
    int fd_ = -1;
};

} // namespace platRegistry
