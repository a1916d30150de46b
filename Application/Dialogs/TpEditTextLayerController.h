#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/Platform/Base/Base.h"

#include <cstdint>
#include <vector>

class LayerTextObj;
struct ENUMLOGFONTEXW;
struct LOGFONTW;
struct TextRunStyle;

/// What outlives one run of the "Edit Text Layer" dialog: the style new
/// text starts with (seven user preferences), the offered point sizes, the
/// font-name lists, where a new text layer goes, and the entry that runs
/// the dialog on a text object.
///
/// Ownership: one process-wide object (`getEditTextLayerController`),
/// never deleted.
/// Threads: UI thread only; the dialog runs modally inside editTextLayer.
class TpEditTextLayerController : public ktPreferenceResetEventHandler {
public:
    TpEditTextLayerController();
    virtual ~TpEditTextLayerController();
    TpEditTextLayerController(const TpEditTextLayerController&) = delete;
    TpEditTextLayerController& operator=(const TpEditTextLayerController&) = delete;

    /// Runs the dialog on the holder's text object (none: a new empty one).
    /// True on OK, and then the holder refers to the edited object; any
    /// other end leaves the holder as it was. False at once, with nothing
    /// changed, when the rich edit library cannot be loaded.
    bool editTextLayer(ResourceRef<LayerTextObj>& holder);

    /// Attaches the text object to the current layer of the current stack.
    static void setCurrentTextObject(LayerTextObj* text);

    // The text style preferences.
    ktString::IString getFontFamily() const;
    void setFontFamily(const ktString::IString& family);
    float getFontSize() const;
    void setFontSize(float size);
    bool isBold() const;
    void setBold(bool on);
    bool isItalic() const;
    void setItalic(bool on);
    bool isUnderlined() const;
    void setUnderlined(bool on);
    bool isStruckOut() const;
    void setStruckOut(bool on);
    ktColor getColor() const;
    void setColor(const ktColor& color);
    /// The style typing starts with: the seven preferences (a family with
    /// no UTF-8 form gives "Arial"), character set 0.
    TextRunStyle defaultStyle() const;

    /// The point sizes the dialog offers, smallest first.
    const std::vector<int32_t>& fontSizes() const { return fontSizes_; }

    /// The scalable family names matching the font description, each once,
    /// in enumeration order (names of vertical faces, which begin with "@",
    /// left out); empty without a main window. The list is rebuilt by every
    /// call of the font-list operations.
    const std::vector<ktString::IString>& enumerateFonts(const LOGFONTW& font);
    /// The first family matching the stock GUI font; "Liberation Sans" when
    /// nothing matches.
    ktString::IString defaultFontName();
    /// The first installed family of that name (cut to 31 characters),
    /// else `defaultFontName`.
    ktString::IString resolveFontName(const ktString::IString& face);
    /// Every installed family, in collection order.
    const std::vector<ktString::IString>& installedFontFamilies();

    /// The enumeration's filter: a scalable face whose name does not begin
    /// with "@" adds its family unless listed already; false when dropped.
    static bool addEnumeratedFont(std::vector<ktString::IString>& names, const ENUMLOGFONTEXW& font,
                                  DWORD type);

    /// (0, 0) until a dialog ran, (500, 500) from then on.
    virtual void getNewTextPosition(float& x, float& y);
    /// Flag 8 (every preference) restores the seven text preferences.
    void onPreferencesReset(int32_t kinds) override;

private:
    std::vector<ktString::IString> fontNames_;
    float newTextX_ = 0;
    float newTextY_ = 0;
    ktString::IString* fontFamily_ = nullptr;
    float* fontSize_ = nullptr;
    bool* bold_ = nullptr;
    bool* underlined_ = nullptr;
    bool* italic_ = nullptr;
    bool* struckOut_ = nullptr;
    ktColor* color_ = nullptr;
    std::vector<int32_t> fontSizes_;
};

/// The controller, made on the first call.
TpEditTextLayerController* getEditTextLayerController();
