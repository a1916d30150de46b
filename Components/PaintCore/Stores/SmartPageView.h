#pragma once

#include <cstdint>

struct SmartPageHandle;
struct PixelLayout;
class ilImage;
class ilDKMemoryImg;
class ilConstImg;

/// One page presented as an image of 128 x 128 pixels, so that the image
/// library's region operations can do the pixel work of a smart image page
/// by page: a memory image over the page buffer, or, for a constant page, a
/// constant image of its value (or a scratch buffer filled with it when the
/// caller's transfer needs a buffer). While bound, the page is pinned, so
/// that an allocation made during the transfer cannot move or evict it.
/// Used within one operation on the owning image's thread.
class SmartPageView {
public:
    SmartPageView() = default;
    ~SmartPageView();
    SmartPageView(const SmartPageView&) = delete;
    SmartPageView& operator=(const SmartPageView&) = delete;

    /// Realizes the page in mode (SmartPageHandle::RealizeMode) and builds
    /// the view; the images made for earlier pages are reused. False, with
    /// nothing bound, when the page could not be brought into memory.
    bool bind(SmartPageHandle* handle, int32_t mode, const PixelLayout* options = nullptr);
    /// Ends the binding: the page is unpinned and, when it was bound for
    /// writing, marked changed.
    void unbind();
    /// Unbinds and frees the images and the scratch buffer.
    void release();

    /// The image to use while bound.
    ilImage* view = nullptr;
    /// 1 while view is a memory image over a buffer, 0 for a constant image.
    int32_t isBuffer = 0;
    SmartPageHandle* handle = nullptr;

private:
    ilDKMemoryImg* memoryView(void* buffer, int32_t bytesPerPixel);

    void* scratch_ = nullptr;
    int32_t scratchBytes_ = 0;
    ilDKMemoryImg* memoryView_ = nullptr;
    int32_t memoryViewBytesPerPixel_ = 0;
    ilConstImg* constantView_ = nullptr;
    bool pinnedHere_ = false;
    bool writing_ = false;
};
