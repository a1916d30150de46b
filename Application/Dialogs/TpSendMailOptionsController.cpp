/*
 * Picks the starting format for a mailed sketch and keeps one temporary file per format whose size
 * was asked for. fileSizeFor fills preparedFiles_, getPreparedFile looks up the file for the
 * current format, and discardUnusedFiles removes the others from disk.
 */
#include "Application/Dialogs/TpSendMailOptionsController.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Shell/TpMailManager.h"

#include <filesystem>
#include <system_error>

using ktString::IString;

TpSendMailOptionsController::TpSendMailOptionsController(TpSketchWindowController* windowController)
    : format(u"tif"), windowController_(windowController),
      document_(windowController ? windowController->document() : nullptr) {
    if (!document_ || document_->isModified())
        return;
    const IString path = document_->path().string();
    const uint32_t dot = path.rfind(u'.');
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    // A dot before the last slash belongs to a folder name, so "a.b/c" keeps "tif", while
    // "/tmp/sketch.png" gives "png".
    if (path.isEmpty() || dot == IString::npos || (slash != IString::npos && dot < slash))
        return;
    format = path.substr(dot + 1);
}

TpSendMailOptionsController::~TpSendMailOptionsController() = default;

bool TpSendMailOptionsController::getPreparedFile(IString& path) const {
    if (format.isEmpty())
        return false;
    const auto it = preparedFiles_.find(format.asWChar());
    if (it == preparedFiles_.end())
        return false;
    path = it->second;
    return true;
}

uint64_t TpSendMailOptionsController::fileSizeFor(const IString& wanted) {
    auto it = preparedFiles_.find(wanted.asWChar());
    if (it == preparedFiles_.end()) {
        TpMailManager* mail = TpMailManager::instance();
        IString path;
        // A failed save is not remembered, so the next call for this format tries again.
        if (!document_ || !mail || !mail->saveToTemporaryFile(wanted, path))
            return 0;
        it = preparedFiles_.emplace(wanted.asWChar(), path).first;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(it->second.asUTF8(), error);
    return error ? 0 : uint64_t(size);
}

// Call this once the format is final: the map entries stay although their files are gone. The file
// for the chosen format is left for the mail.
void TpSendMailOptionsController::discardUnusedFiles() {
    for (const auto& [kind, path] : preparedFiles_)
        if (kind != format.asWChar()) {
            std::error_code ignored;
            std::filesystem::remove(path.asUTF8(), ignored);
        }
}
