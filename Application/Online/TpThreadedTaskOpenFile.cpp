#include "Application/Online/TpThreadedTaskOpenFile.h"

#include "Components/Base/Values/ktAtomicFile.h"

#include "Application/FileIO/ktImageFileManager.h"

TpThreadedTaskOpenFile::TpThreadedTaskOpenFile(const ktString::IString& path, int32_t layerStack,
                                               const ktString::CString& format, bool readOnly,
                                               ImageFileInfo* info)
    : path_(path), layerStack_(layerStack), format_(format), flag_(readOnly), info_(info) {}

TpThreadedTaskOpenFile::~TpThreadedTaskOpenFile() = default;

void TpThreadedTaskOpenFile::run(ktUtil::TaskProgress* progress) {
    // What interrupted saves into this folder left behind goes now: the
    // next session that opens from a folder clears it, as a save into it
    // does.
    (void)ktAtomicFile::removeStaleTemporaries(path_);
    ilImageRef loaded;
    (void)ktImageFileManager::instance()->load(loaded, path_, layerStack_, format_, flag_, info_,
                                               progress);
    image_ = loaded;
}

void TpThreadedTaskOpenFile::label(ktString::IString& text) const {
    text = u"Opening...";
}

bool TpThreadedTaskOpenFile::wantsProgressDialog(const ktUtil::ProgressRange& range) const {
    return isLargeExtent(range, 6000.0);
}
