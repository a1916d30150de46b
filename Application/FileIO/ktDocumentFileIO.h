#pragma once

#include "Application/FileIO/ktImageFileIO.h"

/// A plug-in whose format is read (and written) as whole documents through
/// the functions of its codec; its picture is the document's composite, or
/// its layers flattened.
/// Threads: one call at a time.
class ktDocumentFileIO : public ktImageFileIO {
public:
    struct Codec {
        /// The format name `readImage` gives.
        const char* formatName;
        bool layered;
        bool (*hasSignature)(const ktString::IString& fileName);
        bool (*read)(const ktString::IString& fileName, ktLayeredDocument& document,
                     ktUtil::TaskProgress* progress, ktString::CString& error);
        /// Null for a format that is only read.
        bool (*write)(const ktLayeredDocument& document, const ktString::IString& fileName,
                      ktUtil::TaskProgress* progress, ktString::CString& error);
        /// Null: the information is that of the document read.
        bool (*readInfo)(const ktString::IString& fileName, ImageFileInfo& info,
                         ktString::CString& error);
        /// Reads the layers without the file's picture (the composite stays
        /// empty); null: `read`.
        bool (*readLayers)(const ktString::IString& fileName, ktLayeredDocument& document,
                           ktUtil::TaskProgress* progress, ktString::CString& error) = nullptr;
        /// Reads the layers for a layer stack, their pixels in pages where
        /// the format can; null: `readLayers`.
        bool (*readLayerPages)(const ktString::IString& fileName, ktLayeredDocument& document,
                               ktUtil::TaskProgress* progress, ktString::CString& error) = nullptr;
    };

    explicit ktDocumentFileIO(const Codec& codec);

    bool canRead() const override { return true; }
    bool canWrite() const override { return codec_.write != nullptr; }
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return codec_.layered; }
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
    bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress) override;
    bool readDocumentLayers(const ktString::IString& fileName, ktLayeredDocument& document,
                            ktUtil::TaskProgress* progress) override;
    bool readDocumentLayerPages(const ktString::IString& fileName, ktLayeredDocument& document,
                                ktUtil::TaskProgress* progress) override;
    bool writeDocument(const ktLayeredDocument& document, const ktString::IString& fileName,
                       ktUtil::TaskProgress* progress) override;

private:
    Codec codec_;
};
