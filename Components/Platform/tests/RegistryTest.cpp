/*
 * Runs the registry calls against a store that keeps each hive in an XML file, in the folder named
 * by PLAT_REGISTRY_DIR. Tests typically write through the small static helpers, call
 * platRegistryReset to drop what is held in memory, and read back, so that the answer comes from
 * the file. Others go beneath the calls and replace, damage or lock the files directly. The
 * read-only switch, the simulated write failure and the lock timeout are state of the whole
 * process, which the fixture puts back between tests.
 */
#include "Components/Platform/Registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The same path is used below the machine and the user root, so that both hives can hold a value
// of the same name.
const char16_t* kVersionKey = u"SOFTWARE\\Verniq\\Quillmere Atlas\\2.0";

// The raw form of a REG_SZ value: UTF-16 with the low byte first, then a two-byte terminator that
// counts towards the size. U+00E9 gives E9 00 00 00, and "PNG" gives 8 bytes.
std::vector<BYTE> bytesOf(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Returns the bytes unchanged, for comparing a hive file before and after a call. A file that
// cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RegistryStore : public testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep apart tests that run at the same time in several
        // processes. The folder is removed but not created: the store makes it when it first
        // writes.
        dir_ = fs::path(testing::TempDir()) /
               ("registry_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        setenv("PLAT_REGISTRY_DIR", dir_.c_str(), 1);
        unsetenv("PLAT_REGISTRY_MACHINE_READONLY");
        platRegistrySetMachineReadOnly(false);
        platRegistrySimulateWriteFailure(false);
        // Comes after the variable is set, so that nothing loaded from the previous test's folder
        // can answer the first call of this one.
        platRegistryReset();
    }
    // Runs after a failed assertion too, so a test that stops halfway does not leave the next one
    // with a read-only hive, failing writes or a short lock wait.
    void TearDown() override {
        platRegistrySetMachineReadOnly(false);
        platRegistrySimulateWriteFailure(false);
        platRegistrySetLockTimeout(-1);
        unsetenv("PLAT_REGISTRY_MACHINE_READONLY");
        platRegistryReset();
        fs::remove_all(dir_);
    }

    // Creates the key when it is missing, asking only for the right to set values, and returns the
    // first error met, whether from the key or the value. A null name stands for the key's default
    // value.
    static LSTATUS setString(HKEY root, const char16_t* path, const char16_t* name,
                             const std::u16string& text, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        LSTATUS rc = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
        std::vector<BYTE> data = bytesOf(text);
        rc = RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
        return rc;
    }
    static LSTATUS setDword(HKEY root, const char16_t* path, const char16_t* name, DWORD value) {
        HKEY key = nullptr;
        LSTATUS rc = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
        // The four bytes are stored as they lie in memory; getDword reads them back the same way.
        rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
        return rc;
    }
    // Reads a string the way the program's callers do: open for query, read
    // at most a fixed buffer, only REG_SZ counts.
    static LSTATUS getString(HKEY root, const char16_t* path, const char16_t* name,
                             std::u16string* out, DWORD* typeOut = nullptr) {
        HKEY key = nullptr;
        LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key);
        if (rc != ERROR_SUCCESS)
            return rc;
        char16_t buffer[130] = {};
        // Two bytes fewer than the buffer holds: at most 129 units are read and the last one stays
        // zero, so the text below ends even when the stored data has no terminator.
        DWORD size = sizeof(buffer) - 2;
        DWORD type = 0;
        rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (typeOut)
            *typeOut = type;
        // The caller's text changes only on success, whereas the type is handed out whenever the
        // key could be opened.
        if (rc == ERROR_SUCCESS)
            *out = std::u16string(buffer);
        return rc;
    }
    static LSTATUS getDword(HKEY root, const char16_t* path, const char16_t* name, DWORD* out) {
        HKEY key = nullptr;
        LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key);
        if (rc != ERROR_SUCCESS)
            return rc;
        DWORD type = 0, size = 4;
        // The value is read straight into the caller's variable, so data of another type may
        // already have overwritten it when the check below refuses it.
        rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4))
            return ERROR_INVALID_PARAMETER;
        return rc;
    }

    fs::path dir_;
};

