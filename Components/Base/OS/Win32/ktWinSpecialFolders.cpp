/*
 * Builds the path of a special folder plus an optional relative folder, and tests whether a path
 * is such a folder. The shell supplies the base path; getSpecialFolderPath then joins the levels,
 * checks the length and creates what is missing.
 */
#include "Components/Base/OS/Win32/ktWinSpecialFolders.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Shell/ShellFolders.h"

#include <filesystem>
#include <system_error>

// The shell writes the base path straight into `out`, so the buffer must have room for MAX_PATH
// units. It is overwritten with the joined path only once that is known to fit.
bool getSpecialFolderPath(int csidl, const char16_t* relative, char16_t* out, bool create) {
    if (!out)
        return false;
    if (SHGetFolderPathW(nullptr, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                         SHGFP_TYPE_CURRENT, out) != S_OK)
        return false;

    // The relative folder comes with backslashes from code written for
    // Windows; each level is joined with the native separator.
    ktString::IString joined(out);
    ktString::IString part;
    for (const char16_t* p = relative ? relative : u"";; ++p) {
        // The terminator counts as a separator, so the last level is appended before the loop
        // ends. Empty levels are dropped: "A\\B/" adds "/A" and "/B" and no trailing slash.
        if (*p == u'\\' || *p == u'/' || *p == 0) {
            if (!part.isEmpty()) {
                if (joined.isEmpty() || joined.charAt(joined.length() - 1) != u'/')
                    joined.append(u'/');
                joined.append(part);
                part = ktString::IString();
            }
            if (*p == 0)
                break;
        } else {
            part.append(*p);
        }
    }
    // The terminator needs a unit too: with a MAX_PATH of 260, 259 units fit and 260 do not.
    if (joined.length() + 1 > static_cast<uint32_t>(MAX_PATH))
        return false;
    std::copy(joined.asWChar(), joined.asWChar() + joined.length() + 1, out);

    if (!create)
        return true;
    std::filesystem::path folder(joined.asUTF8());
    std::error_code ec;
    if (std::filesystem::exists(folder, ec))
        return true;
    std::filesystem::create_directories(folder, ec);
    // create_directories also answers false when it had nothing to create, so the result is judged
    // by the error code and by looking at the folder.
    return !ec && std::filesystem::is_directory(folder, ec);
}

bool isSpecialFolder(const char16_t* path, int csidl) {
    if (!path)
        return false;
    char16_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return false;
    // The texts are compared as they stand: a trailing slash or another spelling of the same
    // folder makes them differ.
    return ktString::IString(path).compareNoCase(ktString::IString(folder)) == 0;
}

bool isDesktopFolder(const char16_t* path) {
    return isSpecialFolder(path, CSIDL_DESKTOPDIRECTORY) ||
           isSpecialFolder(path, CSIDL_COMMON_DESKTOPDIRECTORY);
}
