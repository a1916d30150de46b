/*
 * Describes a mouse cursor by standard id, file or image, and hands the platform work to an
 * implementation object obtained from the factory. A file cursor gets a cheap check at
 * construction, while the implementation is made only at the first load(). apply() goes through
 * load() itself, so callers need no separate call. The validity flag first reflects the
 * construction check and is then overwritten by the load result.
 */
#include "Components/UI/ktUICursor.h"

#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

namespace {

// Joins two bytes low byte first, whatever the host's byte order or the pointer's alignment: 0x20,
// 0x01 gives 0x0120, or 288.
uint16_t cursorHeaderWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bytes of the file header and the first directory entry up to its
// hotspot: reserved, type, count, width, height, colours, reserved,
// hotspot x, hotspot y.
constexpr size_t kCursorHeaderBytes = 14;

} // namespace

Cursor::Cursor(int standardId) : name_(standardName(standardId)), kind_(standardId) {}

Cursor::Cursor(const ktString::IString& name, const ktString::IString& fileName,
               const ktLinear::Point2d& hotspot)
    : name_(name), fileName_(fileName), hotspot_(hotspot), kind_(FromFile) {
    checkFile();
}

Cursor::Cursor(const ktString::IString& name, Image* image, const ktLinear::Point2d& hotspot)
    : name_(name), image_(image), hotspot_(hotspot), kind_(FromImage), valid_(true) {}

// The implementation was created from this cursor, so it is deleted while the image is still held.
Cursor::~Cursor() {
    delete implementation_;
    implementation_ = nullptr;
    image_.reset();
}

ktString::IString Cursor::standardName(int id) {
    static const char16_t* const names[] = {
        u"com.trel.klv.cursors.arrow",           u"com.trel.klv.cursors.cross",
        u"com.trel.klv.cursors.ibeam",           u"com.trel.klv.cursors.pointHand",
        u"com.trel.klv.cursors.leftRightResize", u"com.trel.klv.cursors.upDownResize",
    };
    // The id indexes the table directly, so the order of the names must follow the standard ids,
    // with UpDownResize last. Other ids give an empty name.
    if (id < 0 || id > UpDownResize)
        return ktString::IString();
    return ktString::IString(names[id]);
}

bool Cursor::readFileHeader(const uint8_t* bytes, size_t count, ktLinear::Point2d& hotspot,
                            ktLinear::Pair2d& size) {
    if (!bytes || count < kCursorHeaderBytes)
        return false;
    if (cursorHeaderWord(bytes) != 0 || cursorHeaderWord(bytes + 2) != 2 ||
        cursorHeaderWord(bytes + 4) != 1)
        return false;
    const int width = bytes[6];
    const int height = bytes[7];
    const int x = cursorHeaderWord(bytes + 10);
    const int y = cursorHeaderWord(bytes + 12);
    hotspot.set(x, y);
    size.set(width, height);
    // The hotspot must lie inside the image, counted from zero: at width 32, x may be 31 but not
    // 32.
    return width >= 1 && height >= 1 && x < width && y < height;
}

void Cursor::checkFile() {
    ktString::IString extension = ktOS::Filename(fileName_).extension();
    extension.toLower();
    // These two types are accepted by extension alone, without opening the file, and keep the
    // hotspot given to the constructor.
    if (extension == ktString::IString(u"tiff") || extension == ktString::IString(u"png")) {
        valid_ = true;
        return;
    }
    valid_ = false;
    if (extension != ktString::IString(u"cur"))
        return;
    uint8_t header[kCursorHeaderBytes];
    // A missing or shorter file does not yield the full 14 bytes, so the cursor stays invalid.
    if (ktOS::readFile(fileName_, header, static_cast<int>(sizeof header)) !=
        static_cast<int>(sizeof header))
        return;
    // The header replaces the hotspot and size only when it is a cursor's.
    valid_ = readFileHeader(header, sizeof header, hotspot_, size_);
}

bool Cursor::load() {
    // Once an implementation exists its first result is final, so a failed load is not retried. If
    // none could be made, the next call asks the factory again.
    if (implementation_)
        return valid_;
    if (Factory* factory = Factory::instance())
        implementation_ = factory->createCursorImpl(this);
    valid_ = implementation_ ? implementation_->load() : false;
    return valid_;
}

bool Cursor::apply() {
    if (!load())
        return false;
    // A true load() implies a non-null implementation, so no further check is needed.
    implementation_->apply();
    return true;
}

void Cursor::restore() {
    if (implementation_)
        implementation_->restore();
}

bool Cursor::dump(DumpFile& file, int indent, const char* label) {
    if (!Entity::dump(file, indent, label))
        return false;
    file.print(indent + 1, "name: %s\n", name_.asUTF8());
    file.print(indent + 1, "resource name: %s\n", fileName_.asUTF8());
    file.print(indent + 1, "hotspot: (%f, %f)\n", hotspot_.x, hotspot_.y);
    file.print(indent + 1, "size: (%f, %f)\n", size_.x, size_.y);
    file.print(indent + 1, "valid: %s\n", valid_ ? "true" : "false");
    return true;
}

} // namespace ktUI
