/*
 * Mirrors the file associations of the registry's classes view into the desktop's mimeapps.list.
 * One pass over the classes collects the extensions with their MIME types and the ProgIDs that
 * name a desktop entry. From these comes the entry wanted for each type, where an empty one means
 * that our entries are to be taken out. The file is then split into lines, its
 * default-applications group is rebuilt around those wishes, and the whole text replaces the old
 * file if it differs. A lock held for the whole run keeps threads from interleaving the read and
 * the write.
 */
#include "Components/Platform/Shell/ShellNotify.h"

#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/Shell/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Extension {
    std::string name;     // ".png"
    std::string progId;   // default value, may be empty
    std::string mimeType; // may be empty
};

// The customary types of the image extensions the program hands out, for
// extension keys that do not say.
const char* customaryType(const std::string& extension) {
    static const std::map<std::string, const char*> types = {
        {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".jpe", "image/jpeg"},  {".gif", "image/gif"},  {".bmp", "image/bmp"},
        {".tif", "image/tiff"},  {".tiff", "image/tiff"}};
    // Only the lookup is in lower case, so a key such as ".PNG" finds its type too.
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    auto it = types.find(lower);
    return it == types.end() ? nullptr : it->second;
}

// A string value of an open key ("" for the default), when it is one.
bool readString(HKEY key, const char16_t* name, std::string* out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size < 2)
        return false;
    std::u16string text(size / 2, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    // The value may have become shorter between the two calls; the next line then cuts at the
    // first zero, which drops a stored terminator.
    text.resize(std::min<size_t>(text.size(), size / 2));
    text.resize(std::u16string_view(text.c_str()).size());
    *out = platToUtf8(text);
    return true;
}

// A desktop entry id is a file name: no separators, no spaces or controls,
// ending in ".desktop". Anything else in the store is not taken.
bool isDesktopEntryId(const std::string& id) {
    // 8 is the length of ".desktop", so that suffix with no name before it is refused as well.
    if (id.size() <= 8 || id.compare(id.size() - 8, 8, ".desktop") != 0)
        return false;
    // ";" and "=" have a meaning in the lines this entry is written to, so an id containing them
    // would be read back as something else.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return c > 0x20 && c != '/' && c != ';' && c != '=' && c != '[' && c != ']' && c != 0x7F;
    });
}

bool isMimeType(const std::string& type) {
    const size_t slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == type.size())
        return false;
    return std::all_of(type.begin(), type.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '/' || c == '.' || c == '+' || c == '-' || c == '_';
    });
}

// Keys that begin with "." go to `extensions`, in enumeration order; other keys go to `ours` if
// they name a valid desktop entry. An extension whose type stays unknown is left out, so it causes
// no edit of the file.
void readClasses(std::vector<Extension>* extensions, std::map<std::string, std::string>* ours) {
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = 256;
        const LSTATUS rc = RegEnumKeyExW(HKEY_CLASSES_ROOT, index, name, &length, nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            continue;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            continue;
        const std::string keyName = platToUtf8(name);
        if (keyName.size() > 1 && keyName[0] == '.') {
            Extension e;
            e.name = keyName;
            (void)readString(key, nullptr, &e.progId);
            // A missing or malformed type falls back to the customary one, so text that is no MIME
            // type cannot become a key in the file.
            if (!readString(key, u"Content Type", &e.mimeType) || !isMimeType(e.mimeType))
                e.mimeType = customaryType(keyName) ? customaryType(keyName) : "";
            if (!e.mimeType.empty())
                extensions->push_back(e);
        } else {
            std::string entry;
            if (readString(key, kPlatDesktopEntryValue, &entry) && isDesktopEntryId(entry))
                (*ours)[keyName] = entry;
        }
        RegCloseKey(key);
    }
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Empty items are dropped: "a.desktop;;b.desktop;" gives two items, and joinList puts a ";" after
// each again.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ';'))
        if (!trim(item).empty())
            items.push_back(trim(item));
    return items;
}

std::string joinList(const std::vector<std::string>& items) {
    std::string value;
    for (const std::string& item : items)
        value += item + ";";
    return value;
}

// What the type's line of [Default Applications] should hold: `wanted` (when
// set) first, none of `ours` elsewhere.
std::vector<std::string> edited(const std::vector<std::string>& items, const std::string& wanted,
                                const std::set<std::string>& ours) {
    std::vector<std::string> result;
    if (!wanted.empty())
        result.push_back(wanted);
    // With b.desktop wanted and ours, the list a.desktop, b.desktop becomes b.desktop, a.desktop.
    // With nothing wanted, b.desktop just goes.
    for (const std::string& item : items)
        if (!ours.count(item) && item != wanted)
            result.push_back(item);
    return result;
}

