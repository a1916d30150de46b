#pragma once

#include "Application/Selection/TpSelect.h"

#include "Application/Document/TpCanvasCursor.h"

/// The lasso selection tool, tool 8 ("LassoTool"): the pen draws a free
/// outline, smoothed by the paint core, of at most 16382 points; the
/// selection floats with the pixels inside the outline.
/// Ownership: the tool manager. Threads: UI thread.
class TpLassoSelect : public TpSelect {
public:
    static constexpr int kId = 8;

    explicit TpLassoSelect(ktToolManager* manager);
    ~TpLassoSelect() override;

    int id() const override { return kId; }
    const char* name() const override { return "LassoTool"; }
    ktString::IString modeImageName() const override;

protected:
    TpSelectActionBase* createAction() override;
    bool addOutlinePoint(float x, float y) override;
    ilImageRef extractSelection(int32_t& x, int32_t& y) override;
    /// The pixels under the selection mask; the box shrinks to them.
    ilImageRef copySelectedPixels(int32_t& x, int32_t& y) override;
    int32_t ownCursor() const override { return TpCanvasCursor::Lasso; }

private:
    float lastX_ = 0.0f, lastY_ = 0.0f;
};
