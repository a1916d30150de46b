/*
 * Brings path text into one normal form and splits it into drive, directory, name, base name and
 * extension. The constructors that take text and setPath normalise or join at once, so the later
 * steps can rely on single separators of one kind. Splitting waits until a getter first needs a
 * part; the result is cached in the object and thrown away when the path changes. The free
 * functions at the end wrap the same class for 8-bit callers and copy the answer into their
 * buffers.
 */
#include "Components/Base/OS/ktOSFilename.h"

#include <cstring>

using ktString::CString;
using ktString::IString;

namespace ktOS {

namespace {

constexpr char16_t kBackslash = u'\\';
constexpr char16_t kSlash = u'/';

// Looks at the second character alone; the first need not be a letter.
bool isDriveColon(const IString& text) {
    return text.length() >= 2 && text.charAt(1) == u':';
}

// Deletes the first of every two separators in a row, searching from index 1
// so that a doubled separator at the start (a UNC root) survives.
void collapseSeparators(IString& text, char16_t s) {
    // Starting at 1 skips the pair at index 0: "//host//a" becomes "//host/a". Each search starts
    // over from the same index, so longer runs shrink step by step and "a///b" ends as "a/b".
    const uint32_t from = text.length() >= 2 ? 1 : 0;
    const char16_t pair[3] = {s, s, 0};
    for (uint32_t at = text.find(pair, from); at != IString::npos; at = text.find(pair, from))
        text.erase(at, 1);
}

// Strips trailing separators, except from a drive root (C:\) and a bare UNC
// host (\\host\); a lone separator stays.
void stripTrailingSeparators(IString& text, char16_t s) {
    const uint32_t n = text.length();
    if (n == 3 && text.charAt(1) == u':' && text.charAt(2) == s)
        return;
    if (n >= 3 && text.charAt(0) == s && text.charAt(1) == s) {
        // When the last separator is also the first one after the leading pair, the text has a
        // host and no complete share before it, so it stays. In "\\host\" both searches give 6; in
        // "\\host\share\" they give 12 and 6, and the final separator is stripped.
        const uint32_t last = text.rfind(s);
        if (last != IString::npos && last == text.find(s, 2))
            return;
    }
    while (text.length() > 1 && text.charAt(text.length() - 1) == s)
        text.erase(text.length() - 1, 1);
}

// Resolves "S..S" textually, one occurrence at a time from the start.
void resolveParentReferences(IString& text, char16_t s) {
    // The pattern needs a separator on both sides, so a ".." at the very end, as in "a/..", is
    // left alone. The work is purely on the text: "a/../x" becomes "x" even when "a" is a symbolic
    // link. Every pass either shortens the text or returns, which ends the loop.
    const char16_t pattern[5] = {s, u'.', u'.', s, 0};
    for (;;) {
        const uint32_t at = text.find(pattern);
        if (at == IString::npos)
            return;
        IString head = text.substr(0, at);
        IString tail = text.substr(at + 4);
        const uint32_t lastSep = head.rfind(s);
        if (lastSep != IString::npos) {
            // Drops the last component of the head and keeps its separator: in "/a/b/../c" the
            // match is at 4, the head is "/a/b" with its last separator at 2, and "/a/" plus "c"
            // gives "/a/c".
            text = head.substr(0, lastSep + 1) + tail;
        } else if (head == IString(u"..")) {
            // A leading ".." has nothing before it to cancel. The search begins at the start each
            // time and would find this same place again, so the whole pass ends here.
            return;
        } else if (head == IString(u".")) {
            // The parent of "." is "..", so "./../x" becomes "../x"; dropping the head as in the
            // last case would lose one level.
            text = IString(u"..");
            text.append(s);
            text.append(tail);
        } else if (head.isEmpty()) {
            // The parent of the root is the root: "/../x" names "/x", not the
            // relative "x" that dropping the head would give.
            text = IString(s);
            text.append(tail);
        } else {
            text = tail;
        }
    }
}

IString normalise(const IString& input, char16_t s) {
    IString text(input);
    const char16_t other = s == kBackslash ? kSlash : kBackslash;
    // Foreign separators are converted first so that the steps below see only one kind: with '/',
    // "a\b//c/" turns into "a/b//c/", then "a/b/c/", then "a/b/c". A backslash therefore cannot
    // survive as part of a name when the separator is '/'.
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.charAt(i) == other)
            text.at(i) = s;
    collapseSeparators(text, s);
    stripTrailingSeparators(text, s);
    resolveParentReferences(text, s);
    return text;
}

IString join(const IString& dir, const IString& name, char16_t s) {
    if (dir.isEmpty() && name.isEmpty())
        return IString();
    IString text;
    if (name.isEmpty()) {
        text = dir;
    } else if (dir.isEmpty() || (s == kBackslash && dir.length() == 2 && isDriveColon(dir))) {
        text = dir + name; // C: and x give C:x
    } else {
        // A directory that ends in a separator (a root) takes no second one,
        // which would make "/" and "x" the doubled start of a network path.
        text = dir;
        // The name is not tested for being absolute: "/a" and "/b" give "/a//b" here, which the
        // collapse below turns into "/a/b". A ".." in the name does climb out: "a" and "../b" give
        // "b".
        if (dir.charAt(dir.length() - 1) != s)
            text.append(s);
        text.append(name);
    }
    // The other separator is left as it is: a join only tidies its own seams.
    collapseSeparators(text, s);
    stripTrailingSeparators(text, s);
    resolveParentReferences(text, s);
    return text;
}

void splitPath(const IString& path, char16_t s, FilenameParts& parts) {
    // Only the address is kept, so the path must outlive the parts. The fields not set below keep
    // the values they came with, so the caller passes a fresh object.
    parts.path = &path;
    parts.separator = s;
    if (path.isEmpty())
        return;

    IString rest;
    bool uncWithRest = false;
    const uint32_t n = path.length();
    // Drives and network shares are recognised only with the backslash as separator; otherwise the
    // drive stays empty and "C:/x" has the directory "C:".
    if (s != kBackslash || n < 2) {
        rest = path;
    } else if (path.charAt(1) == u':') {
        parts.drive = path.substr(0, 2);
        rest = path.substr(2);
    } else if (path.charAt(0) == kBackslash && path.charAt(1) == kBackslash) {
        const uint32_t hostEnd = path.find(kBackslash, 2);
        uint32_t shareEnd = IString::npos;
        if (hostEnd != IString::npos && hostEnd != n - 1)
            shareEnd = path.find(kBackslash, hostEnd + 1);
        if (hostEnd != IString::npos && shareEnd != IString::npos) {
            // The drive of a network path is host and share together. For "\\host\share\dir\f.txt"
            // the separators are at 6 and 12, so the drive is "\\host\share" and the rest
            // "dir\f.txt", without the separator between them.
            parts.drive = path.substr(0, shareEnd);
            if (shareEnd != n - 1) {
                rest = path.substr(shareEnd + 1);
                uncWithRest = true;
            }
        } else {
            // A host alone, or a host and share with nothing after them, is all drive and has no
            // name.
            parts.drive = path;
        }
    } else {
        rest = path;
    }

    IString directory;
    if (rest.length() == 1 && rest.charAt(0) == s) {
        directory = IString(s);
    } else {
        const uint32_t last = rest.rfind(s);
        if (last == 0) {
            // A separator at index 0 is the root itself and must stay in the directory: "/x" gives
            // "/" and "x", while the general case below would give an empty directory.
            directory = IString(s);
            parts.name = rest.substr(1);
        } else if (last == IString::npos) {
            parts.name = rest;
        } else {
            directory = rest.substr(0, last);
            parts.name = rest.substr(last + 1);
        }
    }

    if (uncWithRest && !directory.isEmpty()) {
        // Puts back the separator that was cut off between share and rest, giving
        // "\\host\share\dir". With a drive letter the rest still begins with its own separator, so
        // plain joining is enough there.
        parts.directory = parts.drive;
        parts.directory.append(kBackslash);
        parts.directory.append(directory);
    } else {
        parts.directory = parts.drive + directory;
    }

    const IString& name = parts.name;
    if (name.isEmpty() || name == IString(u"."))
        return;
    // The last dot decides: "a.tar.gz" gives "a.tar" and "gz". A leading dot makes everything
    // after it the extension, so ".profile" has no base name, and "a." gives "a" with an empty
    // extension.
    const uint32_t dot = name.rfind(u'.');
    if (dot == IString::npos) {
        parts.baseName = name;
    } else if (dot == 0) {
        parts.extension = name.substr(1);
    } else if (dot == name.length() - 1) {
        parts.baseName = name.substr(0, dot);
    } else {
        parts.baseName = name.substr(0, dot);
        parts.extension = name.substr(dot + 1);
    }
}

// Copies an 8-bit text with its terminator into a caller's buffer; a text
// that does not fit leaves an empty buffer (when there is room for the
// terminator) and answers false.
bool copyOut(const char* text, char* buffer, std::size_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return false;
    const std::size_t n = std::strlen(text);
    // The terminator needs room too: "abc" fits in 4 bytes but not in 3.
    if (n + 1 > bufferSize) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text, n + 1);
    return true;
}

