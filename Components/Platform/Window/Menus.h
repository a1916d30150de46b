#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

/// Menus: menu bars of top-level windows and popup menus, built at run
/// time or loaded from resource packs (RT_MENU), with the item calls the
/// program uses. A menu bar takes SM_CYMENU pixels at the top of its
/// window's non-client area.
///
/// Choosing an item (mouse, keyboard, or the test hook) runs the menu loop
/// as the program's code expects: WM_ENTERMENULOOP and WM_INITMENU when the
/// menu is entered, WM_INITMENUPOPUP when a popup opens, and on a choice
/// WM_EXITMENULOOP and then WM_COMMAND (HIWORD 0) with the item's
/// identifier, posted. Alt pressed and released alone (WM_SYSKEYUP of
/// VK_MENU reaching DefWindowProcW) puts the bar in keyboard mode: the
/// arrows move, Enter and Down open, a letter chooses by its "&" mnemonic,
/// Esc closes a popup and then leaves.
///
/// Threads: a menu is used by one thread at a time.

// Item flags.
inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_HELP = 0x4000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;

// MENUITEMINFOW masks and types.
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;
inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = 0x0003;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_HILITE = 0x0080;
inline constexpr UINT MFS_DEFAULT = 0x1000;

struct MENUITEMINFOW {
    UINT cbSize = sizeof(MENUITEMINFOW);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    ULONG_PTR dwItemData = 0;
    LPWSTR dwTypeData = nullptr;
    UINT cch = 0;
    HBITMAP hbmpItem = nullptr;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
/// Destroys the menu and its popups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
/// The menu resource of that name (RT_MENU) in the module (null: the
/// program's); null with the lookup's error when absent, ERROR_INVALID_DATA
/// when damaged.
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);

/// `item` is a command identifier, or with MF_POPUP the popup's HMENU.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
/// Inserts before the item named by `position` (MF_BYPOSITION: an index,
/// -1 or the count appends; else a command identifier).
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
/// Removes an item; a popup it held is kept (RemoveMenu) or destroyed
/// (DeleteMenu).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
/// The identifier of the item at the index; -1 for a popup or none.
UINT GetMenuItemID(HMENU menu, int index);
HMENU GetSubMenu(HMENU menu, int index);
/// The item's text; answers its length in units (0 when absent).
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
/// The item's MF_ flags (for a popup, the item count in the high byte);
/// -1 when absent.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
/// Answer the previous state, -1 when the item is absent.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

/// The menu bar of a top-level window; setting one changes the non-client
/// area.
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL DrawMenuBar(HWND window);
/// The screen rectangle of an item of the window's menu bar, or of an open
/// popup's item.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT index, RECT* rect);

// Test hook: the menu-loop state of the calling thread.
struct PlatMenuLoopState {
    bool active = false;       ///< a menu loop runs
    bool keyboard = false;     ///< entered from the keyboard
    HWND owner = nullptr;      ///< the window whose menu runs
    int barIndex = -1;         ///< highlighted menu-bar item
    HMENU openPopup = nullptr; ///< the innermost open popup, if any
    int popupIndex = -1;       ///< its highlighted item
};
PlatMenuLoopState platMenuLoopState();
