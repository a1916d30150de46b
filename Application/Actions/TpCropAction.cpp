/*
 * Ties the shared selection action to the crop tool's id and supplies new instances of itself.
 */
#include "Application/Actions/TpCropAction.h"

#include "Application/Actions/TpToolIds.h"

TpCropAction::TpCropAction(bool addToPending) : TpSelectActionBase(addToPending, TpToolId::kCrop) {}

TpCropAction::~TpCropAction() = default;

// Passes addToPending as false, unlike the constructor's default.
ktPersistentAction* TpCropAction::newInstance() {
    return new TpCropAction(false);
}
