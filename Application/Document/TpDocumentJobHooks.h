#pragma once

#include <cstdint>

class ilImage;
class ilImageRef;
struct ImageFileInfo;
namespace ktString {
class CString;
class IString;
} // namespace ktString

/// How the document's long file work runs. The program fills the entries
/// with background jobs that keep the UI thread waiting and show the
/// progress dialog for large files (the user may cancel them); an entry left
/// null runs the work here on the UI thread.
///
/// Each answers the job's final state: 0 done, 2 cancelled by the user,
/// anything else failed.
/// Threads: filled at start-up, called on the UI thread.
struct TpDocumentJobHooks {
    /// `ktImageFileManager::load` of the file into the stack; `image` is the
    /// picture of the canvas size, `readOnly` and `info` as the loader
    /// leaves them.
    int32_t (*openFile)(ilImageRef& image, const ktString::IString& path, int32_t stack,
                        const ktString::CString& format, bool& readOnly,
                        ImageFileInfo* info) = nullptr;
    /// Writes the file: with `flat` false the stack through the image file
    /// manager (`format` the extension that picks the writer), with `flat`
    /// true the picture in the codec format `format` names. `succeeded`
    /// says whether the file now holds the document.
    int32_t (*saveFile)(ilImage* image, int32_t stack, ImageFileInfo* info,
                        const ktString::IString& path, const ktString::CString& format, bool flat,
                        bool& succeeded) = nullptr;
};

/// The process-wide table, all entries null until filled.
TpDocumentJobHooks& documentJobHooks();
