#include "Components/Base/OS/ktZIPFile.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSPosixPrivate.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <new>

#include <unzip.h>
#include <zip.h>

using ktString::IString;

namespace {

// Host system number of the "version made by" field whose high 16 bits of
// the external attributes carry a Unix file mode.
constexpr unsigned kUnixHost = 3;
// The general-purpose flags: bit 0 encrypted, bit 11 names in UTF-8.
constexpr unsigned long kFlagEncrypted = 1u;
constexpr unsigned long kFlagUTF8Names = 1u << 11;
constexpr size_t kCopyBufferSize = 64 * 1024;

/// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    /// Closes now and reports whether the close succeeded.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

/// Splits an entry name at its slashes. False when the name is not one
/// that may be extracted: empty, absolute, or with an empty, "." or ".."
/// component (a single trailing slash marks a folder entry and is allowed).
bool splitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder) {
    parts.clear();
    isFolder = false;
    if (name.empty() || name.front() == '/')
        return false;
    std::string rest = name;
    if (rest.back() == '/') {
        isFolder = true;
        rest.pop_back();
    }
    size_t start = 0;
    while (true) {
        const size_t slash = rest.find('/', start);
        std::string part = rest.substr(start, slash == std::string::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        parts.push_back(std::move(part));
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

/// True when the bytes are UTF-8 that reads back to the same bytes: the
/// program handles file names as UTF-16, and a name it cannot represent
/// could not even be removed again.
bool isExactUTF8(const std::string& name) {
    bool ok = false;
    const IString decoded(name.c_str(), ktString::UTF8, &ok);
    return ok && name == decoded.asUTF8();
}

/// Opens the folder `name` inside `parent`, making it when it does not
/// exist. Only a real folder is accepted: a link or a file of that name
/// fails. Answers the new descriptor or -1.
int openOrMakeFolder(int parent, const std::string& name) {
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// Writes the current entry of the archive into a new file `name` inside
/// the folder `parent`.
bool extractCurrentEntry(unzFile archive, int parent, const std::string& name, uint64_t declared) {
    Descriptor out(
        ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    std::vector<char> buffer(kCopyBufferSize);
    bool ok = true;
    while (true) {
        const int read =
            unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        // Never more than the directory declared, which the limits held.
        if (static_cast<uint64_t>(read) > declared) {
            ok = false;
            break;
        }
        declared -= static_cast<uint64_t>(read);
        if (!ktOS::posix::writeAll(out.get(), buffer.data(), static_cast<size_t>(read))) {
            ok = false;
            break;
        }
    }
    // The checksum is compared when the entry is closed after its last byte.
    const bool checked = unzCloseCurrentFile(archive) == UNZ_OK;
    return out.close() && ok && checked;
}

/// Walks the archive's directory, before anything is unpacked: the entry
/// count, each entry's declared size and their sum held to the limits.
/// False when the directory cannot be read to its end; `exceeded` tells
/// whether a limit was passed on the way.
bool walkWithinLimits(unzFile archive, const ktZIPFile::Limits& limits, bool& exceeded) {
    exceeded = false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK)
        return false;
    if (global.number_entry > limits.maxEntries) {
        exceeded = true;
        return false;
    }
    uint64_t total = 0, entries = 0;
    int step = unzGoToFirstFile(archive);
    while (step == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (++entries > limits.maxEntries || info.uncompressed_size > limits.maxEntryBytes ||
            info.uncompressed_size > limits.maxTotalBytes - total) {
            exceeded = true;
            return false;
        }
        total += info.uncompressed_size;
        step = unzGoToNextFile(archive);
    }
    return step == UNZ_END_OF_LIST_OF_FILE;
}

/// Checks and extracts the current entry below the folder `root`.
bool extractEntry(unzFile archive, int root) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), info.size_filename + 1, nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return false;
    if (name.find('\0') != std::string::npos || !isExactUTF8(name) ||
        (info.flag & kFlagEncrypted) != 0)
        return false;
    // An archive made on Unix may ask for a symbolic link; none is made.
    if ((info.version >> 8) == kUnixHost && S_ISLNK(static_cast<mode_t>(info.external_fa >> 16)))
        return false;

    std::vector<std::string> parts;
    bool isFolder = false;
    if (!splitEntryName(name, parts, isFolder))
        return false;

    Descriptor folder(::dup(root));
    if (folder.get() < 0)
        return false;
    const size_t folders = isFolder ? parts.size() : parts.size() - 1;
    for (size_t i = 0; i < folders; ++i) {
        folder.reset(openOrMakeFolder(folder.get(), parts[i]));
        if (folder.get() < 0)
            return false;
    }
    return isFolder ||
           extractCurrentEntry(archive, folder.get(), parts.back(), info.uncompressed_size);
}

/// The modification time of the file in the archive's date form.
zip_fileinfo entryInfo(const struct stat& status) {
    zip_fileinfo info{};
    struct tm local {};
    const time_t when = status.st_mtime;
    if (localtime_r(&when, &local)) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // A regular file readable and writable by its owner.
    info.external_fa = static_cast<uLong>(S_IFREG | 0600) << 16;
    return info;
}

} // namespace

struct ktZIPFile::Writer {
    zipFile archive = nullptr;
    std::unordered_set<std::string> names;
    bool failed = false;
};

ktZIPFile::ktZIPFile(const IString& path) : path_(path) {}

ktZIPFile::~ktZIPFile() {
    (void)close();
}

ktZIPFile* ktZIPFile::open(const IString& path) {
    return new (std::nothrow) ktZIPFile(path);
}

bool ktZIPFile::create() {
    if (writer_)
        return false;
    zipFile archive = zipOpen64(ktOS::posix::native(path_), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    writer_ = new Writer;
    writer_->archive = archive;
    return true;
}

bool ktZIPFile::addFile(const IString& file) {
    if (!writer_)
        return false;
    std::string name = ktOS::Filename(file).fileName().asUTF8();
    if (name.empty() || writer_->names.count(name) != 0)
        return false;

    Descriptor in(::open(ktOS::posix::native(file), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;

    const zip_fileinfo info = entryInfo(status);
    const int zip64 = status.st_size >= 0xffffffffLL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(writer_->archive, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                (kUnixHost << 8) | 20, kFlagUTF8Names, zip64) != ZIP_OK) {
        writer_->failed = true;
        return false;
    }
    std::vector<char> buffer(kCopyBufferSize);
    bool ok = true;
    while (true) {
        const ssize_t read = ::read(in.get(), buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        if (zipWriteInFileInZip(writer_->archive, buffer.data(), static_cast<unsigned>(read)) !=
            ZIP_OK) {
            ok = false;
            break;
        }
    }
    ok = zipCloseFileInZip(writer_->archive) == ZIP_OK && ok;
    if (!ok) {
        writer_->failed = true;
        return false;
    }
    writer_->names.insert(std::move(name));
    return true;
}

bool ktZIPFile::close() {
    if (!writer_)
        return false;
    const bool ok = zipClose(writer_->archive, nullptr) == ZIP_OK && !writer_->failed;
    delete writer_;
    writer_ = nullptr;
    return ok;
}

bool ktZIPFile::fitsLimits(const Limits& limits) const {
    unzFile archive = unzOpen64(ktOS::posix::native(path_));
    if (!archive)
        return true; // nothing declared; the extraction reports the damage
    bool exceeded = false;
    (void)walkWithinLimits(archive, limits, exceeded);
    unzClose(archive);
    return !exceeded;
}

bool ktZIPFile::extractAll(const IString& folder, const Limits& limits) {
    Descriptor root(
        ::open(ktOS::posix::native(folder), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        return false;
    unzFile archive = unzOpen64(ktOS::posix::native(path_));
    if (!archive)
        return false;
    bool exceeded = false;
    if (!walkWithinLimits(archive, limits, exceeded)) {
        unzClose(archive);
        return false;
    }
    int step = unzGoToFirstFile(archive);
    while (step == UNZ_OK) {
        if (!extractEntry(archive, root.get()))
            break;
        step = unzGoToNextFile(archive);
    }
    unzClose(archive);
    return step == UNZ_END_OF_LIST_OF_FILE;
}
