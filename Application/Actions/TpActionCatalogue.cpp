#include "Application/Actions/TpActionCatalogue.h"

#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpUndoAction.h"

void registerActionCatalogue() {
    ktActionRegistry& registry = ktActionRegistry::instance();
    (void)registry.registerFactory("Redo", &makeCatalogueAction<TpRedoAction>);
    (void)registry.registerFactory("Undo", &makeCatalogueAction<TpUndoAction>);
}
