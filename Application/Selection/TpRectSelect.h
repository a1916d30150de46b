#pragma once

#include "Application/Selection/TpSelect.h"

#include "Application/Document/TpCanvasCursor.h"

/// The rectangle selection tool, tool 2 ("SelectTool"): the pen drags a
/// rectangle from its down point; the selection floats.
/// Ownership: the tool manager. Threads: UI thread.
class TpRectSelect : public TpSelect {
public:
    static constexpr int kId = 2;

    explicit TpRectSelect(ktToolManager* manager);
    ~TpRectSelect() override;

    int id() const override { return kId; }
    const char* name() const override { return "SelectTool"; }
    ktString::IString modeImageName() const override;

protected:
    TpSelectActionBase* createAction() override;
    /// The rectangle from the first point to this one (clamped to the
    /// canvas); the box's origin is its lower-left corner.
    bool addOutlinePoint(float x, float y) override;
    ilImageRef copySelectedPixels(int32_t& x, int32_t& y) override;
    /// While the view is not turned the rectangle frees exactly its box:
    /// the polygon fill would shade its rows by their fractional coverage.
    void fillOutlineMask(const std::vector<float>& viewPoints) override;
    int32_t ownCursor() const override { return TpCanvasCursor::Select; }
};
