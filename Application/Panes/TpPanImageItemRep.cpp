/*
 * Adds no behaviour to the generic look, just a type TpPanImageItem can test for.
 */
#include "Application/Panes/TpPanImageItemRep.h"

TpPanImageItemRep::TpPanImageItemRep(const ktString::CString& name) : TpPaneGenericItemRep(name) {}

TpPanImageItemRep::~TpPanImageItemRep() = default;
