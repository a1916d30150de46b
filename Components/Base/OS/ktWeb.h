#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ktWinWeb;

/// One web or file URL, to be read over the network (whole as text, or in
/// blocks at given offsets) or shown to the user in their browser. The
/// update check, the notification service, package downloads, web links and
/// help pages each create one per request.
///
/// Ownership: the creator owns the object and deletes it through the virtual
/// destructor. Threads: an object is created, used and deleted by one
/// thread; objects share no state, so requests may run on several threads.
class ktWeb {
public:
    /// Remembers a copy of the URL; nothing is opened.
    explicit ktWeb(const ktString::IString& url);
    virtual ~ktWeb();
    ktWeb(const ktWeb&) = delete;
    ktWeb& operator=(const ktWeb&) = delete;

    /// Shows the object's URL in the user's browser or viewer.
    virtual bool openInBrowser() = 0;
    /// Empties `text`, opens the object's URL and reads its whole body into
    /// `text`.
    virtual bool readAll(ktString::CString& text) = 0;
    /// Opens the URL; on success it becomes the object's URL and its body
    /// length is recorded.
    virtual bool open(const ktString::IString& url) = 0;
    /// Ends what `open` started; safe when nothing is open.
    virtual void close() = 0;
    /// Reads up to `size` bytes of the body from `offset` bytes after its
    /// start: the count read, 0 at the end, -1 on failure.
    virtual int32_t readAt(int32_t offset, void* buffer, int32_t size) = 0;
    /// Body length in bytes recorded by the last successful `open` (-1 when
    /// the server did not tell), 0 before any; kept after `close`.
    virtual int32_t contentLength() const;

    /// A new web object for the URL; nothing is opened yet. The caller owns
    /// it.
    static ktWinWeb* create(const ktString::IString& url);

    const ktString::IString& url() const { return url_; }

protected:
    ktString::IString url_;
    int32_t contentLength_ = 0;
};
