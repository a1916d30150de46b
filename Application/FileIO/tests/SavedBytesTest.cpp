// Saving flat stretches cheaply must not change a byte of the files: a
// layered TIFF whose flat strips are copied equals the one encoding every
// strip, and PSD files keep the bytes they had before their writer stopped
// copying whole images.
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/FileIO/ktPsdFormatPrivate.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct SavedBytesSharing {
    ~SavedBytesSharing() {
        ktTiffSupport::shareFlatStrips(true);
        ktPsd::shareFlatChannels(true);
    }
};

} // namespace

TEST(SavedBytes, LayeredTiffWithCopiedFlatStripsEqualsEveryStripEncoded) {
    TempFolder folder("saved-tiff");
    SavedBytesSharing restore;
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        const std::string plain = folder.file("plain.tif"), shared = folder.file("shared.tif");
        ktString::CString error;
        ktTiffSupport::shareFlatStrips(false);
        ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(plain), nullptr, error))
            << error.asChar();
        ktTiffSupport::shareFlatStrips(true);
        const uint64_t copiedBefore = ktTiffSupport::flatStripsCopied();
        ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(shared), nullptr, error))
            << error.asChar();
        const uint64_t copied = ktTiffSupport::flatStripsCopied() - copiedBefore;
        const std::vector<uint8_t> expected = readFile(plain), got = readFile(shared);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(expected == got) << "the files differ";
        // Every flat document has canvas-wide flat stretches to copy.
        if (std::strcmp(named.name, "rich") != 0) {
            EXPECT_GT(copied, 0u);
        }

        ktLayeredDocument back;
        ASSERT_TRUE(ktLayeredTiff::read(u8(shared), back, nullptr, error)) << error.asChar();
        ASSERT_EQ(back.layers.size(), named.document.layers.size());
        for (size_t i = 0; i < back.layers.size(); ++i)
            expectSameImage(back.layers[i].image, named.document.layers[i].image);
        expectSameImage(back.composite, named.document.flatten());
    }
}

TEST(SavedBytes, PsdFilesKeepTheirBytes) {
    // Hashes of the files the writer makes (the merged image laid over
    // white); raw and run-length channels, whose bytes depend on no
    // compression library.
    const struct {
        const char* name;
        uint64_t raw, runLength;
    } expected[] = {
        {"empty layers", 0x955ecce943ba7cb0ull, 0x53b8379e530e21f0ull},
        {"one painted page", 0x813edb1e7deebef7ull, 0x13da2b23f76076ccull},
        {"full painted layer", 0x9c292963c8b4f4c3ull, 0x60ebd44de6d7f23aull},
        {"masks", 0xf9cda39729697fecull, 0xff142fa891fffd64ull},
        {"bands", 0xc5a494d461772598ull, 0x6ef9534a9a4b5874ull},
        {"thin layers", 0x7dcf154db9d6b0ccull, 0x3b596f5123640037ull},
    };
    const std::vector<NamedDocument> documents = flatStretchDocuments();
    ASSERT_EQ(documents.size(), std::size(expected));
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(documents[i].name);
        ASSERT_STREQ(documents[i].name, expected[i].name);
        ktString::CString error;
        std::vector<uint8_t> raw, runLength, zip;
        ASSERT_TRUE(ktPsd::writeToMemory(documents[i].document, raw, error,
                                         ktPsd::ChannelCompression::Raw));
        ASSERT_TRUE(ktPsd::writeToMemory(documents[i].document, runLength, error,
                                         ktPsd::ChannelCompression::RunLength));
        EXPECT_EQ(bytesHash(raw), expected[i].raw);
        EXPECT_EQ(bytesHash(runLength), expected[i].runLength);

        // The predicted channels come back as the layers' pixels.
        ASSERT_TRUE(ktPsd::writeToMemory(documents[i].document, zip, error));
        ktLayeredDocument back;
        ASSERT_TRUE(ktPsd::readFromMemory(zip.data(), zip.size(), back, error))
            << error.asChar();
        ktLayeredDocument rawBack;
        ASSERT_TRUE(ktPsd::readFromMemory(raw.data(), raw.size(), rawBack, error));
        ASSERT_EQ(back.layers.size(), rawBack.layers.size());
        for (size_t l = 0; l < back.layers.size(); ++l)
            expectSameImage(back.layers[l].image, rawBack.layers[l].image);
        expectSameImage(back.composite, rawBack.composite);
    }
}

TEST(SavedBytes, PsdWithReusedFlatChannelsEqualsEveryChannelEncoded) {
    // Layers of one value (empty, filled, masks, bands of one colour) in
    // every compressing channel code: the file that reuses the encoded
    // bytes of a one-value channel equals the file that encodes every
    // channel, byte for byte.
    SavedBytesSharing restore;
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    for (const NamedDocument& named : documents) {
        for (const ktPsd::ChannelCompression compression :
             {ktPsd::ChannelCompression::ZipPredicted, ktPsd::ChannelCompression::Zip,
              ktPsd::ChannelCompression::RunLength}) {
            SCOPED_TRACE(std::string(named.name) + ", channel code " +
                         std::to_string(int(compression)));
            ktString::CString error;
            std::vector<uint8_t> plain, shared;
            ktPsd::shareFlatChannels(false);
            ASSERT_TRUE(ktPsd::writeToMemory(named.document, plain, error, compression));
            ktPsd::shareFlatChannels(true);
            const uint64_t before = ktPsd::flatChannelsReused();
            ASSERT_TRUE(ktPsd::writeToMemory(named.document, shared, error, compression));
            ASSERT_FALSE(plain.empty());
            EXPECT_TRUE(plain == shared) << "the files differ";
            // A white paper layer: its four channels are one value.
            if (std::strcmp(named.name, "full painted layer") == 0) {
                EXPECT_GT(ktPsd::flatChannelsReused(), before);
            }
        }
    }
}
