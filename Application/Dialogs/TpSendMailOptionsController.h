#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <map>
#include <string>

class TpSketchDocument;
class TpSketchWindowController;

/// Asks in which format (JPEG, PNG or TIFF) the sketch goes into a mail,
/// and can save it once in each to tell the sizes; a file saved so serves
/// the mail without saving again.
/// Ownership: the caller, for one mail request. Threads: UI thread.
class TpSendMailOptionsController {
public:
    explicit TpSendMailOptionsController(TpSketchWindowController* windowController);
    virtual ~TpSendMailOptionsController();
    TpSendMailOptionsController(const TpSendMailOptionsController&) = delete;
    TpSendMailOptionsController& operator=(const TpSendMailOptionsController&) = delete;

    /// True when the user chose "Send Mail"; `format` holds the choice.
    virtual bool run() = 0;

    /// The file saved for `format`, when there is one.
    bool getPreparedFile(ktString::IString& path) const;
    /// The bytes of the document saved in that format (saved once, then
    /// remembered); 0 when it could not be saved.
    uint64_t fileSizeFor(const ktString::IString& format);
    /// Deletes the files saved for the sizes that will not be sent.
    void discardUnusedFiles();

    /// "jpg", "png" or "tif"; at first the clean document's own extension.
    ktString::IString format;

protected:
    TpSketchWindowController* windowController_;
    TpSketchDocument* document_ = nullptr;
    std::map<std::u16string, ktString::IString> preparedFiles_;
};

/// The program's controller; null when out of memory. The caller owns it.
TpSendMailOptionsController*
createSendMailOptionsController(TpSketchWindowController* windowController);
