#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUILayoutItemVisitContext.h"

namespace ktUI {

/// A walk for an arbitrary purpose (finding an item, shifting children,
/// collecting tool tips): visitItem is called once for every item the walk
/// reaches, invisible ones included. Each concrete context passes a fixed
/// identifier, used only in diagnostics.
class IWindowCustomVisitContext : public ILayoutItemVisitContext {
public:
    ~IWindowCustomVisitContext() override;

    /// Called for every item reached; nothing by default.
    virtual void visitItem(WindowLayoutItem* item);

    const ktString::CString id;

protected:
    explicit IWindowCustomVisitContext(const char* contextId, Window* visitWindow = nullptr)
        : ILayoutItemVisitContext(VisitKind::Custom, visitWindow), id(contextId) {}
};

} // namespace ktUI
