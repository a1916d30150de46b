#pragma once

class TpSketchDocument;

/// The holder of the open document. One process-wide instance, made on
/// first use and never freed.
/// Threads: UI thread.
class TpSketchDocumentManager {
public:
    static TpSketchDocumentManager& instance();

    /// The open document, or null.
    TpSketchDocument* current() const { return current_; }
    /// Makes a new document the open one. The previous pointer is
    /// overwritten, not freed: the caller deletes the old one first.
    TpSketchDocument* newDocument();
    /// Deletes the document (when not null) and clears the pointer; true.
    bool deleteDocument(TpSketchDocument* document);

private:
    TpSketchDocumentManager() = default;
    TpSketchDocument* current_ = nullptr;
};