using PartGetter = const IString& (Filename::*)() const;

bool partOf(const char* path, PartGetter getter, char* buffer, std::size_t bufferSize) {
    Filename name(path, pathSeparator());
    // The part belongs to the local name, so it has to be copied out before the function returns.
    return copyOut((name.*getter)().asChar(kSystemEncoding), buffer, bufferSize);
}

} // namespace

char16_t pathSeparator() {
    return kSlash;
}

char16_t pathListSeparator() {
    return u':';
}

int maxPathLength() {
    return 4096;
}

Filename::Filename() : separator_(pathSeparator()) {}

// The cache is not taken over: it belongs to the other object, whose destructor deletes it.
Filename::Filename(const Filename& other) : separator_(pathSeparator()), path_(other.path_) {}

Filename::Filename(const IString& path)
    : separator_(pathSeparator()), path_(normalise(path, separator_)) {}

Filename::Filename(const IString& path, char16_t separator)
    : separator_(separator), path_(normalise(path, separator)) {}

Filename::Filename(const CString& path, char16_t separator)
    : Filename(IString(path, kSystemEncoding), separator) {}

Filename::Filename(const char* path, char16_t separator)
    : Filename(IString(path, kSystemEncoding), separator) {}

Filename::Filename(const Filename& directory, const Filename& name)
    : separator_(pathSeparator()), path_(join(directory.path_, name.path_, separator_)) {}

