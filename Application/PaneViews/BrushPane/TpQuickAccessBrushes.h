#pragma once

#include "Application/PaneViews/BrushPane/IQuickAccessBrushesDataProvider.h"

/// The brush pane's records read from the brush lists of the installed
/// preset source (the quick-access ids as last read, every set with its
/// brushes): each brush's id, display name and its three icon states, the
/// disabled look left without a picture.
/// Threads: UI thread only.
class TpQuickAccessBrushes : public IQuickAccessBrushesDataProvider {
public:
    TpQuickAccessBrushes();
    ~TpQuickAccessBrushes() override;

    void quickAccessBrushes(TpBrushItemInfoList& records, bool refresh) override;
    bool brushSets(TpBrushGroupInfoList& records) override;
    /// The record of one brush; false (record untouched) without a preset
    /// source.
    bool brushRecord(int32_t presetId, TpBrushItemInfo& record) const;
};
