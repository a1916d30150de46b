#pragma once

#include "Application/Online/TpThreadedTaskWithProgress.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

struct ImageFileInfo;

/// Reads a picture or layered document into a layer stack on the worker
/// thread (`ktImageFileManager::load`); the dialog shows from 36,000,000
/// pixels summed over the layers, and the user may cancel.
/// Ownership: the caller's; the loaded image is held until destruction.
/// Threads: built and read on the UI thread, run on the worker.
class TpThreadedTaskOpenFile : public TpThreadedTaskWithProgress {
public:
    /// `readOnly` is the loader's in-and-out flag; `info` (may be null)
    /// receives the file's information and must outlive `execute`.
    TpThreadedTaskOpenFile(const ktString::IString& path, int32_t layerStack,
                           const ktString::CString& format, bool readOnly, ImageFileInfo* info);
    ~TpThreadedTaskOpenFile() override;

    void run(ktUtil::TaskProgress* progress) override;
    void label(ktString::IString& text) const override;
    bool wantsProgressDialog(const ktUtil::ProgressRange& range) const override;

    /// The picture of the canvas size, empty when the load failed.
    const ilImageRef& image() const { return image_; }
    /// The loader's flag after the run (a file marked read-only).
    bool readOnly() const { return flag_; }

private:
    ilImageRef image_;
    ktString::IString path_;
    int32_t layerStack_;
    ktString::CString format_;
    bool flag_;
    ImageFileInfo* info_;
};
