#pragma once

#include "Application/Shell/TpUpdateMonitor.h"
#include "Components/Platform/Base/Base.h"

#include <mutex>

/// The update monitor of this platform: a recursive lock, and the four
/// dialogs of the program's resources (5551 to 5554, each with icon 201)
/// shown modally over the main window, each answering with the button
/// pressed (3 when closed).
class TpWinUpdateMonitor : public TpUpdateMonitor {
public:
    /// The monitor, made on first use (which also makes the web links) and
    /// kept until exit.
    static TpWinUpdateMonitor* instance();

    TpWinUpdateMonitor();
    ~TpWinUpdateMonitor() override;

    static constexpr int kNewUpdate = 5551;
    static constexpr int kNoUpdate = 5552;
    static constexpr int kNoConnection = 5553;
    static constexpr int kNoNewUpdate = 5554;

protected:
    void lock() override;
    void unlock() override;
    void reportNoConnection() override;
    void reportNoUpdate() override;
    bool askToOpenNewUpdate() override;
    bool askToOpenMostRecentUpdate() override;
    ktString::IString updateAddress() override;

    /// Shows the dialog; the number of the button that ended it, 3 when
    /// closed, -1 when it could not be shown.
    virtual int showDialog(int id);

private:
    std::recursive_mutex mutex_;
};