Filename::Filename(const IString& directory, const IString& name)
    : separator_(pathSeparator()), path_(join(directory, name, separator_)) {}

Filename::Filename(const IString& directory, const IString& name, char16_t separator)
    : separator_(separator), path_(join(directory, name, separator)) {}

Filename::~Filename() {
    delete partsCache_;
}

Filename& Filename::operator=(const Filename& other) {
    if (this != &other) {
        // References obtained earlier from drive(), directory() and the other getters end here,
        // because they point into the cache being deleted.
        dropParts();
        separator_ = other.separator_;
        path_ = other.path_;
    }
    return *this;
}

Filename& Filename::setPath(const IString& path) {
    dropParts();
    path_ = normalise(path, separator_);
    return *this;
}

void Filename::dropParts() {
    delete partsCache_;
    // The null tells partsCache() to split again and keeps the destructor from deleting the same
    // object twice. This has to run whenever path_ or separator_ changes, or the getters would
    // answer for the old path.
    partsCache_ = nullptr;
}

const FilenameParts& Filename::partsCache() const {
    // The getters are const but fill the cache on first use without a lock, so threads that share
    // one object must take turns even when they only read.
    if (!partsCache_) {
        partsCache_ = new FilenameParts;
        splitPath(path_, separator_, *partsCache_);
    }
    return *partsCache_;
}

const IString& Filename::drive() const {
    return partsCache().drive;
}

const IString& Filename::directory() const {
    return partsCache().directory;
}

const IString& Filename::fileName() const {
    return partsCache().name;
}

const IString& Filename::baseName() const {
    return partsCache().baseName;
}

const IString& Filename::extension() const {
    return partsCache().extension;
}

void Filename::parts(ktIStringArray& out) const {
    const FilenameParts& p = partsCache();
    // Callers rely on the positions, so empty parts are pushed as well: "/a/b.txt" gives "", "/a",
    // "b.txt", "b" and "txt". The swap replaces whatever out held before.
    ktIStringArray result;
    result.pushBack(p.drive);
    result.pushBack(p.directory);
    result.pushBack(p.name);
    result.pushBack(p.baseName);
    result.pushBack(p.extension);
    out.swap(result);
}