TEST_F(RegistryStore, MachineThenUserPrecedence) {
    // The language lookup reads the machine hive, then the user hive, and
    // keeps the last value found: the user's wins when both have one.
    auto installedLanguage = [] {
        // Starts from 0, which is therefore the answer when neither hive has the value.
        DWORD id = 0, v = 0;
        if (getDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", &v) == ERROR_SUCCESS)
            id = v;
        if (getDword(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", &v) == ERROR_SUCCESS)
            id = v;
        return id;
    };
    EXPECT_EQ(installedLanguage(), 0u);
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", 1031), ERROR_SUCCESS);
    EXPECT_EQ(installedLanguage(), 1031u);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", 1041), ERROR_SUCCESS);
    EXPECT_EQ(installedLanguage(), 1041u);

    // Each hive keeps its own value, in its own file, after a fresh read.
    platRegistryReset();
    DWORD machine = 0, user = 0;
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", &machine), ERROR_SUCCESS);
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", &user), ERROR_SUCCESS);
    EXPECT_EQ(machine, 1031u);
    EXPECT_EQ(user, 1041u);
    // The number is looked for in the file text itself, which shows that each hive went to its own
    // file and that a DWORD is written there in decimal.
    EXPECT_NE(readFile(dir_ / "machine.xml").find("1031"), std::string::npos);
    EXPECT_NE(readFile(dir_ / "user.xml").find("1041"), std::string::npos);
}

TEST_F(RegistryStore, StringAndDwordValuesRoundTrip) {
    // The ampersand and the angle brackets must be escaped in XML, and the accented letter lies
    // outside ASCII; the text has to come back exactly as it was set.
    ASSERT_EQ(setString(HKEY_CURRENT_USER, u"Software\\Test", u"Name", u"caf\u00e9 & <x>"),
              ERROR_SUCCESS);
    ASSERT_EQ(setString(HKEY_CURRENT_USER, u"Software\\Test", u"Path", u"%HOME%\\x", REG_EXPAND_SZ),
              ERROR_SUCCESS);
    // A null name sets the default value. Spaces at either end are easily lost when XML is read,
    // so they are part of the test.
    ASSERT_EQ(setString(HKEY_CURRENT_USER, u"Software\\Test", nullptr, u" spaced "), ERROR_SUCCESS);
    // The largest DWORD would come back wrong if it passed through a signed 32-bit number on its
    // way to or from the file.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Software\\Test", u"Count", 0xFFFFFFFFu), ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 2, 0xFE, 0xFF};
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // Zero-length string data has no terminator; it must read back as is.
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);

    platRegistryReset(); // read everything back from the file
    std::u16string text;
    DWORD type = 0;
    // Key and value names are found without regard to case: these were created as "Software\Test"
    // and "Name".
    EXPECT_EQ(getString(HKEY_CURRENT_USER, u"software\\TEST", u"name", &text, &type),
              ERROR_SUCCESS);
    EXPECT_EQ(text, u"caf\u00e9 & <x>");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, u"Software\\Test", u"Path", &text, &type),
              ERROR_SUCCESS);
    // The query returns a REG_EXPAND_SZ value as it was stored; replacing the variable is left to
    // the caller.
    EXPECT_EQ(text, u"%HOME%\\x");
    EXPECT_EQ(type, REG_EXPAND_SZ);
    // An empty name finds the default value that was set with a null one.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, u"Software\\Test", u"", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u" spaced ");
    DWORD count = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"Software\\Test", u"Count", &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0xFFFFFFFFu);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Size query, too small a buffer, exact buffer.
    DWORD size = 0;
    // With no data buffer the call only reports the size, 5 bytes here, and still counts as a
    // success.
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof blob);
    BYTE small[2];
    size = sizeof small;
    // A buffer of 2 bytes is refused, but size is set to the 5 bytes needed, so the caller can
    // allocate and ask again.
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof blob);
    BYTE got[5] = {};
    size = sizeof got;
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::memcmp(got, blob, sizeof blob), 0);
    size = 10;
    EXPECT_EQ(RegQueryValueExW(key, u"Empty", nullptr, &type, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, REG_SZ);
    // A key opened without query rights cannot be read.
    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_SET_VALUE, &writeOnly),
              ERROR_SUCCESS);
    // Even asking for the size needs the query right, not only reading the data.
    EXPECT_EQ(RegQueryValueExW(writeOnly, u"Blob", nullptr, &type, nullptr, &size),
              ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);
    RegCloseKey(key);
}

