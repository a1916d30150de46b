/*
 * Ties five image types to the program, each with a flag and a list of extensions, over one table
 * of file associations. The constructor fills the table, reads the present state into the flags
 * and then signs up for preference resets. A setter stores its flag and passes its extensions to
 * `apply`, which registers them one at a time. A reset rebuilds the table, turns TIFF on and turns
 * the other four off.
 */
#include "Application/Shell/Win32/TpWinFileTypeAssociations.h"

namespace {

constexpr auto kTIFF = {u".tif", u".tiff"};
constexpr auto kJPEG = {u".jpg", u".jpe", u".jpeg"};
constexpr auto kPNG = {u".png"};
constexpr auto kGIF = {u".gif"};
constexpr auto kBMP = {u".bmp"};

} // namespace

TpWinFileTypeAssociations::TpWinFileTypeAssociations() {
    fillTable();
    refreshFlags();
    // Signing up comes last, so a reset finds the table filled; the destructor signs off so that
    // no call reaches a dead object.
    addPreferenceResetHandler(this);
}

TpWinFileTypeAssociations::~TpWinFileTypeAssociations() {
    removePreferenceResetHandler(this);
}

TpWinFileTypeAssociations& TpWinFileTypeAssociations::instance() {
    static TpWinFileTypeAssociations associations;
    return associations;
}

void TpWinFileTypeAssociations::fillTable() {
    table_.clear();
    table_.add(u".tif", u"Quillmere2.Image.TIFF", u"TIFImage.document");
    table_.add(u".tiff", u"Quillmere2.Image.TIFF", u"TIFImage.document");
    table_.add(u".png", u"Quillmere2.Image.PNG", u"pngfile");
    table_.add(u".gif", u"Quillmere2.Image.GIF", u"giffile");
    table_.add(u".bmp", u"Quillmere2.Image.BMP", u"Paint.Picture");
    table_.add(u".jpg", u"Quillmere2.Image.JPEG", u"jpegfile");
    table_.add(u".jpeg", u"Quillmere2.Image.JPEG", u"jpegfile");
    table_.add(u".jpe", u"Quillmere2.Image.JPEG", u"jpegfile");
    // The flags are only cleared here; the constructor follows with `refreshFlags` and the reset
    // with the setters.
    tiff_ = png_ = gif_ = bmp_ = jpeg_ = false;
}

void TpWinFileTypeAssociations::refreshFlags() {
    tiff_ = table_.isRegistered(u".tif");
    png_ = table_.isRegistered(u".png");
    gif_ = table_.isRegistered(u".gif");
    bmp_ = table_.isRegistered(u".bmp");
    // One extension speaks for its whole group: ".jpeg" for the three JPEG endings, as ".tif" does
    // for TIFF.
    jpeg_ = table_.isRegistered(u".jpeg");
}

bool TpWinFileTypeAssociations::canChange(std::initializer_list<const char16_t*> extensions) const {
    for (const char16_t* extension : extensions)
        if (!table_.keyExists(extension))
            return false;
    return true;
}

bool TpWinFileTypeAssociations::apply(std::initializer_list<const char16_t*> extensions,
                                      bool associate) {
    for (const char16_t* extension : extensions) {
        // A map with a single entry limits each call to one extension. If ".tif" succeeds and
        // ".tiff" fails, the answer is false and ".tif" stays changed.
        ktIStringTreeMap<bool> one;
        one[extension] = associate;
        if (table_.registerAll(one) != ktFileAssociations::Done)
            return false;
    }
    return true;
}

bool TpWinFileTypeAssociations::canChangeTIFF() const {
    return canChange(kTIFF);
}
bool TpWinFileTypeAssociations::canChangeJPEG() const {
    return canChange(kJPEG);
}
bool TpWinFileTypeAssociations::canChangePNG() const {
    return canChange(kPNG);
}
bool TpWinFileTypeAssociations::canChangeGIF() const {
    return canChange(kGIF);
}
bool TpWinFileTypeAssociations::canChangeBMP() const {
    return canChange(kBMP);
}

bool TpWinFileTypeAssociations::setTIFF(bool associate) {
    tiff_ = associate;
    return apply(kTIFF, associate);
}
bool TpWinFileTypeAssociations::setJPEG(bool associate) {
    jpeg_ = associate;
    return apply(kJPEG, associate);
}
bool TpWinFileTypeAssociations::setPNG(bool associate) {
    png_ = associate;
    return apply(kPNG, associate);
}
bool TpWinFileTypeAssociations::setGIF(bool associate) {
    gif_ = associate;
    return apply(kGIF, associate);
}
bool TpWinFileTypeAssociations::setBMP(bool associate) {
    bmp_ = associate;
    return apply(kBMP, associate);
}

void TpWinFileTypeAssociations::onPreferencesReset(int32_t kinds) {
    // Only the bit of value 8 matters: kinds of 12 goes on (12 & 8 is 8), while 7 returns here.
    if (!(kinds & 8))
        return;
    fillTable();
    tiff_ = true;
    // Each type on its own: a type that cannot be changed does not keep the
    // others from being reset.
    (void)setTIFF(true);
    (void)setJPEG(false);
    (void)setGIF(false);
    (void)setBMP(false);
    (void)setPNG(false);
}
