#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUINativeCommonControl.h"

namespace ktUI {

class Color;
class ToolkitEditBoxImpl;

/// A one-line text field the platform draws over its owner panel. The
/// program sets its text, font and colours; the native side reports typing
/// (nativeTextChanged: `textChanged` fires only for a text that differs, so
/// the program's own setText never echoes back), focus and the end of an
/// edit (Enter: `editEnded` (true), Escape: false).
///
/// The colours: the text colour for the text; the background filled over
/// the panel's pixels when its alpha is not 0; a 1-pixel border when its
/// alpha is not 0.
/// Threads: UI thread only.
class EditBox : public NativeCommonControl {
public:
    EditBox(const ktString::CString& name, Window* owner);
    ~EditBox() override;

    ktRTB::SignalOf<EditBox*> textChanged;
    ktRTB::SignalOf<EditBox*, bool> focusChanged;
    ktRTB::SignalOf<bool> editEnded;

    /// Stored and given to the implementation when it differs.
    void setText(const ktString::IString& text);
    const ktString::IString& text() const { return text_; }
    /// Used when the implementation next updates.
    void setFontName(const ktString::IString& name) { fontName_ = name; }
    void setFontSize(float points) { fontSize_ = points; }
    const ktString::IString& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }
    void setTextColor(Color* color);
    void setBackgroundColor(Color* color);
    void setBorderColor(Color* color);
    Color* textColor() const { return textColor_.get(); }
    Color* backgroundColor() const { return backgroundColor_.get(); }
    Color* borderColor() const { return borderColor_.get(); }

    /// True: realizes the control when needed, then the implementation
    /// takes the focus and selects all text. False: a realized control gives
    /// the focus back to its owner's window. Answers the implementation's
    /// answer, false without one.
    virtual bool setFocus(bool focus);

    void createImpl() override;
    bool isEditBox() const override;

    /// The implementation as an edit box's, or null.
    ToolkitEditBoxImpl* editImpl() const;

    // Reports of the native side.
    void nativeTextChanged(const ktString::IString& text);
    void nativeFocusChanged(bool focused);
    void nativeEditEnded(bool accepted);

private:
    kt::RefPtr<Color> textColor_;
    kt::RefPtr<Color> backgroundColor_;
    kt::RefPtr<Color> borderColor_;
    ktString::IString text_;
    ktString::IString fontName_;
    float fontSize_ = 12.0f;
};

} // namespace ktUI
