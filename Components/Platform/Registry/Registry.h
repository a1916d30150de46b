#pragma once

#include "Components/Platform/Base/ErrorCodes.h"

#include <cstdint>
#include <string>

/// The settings store that stands in for the system registry: a tree of keys
/// with named, typed values in two hives, machine and user, each kept in one
/// XML file, plus the classes view that merges the classes branch of both.
///
/// Calls and values are shaped as the program's Windows code calls them:
/// handles to open keys, key paths separated by backslashes, names compared
/// without regard to case, result codes of the customary values, and value
/// data as raw bytes (strings are UTF-16 with their terminating zero).
///
/// Storage: the folder `$PLAT_REGISTRY_DIR` when set, else
/// `$XDG_CONFIG_HOME/Quillmere/registry` (`~/.config/...` when that is not
/// set) holds "machine.xml" and "user.xml". A hive is read on first use and
/// read again whenever its file changed on disk or the folder changed; every
/// change is written at once to a temporary file in the same folder that is
/// then renamed over the hive's file, so a failed write leaves the old file.
///
/// Several processes may write one hive at once: each change takes an
/// exclusive lock on "<hive>.lock" beside the file from the re-read that
/// precedes it to the rename that publishes it, so no change of another
/// process is lost. A writer that cannot have the lock within 5 seconds
/// answers `ERROR_LOCK_VIOLATION` and writes nothing. A hive that cannot be
/// read for a passing reason (no descriptor left, no permission) fails the
/// call with `ERROR_READ_FAULT` or `ERROR_ACCESS_DENIED` and is kept; only a
/// file whose bytes do not parse is renamed to "<hive>.damaged" and the
/// hive starts empty.
///
/// Key and value names holding a control character (below U+0020), U+FFFE,
/// U+FFFF or a surrogate without its partner cannot be kept in the file:
/// every call refuses them with `ERROR_INVALID_PARAMETER`.
///
/// The classes view (`HKEY_CLASSES_ROOT`) shows the keys under
/// "Software\\Classes" of both hives, the user's entries winning. Changes
/// made through it go to the user hive, so a user can associate file types
/// while the machine hive is read-only.
///
/// The machine hive is read-only when its file (or, before it exists, the
/// folder) cannot be written, when `PLAT_REGISTRY_MACHINE_READONLY` is set to
/// anything but "0", or after `platRegistrySetMachineReadOnly(true)`; opening
/// one of its keys for writing, creating, changing or deleting then answers
/// `ERROR_ACCESS_DENIED`.
///
/// Threads: any; one lock serialises every call.

using LSTATUS = int32_t;
using REGSAM = uint32_t;

/// An open key. The three predefined roots are fixed values that are never
/// freed; every other handle comes from `RegOpenKeyExW` or `RegCreateKeyExW`
/// and is released with `RegCloseKey`.
struct PlatRegistryKey;
using HKEY = PlatRegistryKey*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Result codes: those of Base/ErrorCodes.h.

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights of an open key.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
/// Views of the 64-bit and the 32-bit registry: the store has one view, so
/// both are accepted and change nothing.
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;

// Options and dispositions of key creation.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

/// Opens the sub-key (a null or empty path opens the key itself again).
/// `ERROR_FILE_NOT_FOUND` when it does not exist; `ERROR_ACCESS_DENIED` when
/// write rights are asked of a read-only hive.
LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD options, REGSAM access, HKEY* result);
/// Opens the sub-key, creating it and every missing level; `disposition`
/// (optional) tells which. The class and security arguments are ignored.
LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD reserved, char16_t* keyClass,
                        DWORD options, REGSAM access, void* security, HKEY* result,
                        DWORD* disposition);
/// Releases a handle; the predefined roots are accepted and kept.
LSTATUS RegCloseKey(HKEY key);

/// Reads a value (null or empty name: the key's default value). With `data`
/// null only the size is reported; when `*dataSize` is smaller than the
/// value, `*dataSize` receives the size needed and the result is
/// `ERROR_MORE_DATA`. `type` and `dataSize` are optional.
LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataSize);
/// Writes a value, replacing one of the same name. The key must have been
/// opened with `KEY_SET_VALUE`.
LSTATUS RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
/// Removes a value; `ERROR_FILE_NOT_FOUND` when there is none.
LSTATUS RegDeleteValueW(HKEY key, const char16_t* name);
/// Removes a sub-key that has no sub-keys of its own (`ERROR_ACCESS_DENIED`
/// otherwise), with its values.
LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey);

/// The sub-key at the index, in name order without regard to case. `*nameLength`
/// gives the buffer's room in units including the terminator and receives
/// the name's length without it. `ERROR_NO_MORE_ITEMS` past the last one,
/// `ERROR_MORE_DATA` when the name does not fit. The remaining arguments are
/// ignored (may be null).
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* reserved,
                      char16_t* keyClass, DWORD* classLength, void* lastWriteTime);
/// The value at the index, in the order the values were first set (the
/// classes view lists the user's values first). Name and data as in
/// `RegEnumKeyExW` and `RegQueryValueExW`.
LSTATUS RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* dataSize);

/// Test and administration hooks.
/// Makes the machine hive read-only (or writable again, unless its file or
/// the environment says otherwise).
void platRegistrySetMachineReadOnly(bool readOnly);
/// Drops what is held in memory; the next call reads the files again.
void platRegistryReset();
/// The folder the hives are kept in (resolved from the environment at each
/// call).
std::string platRegistryDirectory();
/// Makes every following write of a hive file fail as a full disk would
/// (for tests of the callers' error paths).
void platRegistrySimulateWriteFailure(bool fail);
/// How long a writer waits for another process's lock, in milliseconds
/// (a negative value restores the 5 seconds).
void platRegistrySetLockTimeout(int milliseconds);
