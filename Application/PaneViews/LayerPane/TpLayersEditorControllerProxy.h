#pragma once

#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"

/// The layers editor logic bound to the layer pane: it answers the logic's
/// window hooks through the pane and its controller.
/// Ownership: the layer pane controller. Threads: UI thread only.
class TpLayersEditorControllerProxy : public TpLayersEditorController {
public:
    TpLayersEditorControllerProxy();
    ~TpLayersEditorControllerProxy() override;

    void onPreferencesReset(int32_t kinds) override;
    bool rowScreenPosition(int32_t position, int& x, int& y) override;
    bool isVisible() override;
    /// The pane rebuilds its rows (without forcing).
    void refresh(bool relayout, bool force) override;
    void updateCursor() override;
    /// A floating selection is ended before the change, and the selection
    /// tool follows the current layer after it.
    void willChangeLayers() override;
    void didChangeLayers() override;
};
