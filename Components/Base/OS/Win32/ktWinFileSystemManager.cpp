/*
 * Answers where the user's folders are, which files a folder holds and whether a file is
 * read-only. The folder queries go through the shell's folder call, the rest through
 * std::filesystem with an error_code, so that a failed query becomes false or a skipped entry. The
 * one manager object is published through ktFileSystemManagerInstance, which instance() sets and
 * the destructor clears.
 */
#include "Components/Base/OS/Win32/ktWinFileSystemManager.h"

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Platform/Shell/ShellFolders.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ktFileSystemManager* ktFileSystemManager::instance() {
    static ktWinFileSystemManager manager;
    ktFileSystemManagerInstance = &manager;
    return &manager;
}

ktWinFileSystemManager::~ktWinFileSystemManager() {
    // Clears the shared pointer only while it still names this object, so that destroying one
    // manager does not unregister another.
    if (ktFileSystemManagerInstance == this)
        ktFileSystemManagerInstance = nullptr;
}

namespace {

// CSIDL_FLAG_CREATE makes the shell create a missing folder, so even asking for the path can
// change the disk. An empty text stands for failure, and picturesFolder relies on that to fall
// back.
ktString::IString folderPath(int csidl) {
    char16_t path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) !=
        S_OK)
        return ktString::IString();
    return ktString::IString(path);
}

} // namespace

bool ktWinFileSystemManager::listFiles(const ktString::IString& folder,
                                       ktDListOf<ktOS::Filename>& files) {
    // Cleared before the first test, so a false answer leaves an empty list and not the caller's
    // old entries.
    files.clear();
    std::error_code ec;
    fs::path dir(folder.asUTF8());
    if (folder.isEmpty() || !fs::is_directory(dir, ec))
        return false;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return false;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // A separate error code keeps one entry of unknown type from ending the loop: that entry
        // is skipped and the listing goes on.
        std::error_code typeError;
        if (it->is_directory(typeError) || typeError)
            continue;
        names.push_back(it->path().string());
    }
    // Directory iteration has no defined order. The full paths share the folder's prefix, so
    // comparing them compares the names, byte by byte: "B.png" comes before "a.png".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        files.pushBack(ktOS::Filename(ktString::IString(name.c_str(), ktString::UTF8)));
    return true;
}

ktString::IString ktWinFileSystemManager::documentsFolder() {
    return folderPath(CSIDL_PERSONAL);
}

ktString::IString ktWinFileSystemManager::picturesFolder() {
    ktString::IString pictures = folderPath(CSIDL_MYPICTURES);
    return pictures.isEmpty() ? documentsFolder() : pictures;
}

ktString::IString ktWinFileSystemManager::temporaryFolder() {
    // The folder itself, not the folder of a fresh temporary file: making a
    // name here creates the file, which nobody would delete.
    return ktOS::tempDirectory().string();
}

bool ktWinFileSystemManager::isReadOnly(const ktString::IString& path) {
    std::error_code ec;
    fs::file_status status = fs::status(fs::path(path.asUTF8()), ec);
    if (ec || !fs::exists(status))
        return false;
    // Mode 0444 has none of the three write bits and counts as read-only; 0644 keeps the owner's
    // bit and does not.
    return (status.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                    fs::perms::others_write)) == fs::perms::none;
}
