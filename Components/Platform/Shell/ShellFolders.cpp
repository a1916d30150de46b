/*
 * Answers requests for one of the user's special folders with the UTF-16 path of an existing
 * directory. The folder id selects an XDG variable, an entry of user-dirs.dirs or the home folder.
 * The UTF-8 result then loses its trailing slashes, is checked on disk, is created if the caller
 * asked for that, and is converted into the caller's buffer. Nothing is kept between calls, so a
 * changed environment or file shows at the next one.
 */
#include "Components/Platform/Shell/ShellFolders.h"

#include "Components/Platform/Shell/UserFolders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// The value of XDG_<name>_DIR in user-dirs.dirs, or empty.
std::string userDirectory(const char* name) {
    std::string dirs = platConfigHome();
    if (dirs.empty())
        return {};
    std::ifstream in(dirs + "/user-dirs.dirs");
    std::string key = std::string("XDG_") + name + "_DIR=";
    std::string line, found;
    while (std::getline(in, line)) {
        // The key must be the first thing after the blanks, so a line commented out with "#" does
        // not match.
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With HOME as /home/u, "$HOME/Docs" in quotes has become $HOME/Docs here and turns into
        // /home/u/Docs.
        if (value.compare(0, 5, "$HOME") == 0)
            value = platHomeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            found = value; // the last assignment wins, as in the shell
    }
    return found;
}

// A malformed or cut-off sequence gives one U+FFFD and moves on a single byte, so decoding picks
// up again at the next valid lead byte.
std::u16string fromUTF8(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        // The lead byte's high bits give the number of bytes to follow: 0xC3 >> 5 is 6, so one; a
        // stray 0x80 matches nothing and gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size())) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cb = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = ok && (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok || c > 0x10FFFF) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into the surrogates 0xD83D and 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace

HRESULT SHGetFolderPathW(void*, int csidl, void*, DWORD, char16_t* path) {
    if (!path)
        return E_INVALIDARG;
    // Set before the id is looked at, so a later failure leaves the caller an empty string.
    path[0] = 0;
    bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
    std::string folder;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        folder = platXdgFolder("XDG_DATA_HOME");
        if (folder.empty() && !platHomeFolder().empty())
            folder = platHomeFolder() + "/.local/share";
        break;
    case CSIDL_PERSONAL:
        folder = userDirectory("DOCUMENTS");
        if (folder.empty())
            folder = platHomeFolder();
        break;
    case CSIDL_MYPICTURES:
        folder = userDirectory("PICTURES");
        break;
    case CSIDL_DESKTOPDIRECTORY:
        folder = userDirectory("DESKTOP");
        if (folder.empty())
            folder = platHomeFolder();
        break;
    default:
        return E_FAIL;
    }
    // Stops at one character so that the root "/" survives.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return E_FAIL;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (!create)
            return E_FAIL;
        std::filesystem::create_directories(folder, ec);
        // The directory's presence decides, not `ec`, so a folder that another process made
        // meanwhile counts as success.
        if (!std::filesystem::is_directory(folder, ec))
            return E_FAIL;
    }
    std::u16string wide = fromUTF8(folder);
    if (wide.size() + 1 > static_cast<size_t>(MAX_PATH))
        return E_FAIL;
    std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return S_OK;
}
