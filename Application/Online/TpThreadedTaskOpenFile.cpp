#include "Application/Online/TpThreadedTaskOpenFile.h"

#include "Application/FileIO/ktImageFileManager.h"

TpThreadedTaskOpenFile::TpThreadedTaskOpenFile(const ktString::IString& path, int32_t layerStack,
                                               const ktString::CString& format, bool readOnly,
                                               ImageFileInfo* info)
    : path_(path), layerStack_(layerStack), format_(format), flag_(readOnly), info_(info) {}

TpThreadedTaskOpenFile::~TpThreadedTaskOpenFile() = default;

void TpThreadedTaskOpenFile::run(ktUtil::TaskProgress* progress) {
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
