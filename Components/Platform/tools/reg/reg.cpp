// reg: the registry store from the command line, in the form of the
// customary tool:
//
//   reg add <key> [/v <name> | /ve] [/t REG_SZ|REG_DWORD] [/d <data>] [/f]
//   reg query <key> [/v <name> | /ve]
//
// <key> begins with HKCR, HKCU or HKLM (or their long names) and a
// backslash. "add" creates the key and, with a value name or /ve, writes
// the value (REG_SZ when no type is given); "query" prints the value as
// "<name>\t<type>\t<data>", or every value of the key. Exit status 0 on
// success, 1 on failure (the reason on standard error).

#include "Components/Platform/Registry/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "reg: %s\n", message.c_str());
    return 1;
}

// Splits at the first backslash: "HKCU\Software\X" gives HKEY_CURRENT_USER and "Software\X". A
// path without a backslash is taken whole as the root name and leaves the subkey empty, which
// means the root itself. The root names are matched with their case, so "hkcu" returns false, and
// then neither output is touched.
bool splitKey(const std::string& path, HKEY* root, std::u16string* subKey) {
    const size_t slash = path.find('\\');
    const std::string head = path.substr(0, slash);
    if (head == "HKCR" || head == "HKEY_CLASSES_ROOT")
        *root = HKEY_CLASSES_ROOT;
    else if (head == "HKCU" || head == "HKEY_CURRENT_USER")
        *root = HKEY_CURRENT_USER;
    else if (head == "HKLM" || head == "HKEY_LOCAL_MACHINE")
        *root = HKEY_LOCAL_MACHINE;
    else
        return false;
    *subKey = slash == std::string::npos ? std::u16string() : platToUtf16(path.substr(slash + 1));
    return true;
}

// Gives the "<type>\t<data>" part of an output line. A REG_DWORD whose data is not exactly four
// bytes, like any type not handled here, falls through to the last line, which tells only the byte
// count.
std::string describe(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_DWORD && data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        return "REG_DWORD\t" + std::to_string(v);
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
        // Stored text normally carries its terminator, which the length above counts: "ab" is 6
        // bytes, so 3 units. Cutting at the first null leaves the 2 real characters and keeps a
        // null out of the printed line.
        text.resize(std::u16string_view(text.c_str()).size());
        return std::string(type == REG_SZ ? "REG_SZ\t" : "REG_EXPAND_SZ\t") + platToUtf8(text);
    }
    return "REG_BINARY\t(" + std::to_string(data.size()) + " bytes)";
}

// Prints one value or all values of an open key and returns the exit status. The key stays the
// caller's to close.
int query(HKEY key, bool one, const std::u16string& name) {
    if (one) {
        DWORD type = 0, size = 0;
        // A null name asks the registry for the key's default value, which is how both /ve and an
        // empty /v name arrive here.
        const char16_t* n = name.empty() ? nullptr : name.c_str();
        // The first call passes no buffer and only learns the size; the second fills a buffer of
        // that size.
        if (RegQueryValueExW(key, n, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return fail("no such value");
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(key, n, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return fail("the value cannot be read");
        std::printf("%s\t%s\n", name.empty() ? "(Default)" : platToUtf8(name).c_str(),
                    describe(type, data).c_str());
        return 0;
    }
    // Any status but ERROR_SUCCESS ends the listing, the end of the values among them, so a key
    // without values prints nothing and still gives status 0.
    for (DWORD i = 0;; ++i) {
        char16_t valueName[1024];
        DWORD nameLength = 1024, type = 0, size = 0;
        if (RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        // The length is both input and output: the first call replaced the capacity with the
        // length of the name it found, so the capacity must be set again before the second call.
        nameLength = 1024;
        if (RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        std::printf("%s\t%s\n", nameLength ? platToUtf8(valueName).c_str() : "(Default)",
                    describe(type, data).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return fail("usage: reg add|query <key> [/v <name> | /ve] [/t <type>] [/d <data>] [/f]");
    const std::string command = argv[1];
    HKEY root = nullptr;
    std::u16string subKey;
    if (!splitKey(argv[2], &root, &subKey))
        return fail(std::string("unknown root key in ") + argv[2]);
    // Kept apart from the name because an empty name is a valid choice, the default value. Without
    // this flag, "add" could not tell /ve from a request to create only the key.
    bool hasValue = false;
    std::u16string name;
    std::string type = "REG_SZ", data;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "/ve") {
            hasValue = true;
            name.clear();
        } else if (a == "/v" && i + 1 < argc) {
            hasValue = true;
            name = platToUtf16(argv[++i]);
        } else if (a == "/t" && i + 1 < argc) {
            type = argv[++i];
        } else if (a == "/d" && i + 1 < argc) {
            data = argv[++i];
        } else if (a != "/f") {
            // An option that lacks its operand, such as a final /v, also ends here. /f is accepted
            // and changes nothing.
            return fail("unknown argument " + a);
        }
    }

    if (command == "query") {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return fail("no such key");
        const int status = query(key, hasValue, name);
        RegCloseKey(key);
        return status;
    }
    if (command != "add")
        return fail("unknown command " + command);
    HKEY key = nullptr;
    // Opens the key when it exists already, so adding to an existing key keeps its other values.
    if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return fail("the key cannot be created");
    LSTATUS rc = ERROR_SUCCESS;
    // Without /v or /ve the type and data are not looked at, and rc stays ERROR_SUCCESS.
    if (hasValue) {
        const char16_t* n = name.empty() ? nullptr : name.c_str();
        if (type == "REG_DWORD") {
            char* end = nullptr;
            // Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, while "010"
            // is octal and gives 8.
            const unsigned long v = std::strtoul(data.c_str(), &end, 0);
            if (data.empty() || *end || v > 0xFFFFFFFFul) {
                RegCloseKey(key);
                return fail("not a 32-bit number: " + data);
            }
            const DWORD d = DWORD(v);
            rc = RegSetValueExW(key, n, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4);
        } else if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
            const std::u16string text = platToUtf16(data);
            // The size is in bytes and includes the terminator: "ab" is (2 + 1) * 2 = 6.
            rc = RegSetValueExW(key, n, 0, type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                DWORD((text.size() + 1) * 2));
        } else {
            RegCloseKey(key);
            return fail("unknown type " + type);
        }
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : fail("the value cannot be written (code " +
                                          std::to_string(rc) + ")");
}
