#pragma once

#include <cstdint>

class ilImage;

/// A page handed out by an image: origin, first channel and the address of
/// its samples, laid out like the image with pageX x pageY x pageZ pixels of
/// pageC channels. Owns nothing.
class ilPage {
public:
    static constexpr uint32_t ValidSignature = 0xface1234;

    ilPage(int32_t x, int32_t y, int32_t z, int32_t c, void* data);
    ilPage(const ilPage&) = delete;
    ilPage& operator=(const ilPage&) = delete;
    virtual ~ilPage();

    bool isValid() const { return signature == ValidSignature; }
    /// The samples while the record is a valid page, else null.
    void* pageData() const { return isValid() ? data : nullptr; }

    int32_t x, y, z;
    int32_t c;
    uint32_t signature = ValidSignature;
    void* data;
};

/// A page that owns a copy of the pixels (the image base reads them in).
class ilImagePage : public ilPage {
public:
    ilImagePage(int32_t x, int32_t y, int32_t z, int32_t c, int64_t bytes);
    ~ilImagePage() override;
};

/// One page request: filled by the caller, answered by the image.
struct ilPageRequest {
    int32_t x = 0, y = 0, z = 0, c = 0;
    int32_t status = 0;     ///< answer: 0 or the status of reading that page
    ilPage* page = nullptr; ///< answer: the page, or null
    /// Answer, where the image was asked to leave a constant page's bytes
    /// to the caller: the page was constant and its bytes are not filled;
    /// the caller writes constantValue (one pixel's bytes as they lie) over
    /// every pixel before anything reads them.
    bool constant = false;
    uint32_t constantValue = 0;
};

/// Pages of a box, as getPageList returns them. Releasing the list gives the
/// pages back to the image when the request call succeeded.
class ilPageList {
public:
    ilPageList(ilImage* image, int32_t capacity);
    ilPageList(const ilPageList&) = delete;
    ilPageList& operator=(const ilPageList&) = delete;
    ~ilPageList();

    void append(int32_t x, int32_t y, int32_t z, int32_t c);

    ilImage* image;
    ilPageRequest* requests;
    int32_t count = 0;
    int32_t capacity;
    int32_t status = 0;
};

/// The part of a page that lies inside an image (with its margins).
struct ilPageExtent {
    int32_t x, y, z, c;
    int32_t nx, ny, nz, nc;
};
