/*
 * Builds status errors by using the code as an index into a text table, whose order must therefore
 * match the FileStatus values.
 */
#include "Components/Base/OS/ktOSFileStatus.h"

#include <iterator>

namespace ktOS {

namespace {

// Slot 0 is a filler for success, so that code 1 finds "Not Implemented"; a new status needs its
// text at its own index.
const char* const kStatusTexts[] = {
    nullptr,
    "Not Implemented",
    "File Exists",
    "End Of File",
    "An I/O problem has occurred",
    "No write permission",
    "No read permission",
    "No Overwrite permission",
    "File is not open",
    "File is open",
    "Resource is not a directory",
    "Resource is not a file",
    "The path is too long",
    "The directory is not empty",
    "ErrSyscall",
    "The URL is invalid",
    "Permission Denied",
    "Authentication Failed",
    "File does not exist",
    "Cannot become the parent of a root directory",
};

} // namespace

ktUtil::Error makeError(int32_t code) {
    // Codes such as -1 or 20 would index outside the twenty slots, so they are passed on without a
    // text.
    if (code <= 0 || code >= static_cast<int32_t>(std::size(kStatusTexts)))
        return code == 0 ? ktUtil::Error() : ktUtil::Error(code, static_cast<const char*>(nullptr));
    // The texts hold no conversion, but go through "%s" all the same.
    return ktUtil::Error(code, "%s", kStatusTexts[code]);
}

} // namespace ktOS