// Replaces the file in one step: the text goes to a temporary file in the same folder, is synced,
// and is renamed over the target. Readers see the old text or the new one, and a failure before
// the rename leaves the old file in place.
bool writeWhole(const std::string& path, const std::string& text) {
    // The name differs between processes but not between threads; the lock in
    // platMirrorAssociations keeps two threads from writing to the same one.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when the write
    // has already failed.
    if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string platMimeAppsPath() {
    const std::string config = platConfigHome();
    return config.empty() ? std::string() : config + "/mimeapps.list";
}

bool platMirrorAssociations() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string path = platMimeAppsPath();
    if (path.empty())
        return false;

    std::vector<Extension> extensions;
    std::map<std::string, std::string> ourProgIds;
    readClasses(&extensions, &ourProgIds);
    std::set<std::string> ourEntries;
    for (const auto& [progId, entry] : ourProgIds)
        ourEntries.insert(entry);
    if (ourEntries.empty())
        return true; // nothing of ours to show or to take back

    // Per MIME type: our desktop entry when one of its extensions names one
    // of our ProgIDs (extension order decides between two).
    std::map<std::string, std::string> wanted;
    for (const Extension& e : extensions) {
        // The lookup creates an empty entry for a type without a program of ours. That is needed:
        // the type must be in `wanted` for its line to be edited and our entries removed.
        std::string& entry = wanted[e.mimeType];
        auto ours = ourProgIds.find(e.progId);
        if (entry.empty() && ours != ourProgIds.end())
            entry = ours->second;
    }

    std::string original;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::stringstream text;
        text << in.rdbuf();
        original = text.str();
    } else if (errno != ENOENT) {
        return false;
    } else {
        ::mkdir(platConfigHome().c_str(), 0700); // a first file in a fresh home
    }

    std::vector<std::string> lines;
    {
        std::stringstream in(original);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    // The group's span of lines.
    size_t groupStart = lines.size(), groupEnd = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trim(lines[i]);
        if (t.empty() || t[0] != '[')
            continue;
        if (groupStart != lines.size()) {
            groupEnd = i;
            break;
        }
        if (t == "[Default Applications]")
            groupStart = i;
    }
    // For an empty file this yields one line, with groupStart 0 and groupEnd 1, so the code below
    // finds an empty group.
    if (groupStart == lines.size()) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.push_back("");
        lines.push_back("[Default Applications]");
        groupStart = lines.size() - 1;
        groupEnd = lines.size();
    }

    std::set<std::string> seen;
    std::vector<std::string> group;
    for (size_t i = groupStart + 1; i < groupEnd; ++i) {
        const std::string& line = lines[i];
        const size_t equals = line.find('=');
        const std::string type = equals == std::string::npos ? "" : trim(line.substr(0, equals));
        auto it = wanted.find(type);
        // Comments, blank lines and types that no extension key mentions are copied unchanged.
        if (type.empty() || it == wanted.end()) {
            group.push_back(line);
            continue;
        }
        // Marked even if the line is dropped below, so that the type is not added a second time.
        seen.insert(type);
        const std::vector<std::string> items =
            edited(splitList(line.substr(equals + 1)), it->second, ourEntries);
        if (!items.empty())
            group.push_back(type + "=" + joinList(items));
    }
    // Types of ours that had no line yet, after the group's last entry.
    size_t insertAt = group.size();
    // Steps back over trailing blank lines, so new entries join the others and the gap before the
    // next group stays.
    while (insertAt > 0 && trim(group[insertAt - 1]).empty())
        --insertAt;
    for (const auto& [type, entry] : wanted)
        if (!entry.empty() && !seen.count(type))
            group.insert(group.begin() + ptrdiff_t(insertAt++), type + "=" + entry + ";");

    std::string text;
    for (size_t i = 0; i <= groupStart; ++i)
        text += lines[i] + "\n";
    for (const std::string& line : group)
        text += line + "\n";
    for (size_t i = groupEnd; i < lines.size(); ++i)
        text += lines[i] + "\n";
    if (text == original)
        return true;
    return writeWhole(path, text);
}

void SHChangeNotify(LONG eventId, UINT, const void*, const void*) {
    // Tests the bit, so the event also counts when it is combined with others. The mirror's result
    // has no way back to the caller.
    if (eventId & SHCNE_ASSOCCHANGED)
        (void)platMirrorAssociations();
}