TEST_F(RegistryStore, MissingKeysAndValues) {
    // Starts from a handle that is not null, so the check after the failed open shows that the
    // call itself cleared it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verniq\\QuillmereDesigner\\", 0,
                            KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".png", 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"A", u"x", 1), ERROR_SUCCESS);
    std::u16string text;
    // A missing value in an existing key gives the same code as a missing key.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, u"A", u"y", &text), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"y"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key, u"nothing"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // A handle is good for one close only. The predefined roots are different: closing one
    // succeeds, and it remains usable, as the open after it shows.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // Nothing missing was created on the way.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verniq", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, ReadOnlyMachineHive) {
    ASSERT_EQ(setDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", 1036), ERROR_SUCCESS);
    // Kept to show after each round of refused calls that the file did not change by a single
    // byte.
    std::string before = readFile(dir_ / "machine.xml");

    struct Case {
        const char* how;
        bool flag;
        bool env;
    };
    // The two ways of making the hive read-only are tried one at a time, so that neither can hide
    // a failure of the other. There is no reset between setting the variable and the calls, so the
    // store must notice it while running.
    for (const Case& c : {Case{"flag", true, false}, Case{"environment", false, true}}) {
        SCOPED_TRACE(c.how);
        platRegistrySetMachineReadOnly(c.flag);
        if (c.env)
            setenv("PLAT_REGISTRY_MACHINE_READONLY", "1", 1);

        HKEY key = nullptr;
        // The refusal comes when the key is opened for writing, not first when a value is set.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_SET_VALUE, &key),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", 1), ERROR_ACCESS_DENIED);
        EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", u"x", 1), ERROR_ACCESS_DENIED);
        // Opening to read still succeeds, so the refusal that follows comes from the delete
        // itself.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Verniq", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteKeyW(key, u"Quillmere Atlas\\2.0"), ERROR_ACCESS_DENIED);
        RegCloseKey(key);
        // Reading still works, and so does the user hive.
        DWORD id = 0;
        EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", &id), ERROR_SUCCESS);
        EXPECT_EQ(id, 1036u);
        EXPECT_EQ(setDword(HKEY_CURRENT_USER, kVersionKey, u"LanguageID", 1040), ERROR_SUCCESS);
        EXPECT_EQ(readFile(dir_ / "machine.xml"), before);

        // Both switches are cleared before the next round; otherwise the environment case could
        // pass because of the flag.
        platRegistrySetMachineReadOnly(false);
        unsetenv("PLAT_REGISTRY_MACHINE_READONLY");
    }
    EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, kVersionKey, u"LanguageID", 1), ERROR_SUCCESS);
}

