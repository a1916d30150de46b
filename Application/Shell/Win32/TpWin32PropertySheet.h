#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>

/// The base of the program's property sheets (the preferences). Subclasses
/// give the pages (their count, the sheet's caption and each page's dialog
/// template); the pages share one page procedure that turns their
/// notifications into the operations below.
///
/// At most one sheet is shown at a time in the process.
///
/// Ownership: whoever made it. Threads: UI thread.
class TpWin32PropertySheet {
public:
    TpWin32PropertySheet();
    virtual ~TpWin32PropertySheet();
    TpWin32PropertySheet(const TpWin32PropertySheet&) = delete;
    TpWin32PropertySheet& operator=(const TpWin32PropertySheet&) = delete;

    virtual int32_t pageCount() = 0;
    virtual ktString::IString caption() = 0;
    /// The dialog template of a page (a name or MAKEINTRESOURCEW of an id).
    virtual LPCWSTR pageTemplate(int32_t index) = 0;
    virtual void beforeShow(PROPSHEETHEADERW& header);
    virtual LRESULT onApply(HWND page);
    virtual void onHelp(HWND page);
    virtual LRESULT onKillActive(HWND page);
    /// 0 lets the sheet be cancelled.
    virtual LRESULT onQueryCancel(HWND page);
    /// `notFromCloseBox` is false when the close box asked.
    virtual void onReset(HWND page, bool notFromCloseBox);
    virtual LRESULT onSetActive(HWND page);
    virtual LRESULT onPageCommand(HWND page, WPARAM wParam, LPARAM lParam);
    virtual LRESULT onPageInit(HWND page);
    /// Dispatches the PSN_ codes to the operations above; true stores
    /// `result` as the notification's answer.
    virtual bool onPageNotify(HWND page, NMHDR* header, LRESULT& result);

    /// 1 when the sheet was closed with OK, 2 when it was cancelled, -1 when
    /// it could not be shown (no pages, or another sheet is shown).
    int32_t show(HWND parent);
    /// The page's index (PSM_HWNDTOINDEX).
    int32_t pageIndexOf(HWND page) const;

    static int32_t firstCheckedRadioOnPage(HWND page, int32_t firstId, int32_t lastId);
    static bool getPageItemFloat(HWND page, int32_t id, float& value);
    /// The value is stored only when the text is a number.
    static bool getPageItemInt(HWND page, int32_t id, int32_t& value);
    static bool getPageItemUInt(HWND page, int32_t id, uint32_t& value);
    static bool setPageItemFloat(HWND page, int32_t id, float value, int32_t decimals,
                                 bool trimZeros);

    /// The sheet being shown, or null.
    static TpWin32PropertySheet* shownSheet();

    int32_t startPage = 0;
    HWND sheetWindow() const { return sheetWindow_; }
    bool isCentred() const { return centred_; }
    bool wasCancelled() const { return cancelled_; }

private:
    static INT_PTR pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    static int sheetCallback(HWND sheet, UINT message, LPARAM lParam);

    HWND sheetWindow_ = nullptr;
    bool centred_ = false;
    int32_t pageCount_ = 0;
    bool cancelled_ = false;
};
