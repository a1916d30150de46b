/*
 * Keeps the default text style for text layers and runs the dialog that edits one. The style is
 * not stored in the controller: the constructor binds pointers to user preferences, and the
 * getters and setters work through them, so a change is a preference change at once. Font lookups
 * go through one shared list, fontNames_, which each enumeration clears and refills; a returned
 * reference therefore shows the latest enumeration and must be copied to be kept. The controller
 * is registered for preference resets from construction to destruction.
 */
#include "Application/Dialogs/TpEditTextLayerController.h"

#include "Application/Dialogs/Win32/TpWinEditTextLayerDialog.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

using ktString::IString;

namespace {

// These strings identify the stored values; with a changed string the value saved under the old
// one is no longer found.
const char16_t* const kFamilyKey = u"Text Layer Font Family";
const char16_t* const kSizeKey = u"Text Layer Font Size";
const char16_t* const kBoldKey = u"Text Layer Font Is Bold";
const char16_t* const kUnderlinedKey = u"Text Layer Font Is Underlined";
const char16_t* const kItalicKey = u"Text Layer Font Is Italic";
const char16_t* const kStruckOutKey = u"Text Layer Font Is Struck Out";
const char16_t* const kColorKey = u"Text Layer Color";

// Every family name also goes into the rich edit control's face field,
// which holds 31 characters.
constexpr size_t kMaxFaceChars = 31;

// Null when there is no current controller, when it is not the Windows one, or when its window no
// longer exists. Callers treat null as running without a main window.
HWND mainWindowOfApplication() {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    HWND window = win ? win->mainWindow() : nullptr;
    return window && IsWindow(window) ? window : nullptr;
}

// The callback for EnumFontFamiliesExW; data carries the address of the name list. Returning 1
// keeps the enumeration going even when a font was rejected, whereas 0 would end it.
int collectFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    TpEditTextLayerController::addEnumeratedFont(*reinterpret_cast<std::vector<IString>*>(data),
                                                 *reinterpret_cast<const ENUMLOGFONTEXW*>(font),
                                                 type);
    return 1;
}

} // namespace

TpEditTextLayerController::TpEditTextLayerController() {
    // Runs a font enumeration, so what becomes the default family depends on whether a main window
    // exists at this moment.
    const IString family = defaultFontName();
    fontFamily_ = &userPreferenceString(kFamilyKey, family);
    fontSize_ = &userPreferenceFloat(kSizeKey, 36.0f);
    bold_ = &userPreferenceBool(kBoldKey, false);
    underlined_ = &userPreferenceBool(kUnderlinedKey, false);
    italic_ = &userPreferenceBool(kItalicKey, false);
    struckOut_ = &userPreferenceBool(kStruckOutKey, false);
    color_ = &userPreferenceColor(kColorKey, ktColor(0, 0, 0, 1));
    fontSizes_ = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 96, 144, 288};
    // Paired with the removal in the destructor; without that the handler list would keep a
    // dangling pointer.
    addPreferenceResetHandler(this);
}

TpEditTextLayerController::~TpEditTextLayerController() {
    removePreferenceResetHandler(this);
}

TpEditTextLayerController* getEditTextLayerController() {
    // Created on first use and never deleted, so its destructor does not run at program exit.
    static TpEditTextLayerController* controller = new TpEditTextLayerController();
    return controller;
}

bool TpEditTextLayerController::editTextLayer(ResourceRef<LayerTextObj>& holder) {
    // A loaded library stays loaded; the dialog's text control lives in it.
    if (!LoadLibraryW(u"Riched20.dll") && !LoadLibraryW(u"Riched32.dll"))
        return false;
    // The dialog starts from the held object, and the holder is replaced only if run() succeeds;
    // after a cancel it still refers to the old text.
    TpWinEditTextLayerDialog dialog(holder.get());
    const bool ok = dialog.run(mainWindowOfApplication());
    // The position for the next new text goes back to (500, 500) whether the dialog was accepted
    // or not.
    newTextX_ = 500;
    newTextY_ = 500;
    if (ok)
        holder = ResourceRef<LayerTextObj>(dialog.textObject());
    return ok;
}

// Returns true only if the name was added. Names keep the order in which they were enumerated,
// which matters because callers take the first one as the best match.
bool TpEditTextLayerController::addEnumeratedFont(std::vector<IString>& names,
                                                  const ENUMLOGFONTEXW& font, DWORD type) {
    // Vertical faces carry a leading "@"; bitmap and device faces cannot
    // be scaled to a layer's sizes.
    if (type != TRUETYPE_FONTTYPE || font.elfFullName[0] == u'@' ||
        font.elfLogFont.lfFaceName[0] == u'@')
        return false;
    IString name(font.elfLogFont.lfFaceName);
    // One family can be reported several times, for instance once per character set, so repeated
    // names are dropped.
    if (std::find(names.begin(), names.end(), name) != names.end())
        return false;
    names.push_back(name);
    return true;
}

void TpEditTextLayerController::setCurrentTextObject(LayerTextObj* text) {
    thePaintManager().setLayerTextObj(text, -2);
}