bool Filename::isAbsolute() const {
    const uint32_t n = path_.length();
    if (separator_ != kBackslash)
        return n >= 1 && path_.charAt(0) == separator_;
    if (n > 1 && path_.charAt(0) == kBackslash && path_.charAt(1) == kBackslash)
        return true;
    // "C:\x" is absolute, but "C:x" depends on the drive's current directory and "\x" on the
    // current drive, so neither counts.
    return n > 2 && path_.charAt(1) == u':' && path_.charAt(2) == kBackslash;
}

IString joinPath(const IString& directory, const IString& name) {
    return Filename(directory, name).string();
}

IString joinPath3(const IString& a, const IString& b, const IString& c) {
    return joinPath(joinPath(a, b), c);
}

IString joinPath4(const IString& a, const IString& b, const IString& c, const IString& d) {
    // Each pair is joined and resolved first, and a ".." at the front of c still reaches back into
    // b: "a", "b", "../c", "d" give "a/b/../c/d" and then "a/c/d".
    return joinPath(joinPath(a, b), joinPath(c, d));
}

char16_t* tempDirectoryW() {
    const Filename folder = tempDirectory();
    // Null means that there is no usable folder; otherwise the caller frees the text with free().
    return folder.isEmpty() ? nullptr : folder.string().copyToMalloc();
}

char* tempDirectoryA() {
    const Filename folder = tempDirectory();
    return folder.isEmpty() ? nullptr : folder.string().copyToMallocChar(kSystemEncoding);
}

bool isReservedDeviceName(const Filename& name) {
    // The extension does not count and neither does case, so "nul.txt" is reserved. Only the last
    // extension is removed, so "nul.tar.gz" is tested as "NUL.TAR" and passes.
    IString base(name.baseName());
    base.toUpper();
    if (base == IString(u"CON") || base == IString(u"PRN") || base == IString(u"AUX") ||
        base == IString(u"NUL"))
        return true;
    // The numbered devices are exactly three letters and one digit from 1 to 9: "COM1" is
    // reserved, "COM0" and "COM10" are not.
    if (base.length() != 4)
        return false;
    const IString stem = base.substr(0, 3);
    const char16_t digit = base.charAt(3);
    return (stem == IString(u"COM") || stem == IString(u"LPT")) && digit >= u'1' && digit <= u'9';
}

bool isBareFileName(const IString& name) {
    // Both separators are refused whichever one is in use, because normalise would turn the other
    // into a real one and split the name.
    return !name.isEmpty() && name.find(u'/') == IString::npos &&
           name.find(u'\\') == IString::npos && name != IString(u".") && name != IString(u"..");
}

bool pathDrive(const char* path, char* buffer, std::size_t bufferSize) {
    // With '/' as the separator the drive is always empty, so this yields an empty text, and true
    // whenever the buffer has room for the terminator.
    return partOf(path, &Filename::drive, buffer, bufferSize);
}

bool pathDirectory(const char* path, char* buffer, std::size_t bufferSize) {
    return partOf(path, &Filename::directory, buffer, bufferSize);
}

bool pathFileName(const char* path, char* buffer, std::size_t bufferSize) {
    return partOf(path, &Filename::fileName, buffer, bufferSize);
}

bool pathBaseName(const char* path, char* buffer, std::size_t bufferSize) {
    return partOf(path, &Filename::baseName, buffer, bufferSize);
}

bool pathExtension(const char* path, char* buffer, std::size_t bufferSize) {
    return partOf(path, &Filename::extension, buffer, bufferSize);
}

bool joinPath(const char* directory, const char* name, char* buffer, std::size_t bufferSize) {
    const IString joined =
        joinPath(IString(directory, kSystemEncoding), IString(name, kSystemEncoding));
    // False when the joined text does not fit: "/usr" and "lib" give "/usr/lib", which needs 9
    // bytes with the terminator.
    return copyOut(joined.asChar(kSystemEncoding), buffer, bufferSize);
}

bool makeDirectory(const char* path) {
    // Creates only the last component, so it is false when the parent is missing and also when the
    // directory already exists.
    return Filename(path, pathSeparator()).makeDirectory();
}

} // namespace ktOS
