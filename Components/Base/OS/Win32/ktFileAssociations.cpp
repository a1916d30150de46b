/*
 * Keeps a table of file extensions and applies it to the classes part of the Windows registry. The
 * table is three parallel arrays that share one row index, which `find` supplies to the other
 * methods. `setRegistered` does the registry work: it compares the current state, saves or looks
 * up the former ProgID, writes the default value and then tells the shell. `registerAll` repeats
 * this for a whole map of wanted states.
 */
#include "Components/Base/OS/Win32/ktFileAssociations.h"

#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Shell/ShellNotify.h"

using ktString::IString;

namespace {

// Reads a string value of an open key: at most 259 bytes of data, and only
// REG_SZ counts.
bool readString(HKEY key, const char16_t* name, IString* out) {
    char16_t buffer[130] = {};
    // The buffer has 260 bytes, and offering 259 leaves its last character free for a terminator.
    // Longer data makes the query fail, so it is refused and not cut short.
    DWORD size = 259;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Registry strings may be stored without a terminator, so one is set after the data: 10 bytes
    // put it at index 5, and the full 259 at index 129, the last one.
    buffer[size / 2 < 129 ? size / 2 : 129] = 0;
    *out = IString(buffer);
    return true;
}

// The size is in bytes and includes the terminator: "abc" takes 3 * 2 + 2 = 8.
LSTATUS writeString(HKEY key, const char16_t* name, const IString& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.asWChar()),
                          text.length() * 2 + 2);
}

} // namespace

void ktFileAssociations::clear() {
    extensions_.clear();
    progIds_.clear();
    restoreProgIds_.clear();
}

int32_t ktFileAssociations::find(const IString& extension) const {
    for (int32_t i = 0; i < extensions_.size(); ++i)
        if (extensions_[i] == extension)
            return i;
    return -1;
}

void ktFileAssociations::add(const IString& extension, const IString& progId,
                             const IString& restoreProgId) {
    int32_t row = find(extension);
    // An existing row keeps its first hand-back ProgID; the one passed now is ignored.
    if (row >= 0) {
        progIds_[row] = progId;
        return;
    }
    // All three arrays must grow together, or the row index would no longer match across them.
    extensions_.pushBack(extension);
    progIds_.pushBack(progId);
    restoreProgIds_.pushBack(restoreProgId);
}

int32_t ktFileAssociations::progIdFor(const IString& extension, IString& progId) const {
    int32_t row = find(extension);
    if (row < 0)
        return NotInTable;
    progId = progIds_[row];
    return Done;
}

bool ktFileAssociations::isRegistered(const IString& extension) const {
    IString progId;
    if (progIdFor(extension, progId) != Done)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.asWChar(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    IString current;
    // A null name reads the key's default value, which is where Windows keeps the ProgID of an
    // extension.
    bool registered = readString(key, nullptr, &current) && current == progId;
    RegCloseKey(key);
    return registered;
}

bool ktFileAssociations::keyExists(const IString& extension) const {
    if (find(extension) < 0)
        return false;
    HKEY key = nullptr;
    // Asks for write access, so a key that exists but that the user may not change also answers
    // false.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.asWChar(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

int32_t ktFileAssociations::setRegistered(const IString& extension, bool on) {
    // An extension outside the table counts as not registered, so switching it off ends here with
    // `Done`, while switching it on gets `NotInTable` below.
    if (isRegistered(extension) == on)
        return Done;
    int32_t row = find(extension);
    if (row < 0)
        return NotInTable;

    HKEY key = nullptr;
    IString value;
    if (on) {
        HKEY progKey = nullptr;
        // Opened only to see that the ProgID exists. This comes before the extension's key is
        // created, so a missing ProgID leaves the registry untouched.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, progIds_[row].asWChar(), 0, KEY_QUERY_VALUE,
                          &progKey) != ERROR_SUCCESS)
            return ProgIdMissing;
        RegCloseKey(progKey);
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, extension.asWChar(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return KeyFailed;
        // Remember who had the extension, so that giving it up hands it back
        // to that program rather than to a fixed guess.
        IString previous;
        // Saving comes before the default value is overwritten, and a failed save stops the
        // change, so the former owner is not lost. If the default was "Other.Doc", that text is
        // saved here and written back when the extension is given up.
        if (readString(key, nullptr, &previous) && !previous.isEmpty() &&
            previous != progIds_[row] &&
            writeString(key, previousProgIdValueName, previous) != ERROR_SUCCESS) {
            RegCloseKey(key);
            return KeyFailed;
        }
        value = progIds_[row];
    } else {
        // Giving up opens the key without creating it, so a missing key is a failure here.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, extension.asWChar(), 0,
                          KEY_SET_VALUE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return KeyFailed;
        IString remembered;
        value = readString(key, previousProgIdValueName, &remembered) && !remembered.isEmpty()
                    ? remembered
                    : restoreProgIds_[row];
    }

    LSTATUS rc = writeString(key, nullptr, value);
    // Deleted only after the hand-back was written; if that write fails, the remembered ProgID
    // stays for another try.
    if (rc == ERROR_SUCCESS && !on)
        RegDeleteValueW(key, previousProgIdValueName); // handed back: nothing left to remember
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return KeyFailed;
    // The shell caches associations, so it is told after a successful write; the early returns
    // above skip this.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return Done;
}

int32_t ktFileAssociations::registerAll(const ktIStringTreeMap<bool>& wanted) {
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        // Entries applied before a failure stay applied; nothing is rolled back.
        int32_t rc = setRegistered(it.key(), it.value());
        if (rc != Done)
            return rc;
    }
    return Done;
}
