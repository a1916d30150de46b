#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpPaintCoreInfoController;

/// The "PaintCore Info" window (template 2001, modeless, made hidden):
/// one value item per number, "Force Update" refreshing them through the
/// controller; the close box hides it.
/// Threads: UI thread.
class TpWin32PaintCoreInfoDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2001;
    static constexpr int32_t kSmartImageCount = 1173;
    static constexpr int32_t kPagedOut = 1177;
    static constexpr int32_t kMisses = 1178;
    static constexpr int32_t kHits = 1179;
    static constexpr int32_t kHitRatio = 1180;
    static constexpr int32_t kCacheSize = 1181;
    static constexpr int32_t kMemoryImageCount = 1184;
    static constexpr int32_t kMaxCacheSize = 1185;
    static constexpr int32_t kUpdateCount = 1187;
    static constexpr int32_t kForceUpdate = 1175;

    explicit TpWin32PaintCoreInfoDialog(TpPaintCoreInfoController* controller);

    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onClose() override;

    /// "%.1f%%" of the percentage.
    void setPercent(int32_t id, float percent);
    /// An unsigned decimal.
    void setCount(int32_t id, uint32_t value);
    /// "%uK".
    void setKilobytes(int32_t id, uint32_t kilobytes);

private:
    TpPaintCoreInfoController* controller_;
};
