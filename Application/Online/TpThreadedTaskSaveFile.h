#pragma once

#include "Application/Online/TpThreadedTaskWithProgress.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

struct ImageFileInfo;

/// Writes a document on the worker thread: first to a temporary file, which
/// is then moved over the file the user chose, so that a failed, cancelled
/// or interrupted save leaves the earlier file as it was. The dialog shows
/// from 16,000,000 pixels summed over the layers; the user may cancel until
/// the move starts.
///
/// A layered save goes through the image file manager with the stack and
/// the information record, `format` being the extension or format name
/// that picks the writer; a flat one (`flat`) writes the given picture in
/// the codec format `format` names ("PNG", "JPEG", "BMP", "GIF").
///
/// Ownership: the caller's; it holds a reference to the image.
/// Threads: built and read on the UI thread, run on the worker.
class TpThreadedTaskSaveFile : public TpThreadedTaskWithProgress {
public:
    /// `info` (may be null) must outlive `execute`. An empty temporary path,
    /// or one equal to the target, writes the target directly.
    TpThreadedTaskSaveFile(ilImage* image, int32_t layerStack, ImageFileInfo* info,
                           const ktOS::Filename& temporaryPath, const ktString::IString& targetPath,
                           const ktString::CString& format, bool flag, bool flat = false);
    ~TpThreadedTaskSaveFile() override;

    void run(ktUtil::TaskProgress* progress) override;
    void label(ktString::IString& text) const override;
    bool wantsProgressDialog(const ktUtil::ProgressRange& range) const override;

    bool succeeded() const { return succeeded_; }

    /// A unique name "<target>.<pid>-<n>.tmp" beside the target that no
    /// file has yet (the save's only temporary; the writer is told the
    /// format); empty when the folder takes no new file. Removes the
    /// temporaries that ended processes left in the folder first.
    static ktOS::Filename makeTemporaryPath(const ktString::IString& targetPath);

private:
    bool write(ktUtil::TaskProgress* progress, const ktString::IString& path);
    bool moveIntoPlace();

    ilImageRef image_;
    ktOS::Filename temporaryPath_;
    ktString::IString targetPath_;
    int32_t layerStack_;
    ktString::CString format_;
    bool flag_;
    bool flat_;
    ImageFileInfo* info_;
    bool succeeded_ = false;
};