IString TpEditTextLayerController::getFontFamily() const {
    return *fontFamily_;
}
void TpEditTextLayerController::setFontFamily(const IString& family) {
    *fontFamily_ = family;
}
float TpEditTextLayerController::getFontSize() const {
    return *fontSize_;
}
// Stored as given; the value is not held to the sizes listed in fontSizes_.
void TpEditTextLayerController::setFontSize(float size) {
    *fontSize_ = size;
}
bool TpEditTextLayerController::isBold() const {
    return *bold_;
}
void TpEditTextLayerController::setBold(bool on) {
    *bold_ = on;
}
bool TpEditTextLayerController::isItalic() const {
    return *italic_;
}
void TpEditTextLayerController::setItalic(bool on) {
    *italic_ = on;
}
bool TpEditTextLayerController::isUnderlined() const {
    return *underlined_;
}
void TpEditTextLayerController::setUnderlined(bool on) {
    *underlined_ = on;
}
bool TpEditTextLayerController::isStruckOut() const {
    return *struckOut_;
}
void TpEditTextLayerController::setStruckOut(bool on) {
    *struckOut_ = on;
}
ktColor TpEditTextLayerController::getColor() const {
    return *color_;
}
void TpEditTextLayerController::setColor(const ktColor& color) {
    *color_ = color;
}

TextRunStyle TpEditTextLayerController::defaultStyle() const {
    TextRunStyle style;
    bool ok = false;
    // If the conversion fails, the font name keeps what TextRunStyle's own construction gave it,
    // and the remaining fields are still filled in.
    const char* family = fontFamily_->asUTF8(&ok);
    if (ok && family) {
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand.
        std::strncpy(style.fontName, family, sizeof(style.fontName) - 1);
        style.fontName[sizeof(style.fontName) - 1] = 0;
    }
    style.size = *fontSize_;
    style.color = *color_;
    style.bold = *bold_ ? 1 : 0;
    style.italic = *italic_ ? 1 : 0;
    style.underline = *underlined_ ? 1 : 0;
    style.strikeOut = *struckOut_ ? 1 : 0;
    style.charset = 0;
    return style;
}

const std::vector<IString>& TpEditTextLayerController::enumerateFonts(const LOGFONTW& font) {
    fontNames_.clear();
    HWND window = mainWindowOfApplication();
    // Without a main window the list stays empty, and the callers fall back to a fixed name.
    if (!window)
        return fontNames_;
    std::fputs("Enumerating fonts\n", stdout);
    HDC dc = GetDC(window);
    // EnumFontFamiliesExW takes a non-const pointer, so it gets a copy of the caller's
    // description.
    LOGFONTW wanted = font;
    EnumFontFamiliesExW(dc, &wanted, collectFontFamily, reinterpret_cast<LPARAM>(&fontNames_), 0);
    ReleaseDC(window, dc);
    return fontNames_;
}

IString TpEditTextLayerController::defaultFontName() {
    // The stock GUI font is Liberation Sans at 8 points.
    LOGFONTW font;
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    const std::u16string_view guiFace = u"Liberation Sans";
    std::copy(guiFace.begin(), guiFace.end(), font.lfFaceName);
    const std::vector<IString>& names = enumerateFonts(font);
    // Headless, or with no font like the GUI font installed, the family the
    // GUI font stands for.
    return names.empty() ? IString(u"Liberation Sans") : names.front();
}

// Turns a requested face into an installed family: the first match, or the default font when
// nothing matches.
IString TpEditTextLayerController::resolveFontName(const IString& face) {
    LOGFONTW font;
    font.lfCharSet = DEFAULT_CHARSET;
    // Leaves room for the terminator: of a 40-character name the first 31 are copied and index 31
    // gets the zero.
    const size_t n = std::min<size_t>(face.length(), kMaxFaceChars);
    std::copy(face.asWChar(), face.asWChar() + n, font.lfFaceName);
    font.lfFaceName[n] = 0;
    const std::vector<IString>& names = enumerateFonts(font);
    // names refers to fontNames_, which defaultFontName() refills, so nothing may be read from it
    // after that call.
    return names.empty() ? defaultFontName() : names.front();
}

// Unlike enumerateFonts, this needs no window, but it overwrites the same list.
const std::vector<IString>& TpEditTextLayerController::installedFontFamilies() {
    fontNames_.clear();
    Gdiplus::InstalledFontCollection collection;
    const INT count = collection.GetFamilyCount();
    if (count <= 0)
        return fontNames_;
    auto families = std::make_unique<Gdiplus::FontFamily[]>(static_cast<size_t>(count));
    INT found = 0;
    collection.GetFamilies(count, families.get(), &found);
    // Runs to found, not count, because GetFamilies may fill in fewer entries than were asked for;
    // a family whose name cannot be read is left out.
    for (INT i = 0; i < found; ++i) {
        WCHAR name[LF_FACESIZE] = {};
        if (families[static_cast<size_t>(i)].GetFamilyName(name, 0) == Gdiplus::Ok)
            fontNames_.push_back(IString(name));
    }
    return fontNames_;
}

void TpEditTextLayerController::getNewTextPosition(float& x, float& y) {
    x = newTextX_;
    y = newTextY_;
}

void TpEditTextLayerController::onPreferencesReset(int32_t kinds) {
    // Tests a single bit: kinds = 12 contains it and resets all seven text preferences, kinds = 7
    // does not and changes nothing.
    if (!(kinds & 8))
        return;
    for (const char16_t* key :
         {kFamilyKey, kSizeKey, kColorKey, kBoldKey, kItalicKey, kUnderlinedKey, kStruckOutKey})
        resetUserPreference(key);
}
