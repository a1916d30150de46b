/*
 * Derives the user's folders from environment variables and prepares a private temporary folder.
 * An empty string means that no usable folder was found, so callers test for that before they
 * append to it.
 */
#include "Components/Platform/Shell/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string platHomeFolder() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : std::string();
}

std::string platXdgFolder(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v == '/' ? std::string(v) : std::string();
}

std::string platConfigHome() {
    std::string dir = platXdgFolder("XDG_CONFIG_HOME");
    if (dir.empty() && !platHomeFolder().empty())
        dir = platHomeFolder() + "/.config";
    return dir;
}

bool platMakePrivateFolder(const std::string& path) {
    // An existing name is no failure yet; the checks below decide whether it is acceptable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // A folder someone else made under that name, or a link planted there,
    // is refused.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Mode 0755 leaves 055 under the mask, so chmod reduces it to 0700.
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

std::string platUserTempFolder() {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    // The user id keeps users who share /tmp apart.
    const std::string own = base + "/quillmere-" + std::to_string(::geteuid());
    return platMakePrivateFolder(own) ? own : std::string();
}
