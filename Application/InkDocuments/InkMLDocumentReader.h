#pragma once

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDocumentSerializer.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposSharedPtr.h"

#include <string>

/// Reads one InkML file into a new document and new (empty) definitions,
/// both in shared holders that outlive the reader when copies are taken.
/// Threads: one thread reads; `cancel` may come from another.
class InkMLDocumentReader {
public:
    explicit InkMLDocumentReader(const char* utf8Path);
    explicit InkMLDocumentReader(const char16_t* path);
    ~InkMLDocumentReader();
    InkMLDocumentReader(const InkMLDocumentReader&) = delete;
    InkMLDocumentReader& operator=(const InkMLDocumentReader&) = delete;

    /// Reads the file; the document's `loaded` flag.
    bool load();
    /// Stops a running read. True.
    bool cancel();

    Epos::SharedPtr<Epos::Document> document() const { return document_; }
    Epos::SharedPtr<Epos::InkMLDefinitions> definitions() const { return definitions_; }

private:
    std::string path_;
    Epos::SharedPtr<Epos::Document> document_;
    Epos::SharedPtr<Epos::InkMLDefinitions> definitions_;
    Epos::DocumentSerializer serializer_;
};
