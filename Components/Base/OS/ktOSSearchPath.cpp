/*
 * Keeps an ordered list of existing directories and looks names up in it. Directories enter
 * through `add` and `insertFront`, which turn away whatever `isDirectoryPath` rejects; a text is
 * split and fed to `add` piece by piece. Each change to the list empties the joined text, which
 * `joinedText` rebuilds on demand. Lookups walk from the front, so the earliest directory holding
 * the name wins.
 */
#include "Components/Base/OS/ktOSSearchPath.h"

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFileUtilitiesPrivate.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktTextSplit.h"

using ktString::IString;

namespace ktOS {

SearchPath::SearchPath() : separator_(pathListSeparator()) {}

void SearchPath::setFromText(const IString& text, char16_t separator) {
    separator_ = separator;
    loaded_ = true;
    // Pieces go behind the entries already held; a caller that wants to replace the list calls
    // `clear` first.
    for (const IString& piece : ktUtil::split(text, separator, true))
        add(piece);
}

void SearchPath::setFromText(const IString& text) {
    setFromText(text, pathListSeparator());
}

bool SearchPath::add(const IString& directory) {
    if (!isDirectoryPath(directory))
        return false;
    directories_.pushBack(directory);
    joined_ = IString();
    return true;
}

bool SearchPath::insertFront(const IString& directory) {
    if (!isDirectoryPath(directory))
        return false;
    directories_.insert(directories_.begin(), directory);
    joined_ = IString();
    return true;
}

bool SearchPath::remove(const IString& directory) {
    for (IString* it = directories_.begin(); it != directories_.end(); ++it) {
        if (*it == directory) {
            directories_.erase(it);
            joined_ = IString();
            return true;
        }
    }
    return false;
}

bool SearchPath::contains(const IString& directory) const {
    for (const IString& entry : directories_)
        if (entry == directory)
            return true;
    return false;
}

const IString& SearchPath::joinedText() {
    // An empty text doubles as the mark that the cache must be rebuilt; "/a" and "/b" with ':'
    // give "/a:/b".
    if (joined_.isEmpty()) {
        for (int32_t i = 0; i < directories_.size(); ++i) {
            if (i > 0)
                joined_.append(separator_);
            joined_.append(directories_[i]);
        }
    }
    return joined_;
}

IString SearchPath::find(const IString& name) const {
    const Filename file(name);
    // With relative names allowed, "sub/x" is tested only as it stands; otherwise it is joined to
    // each directory like a plain name.
    if (file.isAbsolute() || (relativeAllowed_ && !file.directory().isEmpty()))
        return pathExists(name) ? name : IString();
    for (const IString& directory : directories_) {
        const IString candidate = joinPath(directory, name);
        if (pathExists(candidate))
            return candidate;
    }
    return IString();
}

IString SearchPath::findDirectory(const IString& name) const {
    const IString found = find(name);
    return found.isEmpty() ? found : Filename(found).directory();
}

void SearchPath::clear() {
    directories_.clear();
    joined_ = IString();
    relativeAllowed_ = true;
    loaded_ = false;
}

} // namespace ktOS
