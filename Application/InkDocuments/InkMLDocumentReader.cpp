/*
 * Ties one file path to a fresh document, its definitions and the serializer that fills them when
 * loading is asked for.
 */
#include "Application/InkDocuments/InkMLDocumentReader.h"

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDualString.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"

namespace {
std::string inkmlReaderPathOf(const char16_t* path) {
    Epos::DualString text(path);
    const char* utf8 = text.asUtf8();
    return utf8 ? utf8 : "";
}
} // namespace

// The serializer takes the raw document pointer, so the document must be declared, and thus built,
// before it.
InkMLDocumentReader::InkMLDocumentReader(const char* utf8Path)
    : path_(utf8Path ? utf8Path : ""), document_(new Epos::Document),
      definitions_(new Epos::InkMLDefinitions), serializer_(document_.get()) {}

InkMLDocumentReader::InkMLDocumentReader(const char16_t* path)
    : InkMLDocumentReader(inkmlReaderPathOf(path).c_str()) {}

InkMLDocumentReader::~InkMLDocumentReader() = default;

// The document's flag, not the serializer's result, decides success.
bool InkMLDocumentReader::load() {
    (void)serializer_.DeSerialize(path_.c_str(), definitions_.get());
    return document_->loaded.get();
}

bool InkMLDocumentReader::cancel() {
    return serializer_.cancel();
}
