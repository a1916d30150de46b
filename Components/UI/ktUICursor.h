#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIEntity.h"

#include <cstddef>
#include <cstdint>

namespace ktUI {

class Image;
class ToolkitCursorImpl;

/// A pointer shape a window can make current: one of the standard cursors
/// (kinds 0-5, named by reverse-domain identifiers), a cursor file (kind
/// 6: ".cur", ".png" or ".tiff") or an image (kind 7). Its native side is
/// made by the global factory at the first load and deleted with the
/// cursor. Standard and file cursors normally come from the factory's
/// cache (ktUI::Factory::cursor); image cursors are made and held by their
/// user.
/// Threads: UI thread only.
class Cursor : public Entity {
public:
    enum Kind : int {
        Arrow = 0,
        Cross = 1,
        IBeam = 2,
        PointHand = 3,
        LeftRightResize = 4,
        UpDownResize = 5,
        FromFile = 6,
        FromImage = 7,
    };

    /// A standard cursor: its identifier, hotspot (0, 0), not yet valid.
    explicit Cursor(int standardId);
    /// A file cursor. Its validity is a first answer from the file name and,
    /// for ".cur", from the file's header, which also gives the hotspot and
    /// size; the first load replaces it.
    Cursor(const ktString::IString& name, const ktString::IString& fileName,
           const ktLinear::Point2d& hotspot);
    /// An image cursor, holding a reference to the image; valid.
    Cursor(const ktString::IString& name, Image* image, const ktLinear::Point2d& hotspot);
    /// Deletes the implementation and releases the image.
    ~Cursor() override;

    /// The identifier of a standard cursor number ("com.trel.klv.cursors.
    /// arrow" ... "com.trel.klv.cursors.upDownResize"); empty for any other
    /// number.
    static ktString::IString standardName(int id);

    /// The header of a cursor file: reserved 0, type 2 (cursor), one image,
    /// then the first entry's width, height and hotspot (14 little-endian
    /// bytes). False for anything else, a shorter header included; else the
    /// hotspot and size are filled and the answer is whether the picture is
    /// at least 1 x 1 with the hotspot inside it. The platform's reader of
    /// cursor files keeps to the same rules.
    static bool readFileHeader(const uint8_t* bytes, size_t count, ktLinear::Point2d& hotspot,
                               ktLinear::Pair2d& size);

    /// Builds the native side on first use and answers whether the cursor
    /// can be shown; without factory support false.
    bool load();
    /// load, then makes the cursor current; false when it cannot load.
    bool apply();
    /// Puts back the cursor that apply replaced.
    void restore();

    bool dump(DumpFile& file, int indent, const char* label) override;

    const ktString::IString& name() const { return name_; }
    const ktString::IString& fileName() const { return fileName_; }
    Image* image() const { return image_.get(); }
    const ktLinear::Point2d& hotspot() const { return hotspot_; }
    void setHotspot(const ktLinear::Point2d& hotspot) { hotspot_ = hotspot; }
    const ktLinear::Pair2d& size() const { return size_; }
    /// Stored by an implementation that learns the size from the picture.
    void setSize(const ktLinear::Pair2d& size) { size_ = size; }
    int kind() const { return kind_; }
    bool isFileCursor() const { return kind_ == FromFile; }
    bool isImageCursor() const { return kind_ == FromImage; }
    bool isValid() const { return valid_; }
    ToolkitCursorImpl* implementation() const { return implementation_; }

private:
    void checkFile();

    ToolkitCursorImpl* implementation_ = nullptr;
    ktString::IString name_;
    ktString::IString fileName_;
    kt::RefPtr<Image> image_;
    ktLinear::Point2d hotspot_{0.0, 0.0};
    ktLinear::Pair2d size_{0.0, 0.0};
    int kind_;
    bool valid_ = false;
};

} // namespace ktUI
