#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Dialogs/Controls.h"

#include <cstdint>

class LayerTextObj;
struct TextRunStyle;

/// Wraps the messages sent to the text dialog's rich edit control: the
/// character formatting of the selection (or of the insertion point when
/// nothing is selected) and the content as rich text.
/// Ownership: the dialog's; the control belongs to the dialog window.
/// Threads: UI thread only.
class TpWinRichEditControlManager {
public:
    explicit TpWinRichEditControlManager(HWND control);
    virtual ~TpWinRichEditControlManager();

    HWND control() const { return control_; }

    /// Nothing for an empty name.
    void setFaceName(const ktString::IString& name);
    /// Sizes below 8 points are ignored.
    void setFontSize(int32_t points);
    void setEffect(DWORD mask, DWORD effect, bool on);
    /// The effect goes on when the selection's format reports it off (a
    /// selection that is partly on reports it off), else off.
    void toggleEffect(DWORD mask, DWORD effect);
    void setColor(COLORREF color);
    /// Every attribute of the style at once.
    void applyStyle(const TextRunStyle& style);
    /// The selection's format (the mask tells what is the same throughout).
    CHARFORMATW selectionFormat() const;

    ktString::IString getRtf() const;
    void loadTextObject(const LayerTextObj* text);
    /// A new text object (nobody holds it) of the control's content.
    LayerTextObj* buildTextObject() const;

private:
    void setCharFormat(CHARFORMATW& format);

    HWND control_;
};