TEST_F(RegistryStore, ClassesViewMergesUserOverMachine) {
    ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png", nullptr, u"pngfile"),
              ERROR_SUCCESS);
    ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.gif", nullptr, u"giffile"),
              ERROR_SUCCESS);
    ASSERT_EQ(setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\pngfile", nullptr, u"PNG"),
              ERROR_SUCCESS);
    // From here on a write that reached the machine hive would fail, so a write that succeeds
    // through the classes view must have gone elsewhere.
    platRegistrySetMachineReadOnly(true);

    std::u16string text;
    EXPECT_EQ(getString(HKEY_CLASSES_ROOT, u".PNG", nullptr, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"pngfile");
    // A key only the machine has opens for writing through the classes
    // view; the change lands in the user hive and wins from then on.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".png", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    std::vector<BYTE> data = bytesOf(u"Quillmere2.Image.PNG");
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, data.data(), DWORD(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(getString(HKEY_CLASSES_ROOT, u".png", nullptr, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"Quillmere2.Image.PNG");
    EXPECT_EQ(getString(HKEY_CURRENT_USER, u"Software\\Classes\\.png", nullptr, &text),
              ERROR_SUCCESS);
    EXPECT_EQ(text, u"Quillmere2.Image.PNG");
    // The machine's own entry is untouched: the user's value only hides it in the merged view.
    EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png", nullptr, &text),
              ERROR_SUCCESS);
    EXPECT_EQ(text, u"pngfile");
    // New keys through the classes view go to the user hive too.
    EXPECT_EQ(setString(HKEY_CLASSES_ROOT, u".tif", nullptr, u"TIFImage.document"), ERROR_SUCCESS);

    // Enumeration of the view: the union of both hives in name order.
    std::vector<std::u16string> names;
    char16_t name[64];
    for (DWORD i = 0;; ++i) {
        // On input the length is the room in units, terminator included; on return it is the
        // name's length without it. It has to be set again for each call.
        DWORD length = 64;
        LSTATUS rc =
            RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(length, std::u16string(name).size());
        names.push_back(name);
    }
    // ".png" exists in both hives but is listed once. The names starting with a dot come first
    // because a dot sorts before a letter.
    EXPECT_EQ(names, (std::vector<std::u16string>{u".gif", u".png", u".tif", u"pngfile"}));
    // Index 3 is "pngfile", which needs 8 units with its terminator, so room for 2 gives
    // ERROR_MORE_DATA.
    DWORD length = 2;
    EXPECT_EQ(
        RegEnumKeyExW(HKEY_CLASSES_ROOT, 3, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_MORE_DATA);
}

TEST_F(RegistryStore, EnumerateAndDeleteValuesAndKeys) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"E", u"b", 2), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"E", u"a", 1), ERROR_SUCCESS);
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"E", u"B", 3), ERROR_SUCCESS); // same value as "b"
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"E\\Sub\\Deeper", u"x", 1), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"E", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    std::vector<std::pair<std::u16string, DWORD>> values;
    for (DWORD i = 0;; ++i) {
        char16_t name[16];
        // The call overwrites both length and size with what it returned, so they start afresh in
        // each round.
        DWORD length = 16, type = 0, v = 0, size = 4;
        LSTATUS rc = RegEnumValueW(key, i, name, &length, nullptr, &type,
                                   reinterpret_cast<BYTE*>(&v), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        values.emplace_back(name, v);
    }
    // Values come in the order they were first set, not by name. Setting "B" replaced the data of
    // "b" with 3 but kept its place and its first spelling.
    EXPECT_EQ(values, (std::vector<std::pair<std::u16string, DWORD>>{{u"b", 3}, {u"a", 1}}));

    EXPECT_EQ(RegDeleteKeyW(key, u"Sub"), ERROR_ACCESS_DENIED); // has a sub-key
    // A path below the open key may be given, in any case. Once the inner key is gone, "Sub" has
    // no sub-key left and can be deleted too.
    EXPECT_EQ(RegDeleteKeyW(key, u"sub\\deeper"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key, u"Sub"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"A"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"a", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    char16_t name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    // Reading the file afresh shows that the deletion was saved and not merely made in memory.
    platRegistryReset();
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"E\\Sub", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, FailedWriteKeepsTheOldFile) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"W", u"v", 1), ERROR_SUCCESS);
    std::string before = readFile(dir_ / "user.xml");
    platRegistrySimulateWriteFailure(true);
    // The failure has to reach the caller as an error code, since the new value 2 is neither in
    // the file nor kept in memory.
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"W", u"v", 2), ERROR_WRITE_FAULT);
    platRegistrySimulateWriteFailure(false);
    EXPECT_EQ(readFile(dir_ / "user.xml"), before);
    // The store answers what the file holds, not the change that was lost.
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"W", u"v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    // No temporary file is left behind (the writers' lock file stays).
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.path().filename() == "user.xml" ||
                    entry.path().filename() == "user.xml.lock")
            << entry.path();
}

