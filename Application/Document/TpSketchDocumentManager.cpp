/*
 * Keeps the pointer to the open document in a heap-allocated singleton; no static destructor tears
 * it down at exit, so late callers can still reach it.
 */
#include "Application/Document/TpSketchDocumentManager.h"

#include "Application/Document/TpSketchDocument.h"

TpSketchDocumentManager& TpSketchDocumentManager::instance() {
    static TpSketchDocumentManager* manager = new TpSketchDocumentManager;
    return *manager;
}

TpSketchDocument* TpSketchDocumentManager::newDocument() {
    current_ = new TpSketchDocument;
    return current_;
}

bool TpSketchDocumentManager::deleteDocument(TpSketchDocument* document) {
    delete document;
    current_ = nullptr;
    return true;
}
