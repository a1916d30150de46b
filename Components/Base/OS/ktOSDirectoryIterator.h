#pragma once

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// Breadth-first walk of a directory tree: the root first, then its
/// children in listing order, then their children, level by level. Entries
/// whose status cannot be read, and "." and "..", are skipped. A symbolic
/// link to a directory is visited (and reported as a directory) but never
/// entered, so a link back up the tree cannot make the walk endless.
///
/// Ownership: holds its queue of entries until destroyed.
/// Threads: one thread at a time.
class DirectoryIterator {
public:
    /// Trailing separators of the root are removed (never its first
    /// character); a missing root gives an empty walk.
    explicit DirectoryIterator(const ktString::IString& root);
    virtual ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    /// True while entries remain.
    bool valid() const;
    /// The path of the current entry.
    const ktString::IString& current() const;
    bool isFile() const;
    bool isDirectory() const;
    /// The current entry's children will not be visited.
    void markExpanded();
    /// Queues the current entry's children (when it is an unmarked
    /// directory) and moves on to the next entry.
    void next();

private:
    struct Entry {
        ktString::IString path;
        bool valid = false;
        bool isDirectory = false;
        bool expanded = false;
    };

    void enqueue(const ktString::IString& path);

    ktDListOf<Entry> queue_;
};

} // namespace ktOS
