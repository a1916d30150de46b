/*
 * Opens a key under the machine hive and reads string values and sub-key names from it, among them
 * the sub-key with the highest version number. open must succeed first: until then the readers
 * answer with empty results. key_ and open_ change together, so close can be called at any time
 * and repeatedly.
 */
#include "Application/Shell/Win32/DesignerRegistryKey.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

using ktString::IString;

namespace {

// The number a name reads as, the way the C library reads "6.5" in any
// locale: digits from the start, "3.9" is 3.9 and "4" is 4.
double numberOf(const IString& name) {
    // Made once and kept for the process. With a decimal-comma locale, plain strtod would stop at
    // the point and read "6.5" as 6.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const char* text = name.asUTF8();
    return c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

} // namespace

DesignerRegistryKey::~DesignerRegistryKey() {
    close();
}

bool DesignerRegistryKey::open(const IString& path) {
    close();
    const REGSAM rights = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.asWChar(), 0, rights, &key_);
    // Only "not found" leads to the other registry views; any other error, such as denied access,
    // ends the search at once.
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.asWChar(), 0, rights | KEY_WOW64_64KEY, &key_);
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.asWChar(), 0, rights | KEY_WOW64_32KEY, &key_);
    open_ = rc == ERROR_SUCCESS;
    if (!open_)
        key_ = nullptr;
    return open_;
}

void DesignerRegistryKey::close() {
    if (open_)
        RegCloseKey(key_);
    key_ = nullptr;
    open_ = false;
}

IString DesignerRegistryKey::readString(const IString& name) const {
    if (!open_)
        return IString();
    char16_t buffer[513] = {}; // 1024 bytes and a terminator that is never overwritten
    // The size is in bytes: 512 UTF-16 units, one less than the buffer holds. A longer value makes
    // the query fail and gives "". REG_EXPAND_SZ text is returned with its variables unexpanded.
    DWORD size = 1024;
    DWORD type = 0;
    if (RegQueryValueExW(key_, name.asWChar(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return IString();
    return IString(buffer);
}

ktIStringArray DesignerRegistryKey::subkeyNames() const {
    ktIStringArray names;
    if (!open_)
        return names;
    for (DWORD index = 0; index < 1000; ++index) {
        char16_t name[1025];
        // The call overwrites length with the name's length, so it must be set to the full buffer
        // size again on each turn.
        DWORD length = 1025;
        const LSTATUS rc =
            RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_SUCCESS)
            names.pushBack(IString(name, length));
    }
    return names;
}

IString DesignerRegistryKey::highestVersionSubkey(double lowest, double limit) const {
    IString best;
    double bestValue = 0;
    for (const IString& name : subkeyNames()) {
        const double v = numberOf(name);
        // With lowest 6 and limit 7, "6" and "6.5" pass and "7" does not. The negated form also
        // drops a NaN, for which every comparison is false.
        if (!(v > lowest - 1e-8 && v < limit))
            continue;
        // The isEmpty test lets the first match in whatever its number is, since bestValue starts
        // at 0 and not at a real candidate.
        if (best.isEmpty() || v > bestValue) {
            best = name;
            bestValue = v;
        }
    }
    return best;
}
