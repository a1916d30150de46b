/*
 * Walks a directory tree with a first-in, first-out queue whose front is the current entry. The
 * constructor queues the root; next() appends the front's children and then drops the front, which
 * makes the walk breadth-first: for a holding b and c, and b holding d, the order is a, b, c, d.
 * Status is read when a path is queued, so isFile and isDirectory answer from that moment, not
 * from the disk.
 */
#include "Components/Base/OS/ktOSDirectoryIterator.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileTransport.h"
#include "Components/Base/OS/ktOSFileUtilities.h"

using ktString::IString;

namespace ktOS {

namespace {

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// The "." and ".." entries of a listing with full paths.
bool isDotEntry(const IString& path) {
    const uint32_t n = path.length();
    // "/a/." matches here and "/a/.." below, while "/a/x.." is an ordinary name because no
    // separator stands before the dots.
    if (n >= 2 && path.charAt(n - 1) == u'.' && isSeparator(path.charAt(n - 2)))
        return true;
    return n >= 3 && path.charAt(n - 1) == u'.' && path.charAt(n - 2) == u'.' &&
           isSeparator(path.charAt(n - 3));
}

const IString& emptyText() {
    static const IString empty;
    return empty;
}

} // namespace

DirectoryIterator::DirectoryIterator(const IString& root) {
    IString path(root);
    while (path.length() > 1 && isSeparator(path.charAt(path.length() - 1)))
        path.erase(path.length() - 1, 1);
    enqueue(path);
}

DirectoryIterator::~DirectoryIterator() = default;

void DirectoryIterator::enqueue(const IString& path) {
    FileInfo info;
    if (getFileInfo(path, info).isError() || !info.exists)
        return;
    Entry entry;
    entry.path = path;
    entry.valid = true;
    entry.isDirectory = info.isDirectory;
    // What a link points at may be anywhere, this tree's own parent included.
    if (entry.isDirectory) {
        File file(path);
        // Marking a link as already expanded makes next() pass it without listing it.
        entry.expanded = file.transport() && file.transport()->isSymbolicLink();
    }
    queue_.pushBack(entry);
}

bool DirectoryIterator::valid() const {
    return !queue_.empty();
}

const IString& DirectoryIterator::current() const {
    if (queue_.empty())
        return emptyText();
    // The reference points into the front entry, which next() removes; a caller that needs the
    // path longer must copy it.
    return const_cast<ktDListOf<Entry>&>(queue_).front().path;
}

bool DirectoryIterator::isFile() const {
    if (queue_.empty())
        return false;
    const Entry& entry = const_cast<ktDListOf<Entry>&>(queue_).front();
    return entry.valid && !entry.isDirectory;
}

bool DirectoryIterator::isDirectory() const {
    if (queue_.empty())
        return false;
    const Entry& entry = const_cast<ktDListOf<Entry>&>(queue_).front();
    return entry.valid && entry.isDirectory;
}

void DirectoryIterator::markExpanded() {
    if (!queue_.empty())
        queue_.front().expanded = true;
}

void DirectoryIterator::next() {
    if (queue_.empty())
        return;
    const Entry& front = queue_.front();
    if (front.isDirectory && !front.expanded) {
        File directory(front.path);
        ktIStringArray children;
        // A directory that cannot be listed adds no children and the walk goes on; the error is
        // not reported.
        if (!directory.list(children, true).isError())
            for (const IString& child : children)
                if (!isDotEntry(child))
                    enqueue(child);
    }
    queue_.popFront();
}

} // namespace ktOS
