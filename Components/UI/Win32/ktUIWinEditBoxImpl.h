#pragma once

#include "Components/Platform/GDI/Gdi.h"

namespace ktUI {

class EditBox;

/// The native edit field of a toolkit edit box: a window of the class
/// "ktUI.EDIT", the system Edit control superclassed (its attributes
/// without CS_GLOBALCLASS, Edit's procedure for everything not handled
/// here). Typing reaches the box (EN_CHANGE, read whole, however long);
/// Enter and Escape end the edit on their release; focus changes are
/// reported. The field imitates transparency: its background brush is made
/// from the panel's own pixels under it, tinted by the box's background
/// colour and framed by its border colour, and dropped on every focus
/// change and update so that it follows the panel's look.
/// Threads: the UI thread.
class WinEditBoxImpl {
public:
    WinEditBoxImpl(EditBox* box, bool deleteOnFinalMessage);
    virtual ~WinEditBoxImpl();
    WinEditBoxImpl(const WinEditBoxImpl&) = delete;
    WinEditBoxImpl& operator=(const WinEditBoxImpl&) = delete;

    /// Registers "ktUI.EDIT" once; false when the system Edit class is
    /// missing.
    static bool registerEditClass();
    static const char16_t* editClassName();
    static WinEditBoxImpl* fromHandle(HWND window);

    HWND editWindow() const { return edit_; }
    EditBox* box() const { return box_; }
    /// Forgets the box (its end comes first).
    void detachBox() { box_ = nullptr; }

protected:
    /// Makes the edit window as a child of the parent with the client
    /// rectangle.
    HWND createEdit(HWND parent, const RECT& rect);
    /// Font, background brush and snapshot are made again on demand.
    void releaseFont();
    void releaseBackground();
    virtual void onFinalMessage();
    /// The panel window whose pixels lie under the field.
    virtual HWND panelWindow() const = 0;

    EditBox* box_;
    HWND edit_ = nullptr;
    bool deleteOnFinalMessage_;

private:
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT callEdit(UINT message, WPARAM wParam, LPARAM lParam);
    void onChange();
    HBRUSH onCtlColorEdit(HDC dc);
    void makeFont();
    void makeBackground();
    void refreshLook();

    HFONT font_ = nullptr;
    HBRUSH backgroundBrush_ = nullptr;
    HBITMAP backgroundBitmap_ = nullptr;
};

} // namespace ktUI
