#pragma once

#include "Application/Panes/TpPaneGenericItemRep.h"

/// A pane look with several complete four-state sets, one per variant of
/// the item (the brush pane's title, docked or floating), of which the
/// selected one shows. Select a variant before the item is first updated.
/// Threads: UI thread only.
class TpMultiStateGenericItemRep : public TpPaneGenericItemRep {
public:
    explicit TpMultiStateGenericItemRep(const ktString::CString& name);
    ~TpMultiStateGenericItemRep() override;

    /// Every variant's state, in the order added, then this look's.
    void setState(int state) override;
    /// Every variant's reset, in order, then the generic reset of this look.
    void reset() override;
    /// The cached picture of the state, else the selected variant's current
    /// picture, cached.
    ktUI::Image* imageForState(int state) override;

    /// Appends a variant (its four names set already); the look holds it.
    void addStateSet(TpPaneGenericItemRep* set);
    /// Shows the variant: its names and state colours become this look's,
    /// the pictures and colour shown so far are dropped, the look is dirty.
    void selectStateSet(int index);

    int currentSet() const { return currentSet_; }
    int stateSetCount() const { return stateSets_.size(); }

private:
    ktDynArrayOf<kt::RefPtr<TpPaneGenericItemRep>> stateSets_;
    int currentSet_ = -1;
};

/// The look as a multi-state look, or null for any other kind.
TpMultiStateGenericItemRep* asMultiStateGenericItemRep(ktUI::WindowLayoutItemRep* rep);
