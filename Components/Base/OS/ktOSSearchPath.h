#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// An ordered list of directories that names are looked up in (the program
/// search path). Only existing directories are added.
/// Threads: one thread at a time.
class SearchPath {
public:
    SearchPath();

    /// Stores the separator, marks the list loaded, and adds each non-empty
    /// piece of the text between separators. The form without a separator
    /// uses the native path-list separator (':').
    void setFromText(const ktString::IString& text, char16_t separator);
    void setFromText(const ktString::IString& text);

    /// Appends (inserts at the front) a directory when its status query
    /// reports a directory; answers whether it was added.
    bool add(const ktString::IString& directory);
    bool insertFront(const ktString::IString& directory);
    /// Removes the first entry equal to the text; answers whether one was.
    bool remove(const ktString::IString& directory);
    /// Exact text comparison.
    bool contains(const ktString::IString& directory) const;
    /// The directories joined with the separator (cached).
    const ktString::IString& joinedText();
    const ktIStringArray& directories() const { return directories_; }

    /// An absolute name, or with `allowRelative` a name with a directory
    /// part, is looked for as it stands; any other name in each directory in
    /// order. The path found, or an empty text.
    ktString::IString find(const ktString::IString& name) const;
    /// The directory part of what `find` answers.
    ktString::IString findDirectory(const ktString::IString& name) const;

    void setAllowRelative(bool allow) { relativeAllowed_ = allow; }
    bool allowRelative() const { return relativeAllowed_; }
    bool isLoaded() const { return loaded_; }
    /// Empties the list and the cache, allows relative names again and
    /// marks the list not loaded.
    void clear();

private:
    ktIStringArray directories_;
    ktString::IString joined_;
    char16_t separator_;
    bool relativeAllowed_ = true;
    bool loaded_ = false;
};

} // namespace ktOS