TEST_F(RegistryStore, ChangesByAnotherWriterAreSeen) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 1), ERROR_SUCCESS);
    std::string text = readFile(dir_ / "user.xml");
    // Relies on the value standing between tags as plain decimal text. If the file's form changes,
    // the assertion below stops the test instead of letting it edit nothing.
    size_t at = text.find(">1<");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 3, ">77<");
    {
        std::ofstream out(dir_ / "user.xml.new", std::ios::binary);
        out << text;
    }
    // The new text is written beside the hive and renamed over it, so the store can never meet a
    // half-written file. No reset follows: the store has to notice the replacement itself.
    fs::rename(dir_ / "user.xml.new", dir_ / "user.xml");
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 77u);
}

TEST_F(RegistryStore, DamagedHiveIsSetAsideAndReadableEntriesKept) {
    fs::create_directories(dir_);
    fs::copy_file(fs::path(KT_TEST_DATA_DIR) / "registry_truncated.xml", dir_ / "user.xml");
    // Reading is enough to have the damaged file set aside: the copy is there before anything is
    // written. The later write then succeeds in a new hive, and the copy outlives it.
    DWORD v = 5;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"v", &v), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::exists(dir_ / "user.xml.damaged"));
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 3), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(dir_ / "user.xml.damaged"));

    // One unreadable value in a well-formed file is skipped, not the hive.
    fs::copy_file(fs::path(KT_TEST_DATA_DIR) / "registry_bad_value.xml", dir_ / "machine.xml");
    // The machine file was put in place without a reset. Its unreadable value answers as if it
    // were missing, while its neighbour reads normally.
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"K", u"bad", &v), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, u"K", u"good", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 42u);
}

TEST_F(RegistryStore, TwoProcessesWritingOneHiveKeepEveryValue) {
    // Creates the key and the file before the processes split, so both writers start from the same
    // hive. This value is the extra one in the final count.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"Shared", u"seed", 0), ERROR_SUCCESS);
    constexpr int kPerWriter = 150;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Each child changes one value at a time in a file that the other changes too. A writer
        // that saved its own older picture of the hive would wipe out the other's values, and the
        // count at the end would fall short.
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each waits for the other's lock as long as it takes: what is
            // shown here is that no value is lost, not how long a loaded
            // machine keeps the lock (the refusal after the wait has a test
            // of its own).
            platRegistrySetLockTimeout(24 * 60 * 60 * 1000);
            int failures = 0;
            for (int i = 0; i < kPerWriter; ++i) {
                // The names differ between writers and rounds, w0_0 to w0_149 and w1_0 to w1_149,
                // so no write replaces another and each must add a value.
                std::u16string name = u"w" + std::u16string(1, char16_t(u'0' + w)) + u"_";
                for (char c : std::to_string(i))
                    name += char16_t(c);
                if (setDword(HKEY_CURRENT_USER, u"Shared", name.c_str(), DWORD(i)) != ERROR_SUCCESS)
                    ++failures;
            }
            // Leaves the child at once, without running the parent's remaining tests or its exit
            // handlers. Checks made here would not reach the parent, so the outcome travels in the
            // exit status.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit status, so a normal exit is checked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    platRegistryReset();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    char16_t name[32];
    // The index of the first value that cannot be read is the number of values. The longest name,
    // "w1_149", fits easily into 32 units.
    for (;; ++count) {
        DWORD length = 32;
        if (RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    // Two writers with 150 values each, plus the seed: 301.
    EXPECT_EQ(count, DWORD(2 * kPerWriter + 1));
}

TEST_F(RegistryStore, WriterThatCannotHaveTheLockChangesNothing) {
    // This first write also creates the lock file, which the open below expects to find because it
    // does not ask for creation.
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 1), ERROR_SUCCESS);
    const std::string before = readFile(dir_ / "user.xml");
    // Another process's writer holds the lock (a second open file
    // description conflicts just as another process would).
    const int held = ::open((dir_ / "user.xml.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A short wait in milliseconds, so that the refused calls below return quickly.
    platRegistrySetLockTimeout(20);
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 2), ERROR_LOCK_VIOLATION);
    HKEY key = nullptr;
    // Opening a key with full rights works while the lock is held; it is the change that needs the
    // lock.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_LOCK_VIOLATION);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"K"), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(readFile(dir_ / "user.xml"), before);
    // Readers take no lock.
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    ::close(held);
    // Closing the descriptor released the lock, so the same write now goes through.
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 2), ERROR_SUCCESS);
}

