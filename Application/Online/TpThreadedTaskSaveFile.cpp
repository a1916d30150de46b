#include "Application/Online/TpThreadedTaskSaveFile.h"

#include "Application/FileIO/ktImageFileManager.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

TpThreadedTaskSaveFile::TpThreadedTaskSaveFile(
    ilImage* image, int32_t layerStack, ImageFileInfo* info, const ktOS::Filename& temporaryPath,
    const ktString::IString& targetPath, const ktString::CString& format, bool flag, bool flat)
    : image_(image), temporaryPath_(temporaryPath), targetPath_(targetPath),
      layerStack_(layerStack), format_(format), flag_(flag), flat_(flat), info_(info) {}

TpThreadedTaskSaveFile::~TpThreadedTaskSaveFile() = default;

// The one temporary of a save: nothing is created here (the writer makes
// the file), and its name ends in ".tmp", so that no listing of pictures
// takes a left-over for one; the stale-temporary clean-up of the next save
// into the folder, or of the next open from it, removes what an
// interrupted save left.
ktOS::Filename TpThreadedTaskSaveFile::makeTemporaryPath(const ktString::IString& targetPath) {
    const std::filesystem::path target(ktString::CString(targetPath.asUTF8()).asChar());
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return ktOS::Filename();
    (void)ktAtomicFile::removeStaleTemporaries(targetPath);
    const ktString::CString path = ktAtomicFile::unusedTemporaryPath(targetPath);
    if (path.isEmpty())
        return ktOS::Filename();
    return ktOS::Filename(ktString::IString(path.asChar(), ktString::UTF8));
}

bool TpThreadedTaskSaveFile::write(ktUtil::TaskProgress* progress, const ktString::IString& path) {
    if (!flat_)
        return ktImageFileManager::instance()->save(image_.get(), layerStack_, info_, path, format_,
                                                    flag_, progress);
    // Through the manager, which hands a JPEG quality asked for to this
    // write.
    const bool written = ktImageFileManager::instance()->writeImage(image_.get(), path, format_, 0);
    if (written && !progress->isCancelled())
        progress->setState(0);
    return written;
}

// Permissions first (a new unique file is private to the user, the file it
// replaces may not be), then one rename, so that the target is at every
// moment either the old file or the whole new one.
bool TpThreadedTaskSaveFile::moveIntoPlace() {
    const std::filesystem::path from(temporaryPath_.string().asUTF8());
    const std::filesystem::path to(targetPath_.asUTF8());
    std::error_code error;
    const std::filesystem::file_status old = std::filesystem::status(to, error);
    const std::filesystem::perms wanted =
        !error && std::filesystem::exists(old)
            ? old.permissions()
            : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    std::filesystem::permissions(from, wanted, error);
    error.clear();
    std::filesystem::rename(from, to, error);
    return !error;
}

void TpThreadedTaskSaveFile::run(ktUtil::TaskProgress* progress) {
    const bool direct = temporaryPath_.isEmpty() || temporaryPath_.string() == targetPath_;
    const ktString::IString written = direct ? targetPath_ : temporaryPath_.string();
    succeeded_ = write(progress, written);
    if (direct)
        return;
    if (!succeeded_ || progress->isCancelled()) {
        (void)ktOS::deleteFileAtPath(written);
        return;
    }
    // From here on the earlier file is replaced: no cancel. One that came
    // in before the button went grey still counts.
    progress->setCanCancel(false);
    if (progress->isCancelled()) {
        (void)ktOS::deleteFileAtPath(written);
        return;
    }
    if (!moveIntoPlace()) {
        // The complete picture stays under its temporary name.
        progress->setState(1);
        succeeded_ = false;
        return;
    }
    // A cancel that arrived during the move comes too late to undo it.
    progress->setState(0);
}

void TpThreadedTaskSaveFile::label(ktString::IString& text) const {
    text = u"Saving...";
}

bool TpThreadedTaskSaveFile::wantsProgressDialog(const ktUtil::ProgressRange& range) const {
    return isLargeExtent(range, 4000.0);
}
