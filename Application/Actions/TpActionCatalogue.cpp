/*
 * Binds fixed command names to factories, so that an action can be rebuilt from a name, a
 * parameter dictionary and a list of events. The names entered here cover undo, redo, file
 * commands and adding an image; registerCommandCatalogue then gets the same registry. A name is
 * matched by spelling alone, so "AddImage" has to equal what the class answers from getName.
 */
#include "Application/Actions/TpActionCatalogue.h"

#include "Application/Actions/TpAddImageAction.h"
#include "Application/Actions/TpCommandCatalogue.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpUndoAction.h"

void registerActionCatalogue() {
    ktActionRegistry& registry = ktActionRegistry::instance();
    (void)registry.registerFactory("Redo", &makeCatalogueAction<TpRedoAction>);
    (void)registry.registerFactory("Undo", &makeCatalogueAction<TpUndoAction>);
    (void)registry.registerFactory("SaveFileAs", &makeCatalogueAction<TpSaveFileAsAction>);
    (void)registry.registerFactory("SaveFile", &makeCatalogueAction<TpSaveFileAction>);
    (void)registry.registerFactory("FileNew", &makeCatalogueAction<TpFileNewAction>);
    (void)registry.registerFactory("FileNext", &makeCatalogueAction<TpFileNextAction>);
    (void)registry.registerFactory("FilePrev", &makeCatalogueAction<TpFilePrevAction>);
    (void)registry.registerFactory("OpenFile", &makeCatalogueAction<TpOpenFileAction>);
    (void)registry.registerFactory("AddImage", &makeCatalogueAction<TpAddImageAction>);
    registerCommandCatalogue(registry);
}
