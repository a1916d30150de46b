#pragma once

#include "Application/Panes/TpPaneGenericItemRep.h"

/// The look of a pane image item: four named state pictures read when their
/// state is first shown, as the pane looks do. The text look derives from
/// it and renders its pictures from text instead.
class TpPanImageItemRep : public TpPaneGenericItemRep {
public:
    explicit TpPanImageItemRep(const ktString::CString& name);
    ~TpPanImageItemRep() override;
};
