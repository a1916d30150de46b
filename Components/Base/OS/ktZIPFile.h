#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// One ZIP archive on disk, written or unpacked as a whole: a new archive is
/// created, files are added one by one (each stored, deflated, under its bare
/// file name) and the archive is closed; or every entry of an existing
/// archive is extracted into a folder.
///
/// Extraction treats the archive as outside input. An entry is refused, and
/// the extraction fails, when its name is empty or absolute, is not UTF-8,
/// has an empty, "." or ".." component, names a symbolic link, or would have
/// to pass through anything but a folder that the extraction made itself;
/// every file and folder is created new in the target folder (never opened
/// if it exists, never through a link), so nothing is written outside it.
/// Entries
/// that fail their checksum, are encrypted or cannot be decompressed fail
/// the extraction too. A failed extraction leaves what it had written so far
/// in the folder; callers extract into a fresh folder that they remove.
///
/// The archive is written in place at its path: callers that must not lose
/// an earlier file there write to a temporary name and rename it.
///
/// Ownership: the caller deletes the object; deleting it closes an archive
/// still being written (the result is then lost).
/// Threads: one thread at a time per object.
class ktZIPFile {
public:
    /// A new archive object for the path; null when out of memory. Nothing
    /// is opened yet.
    static ktZIPFile* open(const ktString::IString& path);
    ~ktZIPFile();
    ktZIPFile(const ktZIPFile&) = delete;
    ktZIPFile& operator=(const ktZIPFile&) = delete;

    const ktString::IString& path() const { return path_; }

    /// Begins a new, empty archive at the path, replacing a file there.
    /// False when an archive is already being written or the file cannot be
    /// created.
    bool create();
    /// Adds the regular file at `file` under its bare name. False when no
    /// archive is being written, the file cannot be read, it is not a
    /// regular file, or an entry of that name was added already.
    bool addFile(const ktString::IString& file);
    /// Finishes the archive being written. True when every write and the
    /// close succeeded; false when nothing was being written.
    bool close();
    /// What an extraction may unpack: entries, bytes of one entry, bytes of
    /// all entries together (as the archive's directory declares them).
    struct Limits {
        uint64_t maxEntries = UINT64_MAX;
        uint64_t maxEntryBytes = UINT64_MAX;
        uint64_t maxTotalBytes = UINT64_MAX;
    };
    /// Extracts every entry of the archive at the path into the existing
    /// folder (see the class comment for what is refused). The sizes the
    /// archive declares are held to `limits` before anything is written (an
    /// archive past them writes nothing), and no entry writes more than it
    /// declares. True when the archive was read to its end and every entry
    /// was written.
    bool extractAll(const ktString::IString& folder, const Limits& limits);
    bool extractAll(const ktString::IString& folder) { return extractAll(folder, Limits()); }
    /// False when the directory of the archive at the path declares more
    /// than `limits` (an archive that does not open passes: its extraction
    /// fails); nothing is written.
    bool fitsLimits(const Limits& limits) const;

private:
    explicit ktZIPFile(const ktString::IString& path);

    struct Writer;
    ktString::IString path_;
    Writer* writer_ = nullptr;
};
