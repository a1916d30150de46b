#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushGroupInfo.h"

/// Where the brush pane's trees get their brushes: the quick-access brushes
/// of the icon column and the brush sets of the library, as records the
/// layouts refill their icons from. The brush pane controller answers it.
/// Threads: UI thread only.
class IQuickAccessBrushesDataProvider {
public:
    virtual ~IQuickAccessBrushesDataProvider();
    /// Replaces the records with one per quick-access brush, in order; with
    /// refresh, the quick-access list is read from the library again first.
    virtual void quickAccessBrushes(TpBrushItemInfoList& records, bool refresh) = 0;
    /// Replaces the records with one per brush set, in library order, each
    /// with its brushes in set order; true.
    virtual bool brushSets(TpBrushGroupInfoList& records) = 0;

protected:
    IQuickAccessBrushesDataProvider() = default;
    IQuickAccessBrushesDataProvider(const IQuickAccessBrushesDataProvider&) = default;
    IQuickAccessBrushesDataProvider& operator=(const IQuickAccessBrushesDataProvider&) = default;
};
