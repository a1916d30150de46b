#pragma once

class ilImage;

/// Page set-up and printing of the current picture on one page, fitted to
/// the printable area and centred. The chosen printer and margins are kept
/// for the run (not saved).
///
/// Ownership: the one instance is the platform's (`TpWinPrintManager::instance`).
/// Threads: UI thread.
class TpPrintManager {
public:
    virtual ~TpPrintManager();
    TpPrintManager(const TpPrintManager&) = delete;
    TpPrintManager& operator=(const TpPrintManager&) = delete;

    /// Asks for the printer and prints the picture (nothing for null); a
    /// failure is shown to the user, a cancelled dialog is not.
    virtual void print(ilImage* image) = 0;
    /// Asks for the printer and the margins.
    virtual void pageSetup() = 0;

protected:
    TpPrintManager() = default;
};
