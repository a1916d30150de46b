#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

#include <cstddef>

namespace ktOS {

/// The encoding of the system's 8-bit texts that name files: paths, file
/// names, the search path and the program's arguments. On Linux that is
/// UTF-8. (8-bit text known to be Latin-1 data keeps `ktString::Locale`.)
inline constexpr ktString::Encoding kSystemEncoding = ktString::UTF8;

/// Separator of native paths ('/').
char16_t pathSeparator();
/// Separator of path lists such as the variable "PATH" (':').
char16_t pathListSeparator();
/// Longest native path in characters.
int maxPathLength();

/// The split of a path into its parts; built on demand by `Filename`.
struct FilenameParts {
    /// The path text the parts were built from.
    const ktString::IString* path = nullptr;
    /// C: for a drive-letter path, \\srv\pub for a UNC path (both only with
    /// the backslash as separator); empty otherwise.
    ktString::IString drive;
    /// The text before the last separator with the drive in front; for an
    /// entry directly below a root it is the drive and one separator.
    ktString::IString directory;
    /// The last component, extension included.
    ktString::IString name;
    /// `name` without its last dot and what follows.
    ktString::IString baseName;
    /// The text after the last dot of `name`, without the dot.
    ktString::IString extension;
    char16_t separator = u'/';
};

/// The system's path object: a normalised path text plus a lazily built
/// split of it into drive, directory, name, base name and extension.
///
/// The algebra works with the object's separator S (the native '/' unless a
/// constructor that takes a separator is used); the other one of slash and
/// backslash is converted to S. With the backslash as separator, drive
/// letters (C:) and UNC roots (\\srv\pub) are recognised as on Windows; with
/// the slash there is no drive and a path is absolute when it begins with
/// '/'. Normalisation converts separators, collapses doubled ones (except at
/// the very start), strips trailing ones (keeping a root) and resolves
/// "S..S" textually: a\b\..\c gives a\c, while ..\x and a\.. stay.
///
/// Only `makeDirectory`, `setCurrentDirectory` and `setToCurrentDirectory`
/// touch the file system.
///
/// Threads: a value; several threads may read one only after its parts have
/// been built (the first part query writes the cache).
class Filename {
public:
    Filename();
    /// Copies the path text without normalising it again; the copy's
    /// separator is the native one, whatever the source's.
    Filename(const Filename& other);
    /// Normalises the text with the native separator.
    Filename(const ktString::IString& path);
    /// Normalises the text with an explicit separator; 8-bit texts are
    /// decoded in the system encoding (`kSystemEncoding`).
    Filename(const ktString::IString& path, char16_t separator);
    Filename(const ktString::CString& path, char16_t separator);
    Filename(const char* path, char16_t separator);
    /// The join of a directory and a name with the native separator.
    Filename(const Filename& directory, const Filename& name);
    Filename(const ktString::IString& directory, const ktString::IString& name);
    /// The join with an explicit separator (the backslash gives the drive
    /// rules of Windows paths).
    Filename(const ktString::IString& directory, const ktString::IString& name, char16_t separator);
    virtual ~Filename();

    /// Copies the separator and the path text (no normalisation).
    Filename& operator=(const Filename& other);
    /// Normalises the text into the path with the object's separator.
    Filename& setPath(const ktString::IString& path);

    const ktString::IString& string() const { return path_; }
    char16_t separator() const { return separator_; }
    bool isEmpty() const { return path_.isEmpty(); }

    /// Parts, valid until the path changes.
    const ktString::IString& drive() const;
    const ktString::IString& directory() const;
    const ktString::IString& fileName() const;
    const ktString::IString& baseName() const;
    const ktString::IString& extension() const;
    /// The five parts in the order drive, directory, name, base name,
    /// extension; the array is replaced.
    void parts(ktIStringArray& out) const;

    /// With the backslash: begins with two backslashes (longer than one
    /// character), or has a colon at index 1 and a backslash at index 2
    /// (longer than two characters). With the slash: begins with '/'.
    bool isAbsolute() const;

    /// Creates the one directory named by the path; parents are not created.
    bool makeDirectory() const;
    /// Makes the path the process's current directory.
    bool setCurrentDirectory() const;
    /// Replaces the object by the process's current directory.
    void setToCurrentDirectory();

private:
    const FilenameParts& partsCache() const;
    void dropParts();

    char16_t separator_;
    ktString::IString path_;
    mutable FilenameParts* partsCache_ = nullptr;
};

/// The path text of the join of a directory and a name.
ktString::IString joinPath(const ktString::IString& directory, const ktString::IString& name);
/// The join of the join of a and b with c.
ktString::IString joinPath3(const ktString::IString& a, const ktString::IString& b,
                            const ktString::IString& c);
/// The join of the join of a and b with the join of c and d.
ktString::IString joinPath4(const ktString::IString& a, const ktString::IString& b,
                            const ktString::IString& c, const ktString::IString& d);

/// The private temporary folder of this user: a folder of mode 0700 owned by
/// the user in $TMPDIR (or /tmp), created on first use. An empty path when it
/// cannot be made or is not safe (not a directory, a symbolic link, or owned
/// by someone else).
Filename tempDirectory();
/// Its text as a malloc'ed copy (UTF-16, or the system encoding), or null when empty; the
/// caller frees it with free().
char16_t* tempDirectoryW();
char* tempDirectoryA();

/// True when the upper-cased base name is CON, PRN, AUX or NUL, or COM1 to
/// COM9 or LPT1 to LPT9; the extension does not matter (nul.txt is
/// reserved). Offered to callers; nothing rejects such names on its own.
bool isReservedDeviceName(const Filename& name);
/// True for a name that can be joined to a folder without leaving it: not
/// empty, no '/' or '\\', not "." or "..". Names read from files pass
/// through it before they reach a folder.
bool isBareFileName(const ktString::IString& name);

/// Parts of an 8-bit path (system encoding in and out), copied with the
/// terminator into a buffer of bufferSize bytes. False, with an empty
/// buffer when there is room for the terminator, when the part does not fit.
bool pathDrive(const char* path, char* buffer, std::size_t bufferSize);
bool pathDirectory(const char* path, char* buffer, std::size_t bufferSize);
bool pathFileName(const char* path, char* buffer, std::size_t bufferSize);
bool pathBaseName(const char* path, char* buffer, std::size_t bufferSize);
bool pathExtension(const char* path, char* buffer, std::size_t bufferSize);
/// The join of two 8-bit texts into the buffer, as `pathDrive`.
bool joinPath(const char* directory, const char* name, char* buffer, std::size_t bufferSize);
/// As `Filename::makeDirectory`.
bool makeDirectory(const char* path);

} // namespace ktOS
