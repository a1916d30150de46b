#pragma once

#include "Application/Shell/TpPrintManager.h"
#include "Components/Platform/Printing/Printing.h"

#include <cstdint>

/// Printing through the system's print and page set-up dialogs. Margins are
/// in thousandths of an inch; 0 means not set (the page set-up then opens
/// with half an inch on every side, while printing uses none). The picture
/// is placed at full printable width or height, whichever keeps it on the
/// page, centred in the other direction.
class TpWinPrintManager : public TpPrintManager {
public:
    /// The program's print manager, made on first use and kept for the run.
    static TpWinPrintManager* instance();

    TpWinPrintManager();
    /// Frees the kept printer choice.
    ~TpWinPrintManager() override;

    void print(ilImage* image) override;
    void pageSetup() override;
    /// Whether the page set-up can ask for anything here (see pageSetup).
    static bool canSetUpPage();

    /// Prints the bottom-up 32-bit DIB on one page after the print dialog;
    /// true when printed or when the dialog was cancelled.
    bool printImage(HWND owner, const BITMAPINFO* info, const void* pixels);

    struct Margins {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    const Margins& margins() const { return margins_; }

    /// Where a picture of that size goes in a printable area of A x B
    /// device pixels at the resolutions (dx, dy): full width and vertically
    /// centred when it fits that way, else full height and horizontally
    /// centred.
    static RECT placement(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight,
                          int32_t dpiX, int32_t dpiY);

private:
    HGLOBAL devMode_ = nullptr;
    HGLOBAL devNames_ = nullptr;
    Margins margins_;
    HWND owner_ = nullptr;
};