TEST_F(RegistryStore, HiveThatCannotBeReadNowIsKeptAndFailsTheCall) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"v", 7), ERROR_SUCCESS);
    // Drops the loaded hive, so that the next call has to open the file.
    platRegistryReset();
    const std::string before = readFile(dir_ / "user.xml");
    // No descriptor left: the lowest free descriptor is the limit.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The limit is one more than the highest number allowed. If descriptors 0 to 4 are in use, the
    // lowest free one is 5, and a limit of 5 leaves no room for another.
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    HKEY key = nullptr;
    // Both results are kept and checked only after the limit is back, since the checks, and
    // reading the file, may need descriptors themselves.
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &key);
    const LSTATUS written = setDword(HKEY_CURRENT_USER, u"K", u"w", 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    // A file that exists but cannot be opened is a read error, not a missing key; taking it for an
    // empty hive would let the next write replace the user's data.
    EXPECT_EQ(opened, ERROR_READ_FAULT);
    EXPECT_NE(written, ERROR_SUCCESS);
    // Being unable to read the file for the moment is not damage, so it is not set aside. Once
    // descriptors are free again the value is found without a reset.
    EXPECT_FALSE(fs::exists(dir_ / "user.xml.damaged"));
    EXPECT_EQ(readFile(dir_ / "user.xml"), before);
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
}

TEST_F(RegistryStore, NamesTheFileCannotHoldAreRefused) {
    ASSERT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"good", 1), ERROR_SUCCESS);
    const std::u16string bad[] = {
        u"tab\there",
        u"bell\x07",
        u"line\nfeed",
        u"not\uFFFE",
        u"not\uFFFF",
        std::u16string(1, char16_t(0xD800)) + u"x",
        u"x" + std::u16string(1, char16_t(0xDC00)),
    };
    for (const std::u16string& name : bad) {
        SCOPED_TRACE(platToUtf8(name));
        EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", name.c_str(), 2), ERROR_INVALID_PARAMETER);
        // The same name is tried as part of a key path, since keys and values are both written to
        // the file by name.
        const std::u16string path = u"K\\" + name;
        EXPECT_EQ(setDword(HKEY_CURRENT_USER, path.c_str(), u"v", 2), ERROR_INVALID_PARAMETER);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(key, nullptr);
    }
    // Such names in a file (written by another program) are skipped when it
    // is read, so that the hive can still be written.
    platRegistryReset();
    fs::copy_file(fs::path(KT_TEST_DATA_DIR) / "registry_unusable_names.xml", dir_ / "user.xml",
                  fs::copy_options::overwrite_existing);
    DWORD found = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"good", &found), ERROR_SUCCESS);
    // The name is refused as invalid rather than reported as not found: the check applies to
    // queries as well as to writes.
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"t\tab", &found), ERROR_INVALID_PARAMETER);
    // This write would fail if the unusable names had been loaded with the rest, as the whole hive
    // is written back.
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", u"after", 5), ERROR_SUCCESS);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &k), ERROR_SUCCESS);
    char16_t name[32];
    DWORD length = 32;
    // The key shows no sub-keys: entries with unusable names are left out, not listed under a
    // changed name.
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);

    // A paired surrogate is a character like any other.
    const std::u16string clef = u"clef \U0001D11E";
    // U+1D11E takes two units, D834 and DD1E. A high surrogate followed by a low one is valid,
    // unlike the single ones above, and must survive the file.
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, u"K", clef.c_str(), 3), ERROR_SUCCESS);
    platRegistryReset();
    DWORD v = 0;
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", u"good", &v), ERROR_SUCCESS);
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, u"K", clef.c_str(), &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
    // Skipping unusable names does not count as damage, so the file was never set aside.
    EXPECT_FALSE(fs::exists(dir_ / "user.xml.damaged"));
}

} // namespace
