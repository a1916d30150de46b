#pragma once

// Small documents, folders and comparisons shared by the format tests.

#include "Application/FileIO/ktLayeredDocument.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ktUtil {
class TaskProgress;
}

namespace fixtures {

/// A fresh folder under the test temporary directory, removed with all it
/// holds when the object goes.
struct TempFolder {
    explicit TempFolder(const char* tag);
    ~TempFolder();
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> list() const;
    std::string path;
};

ktString::IString u8(const std::string& path);

/// A premultiplied 4-channel image whose pixels all differ, some
/// transparent, some half-transparent, some opaque.
ktDocumentImage patternImage(int32_t width, int32_t height, int32_t seed);
/// A grey coverage image.
ktDocumentImage greyImage(int32_t width, int32_t height, int32_t seed);
/// An image of one premultiplied pixel value (blue, green, red, alpha).
ktDocumentImage solidImage(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r,
                           uint8_t a);

/// A canvas of 48 x 32 with a paint layer in each blend mode, a mask and a
/// stencil layer (grey), a text layer with two styled runs, a hidden, a
/// locked and a partly off-canvas layer, an empty layer, notes, metadata and
/// a composite.
ktLayeredDocument richDocument();

/// What PSD keeps of the rich document: paint and text layers (the text
/// object dropped), hidden and locked ones, whole-pixel positions, every
/// blend mode and opacities that are multiples of 1/255.
ktLayeredDocument psdDocument();

/// The document of tests/data/small.kdm: four tiny layers (paint, text,
/// mask, empty), a note and two texts.
ktLayeredDocument kdmSample();

/// A named document whose layers are mostly flat.
struct NamedDocument {
    const char* name;
    ktLayeredDocument document;
};
/// Documents of flat stretches for byte-for-byte comparisons of saved
/// files: only empty layers, one painted block on a canvas-sized layer, a
/// fully painted layer, grey masks of one value with painted patches,
/// bands of solid colours (repeating, ending in a short strip), and layers
/// one pixel wide or high.
std::vector<NamedDocument> flatStretchDocuments();

/// A composite's rows read from a picture, as the stack hands them to a
/// save; `onRead` is told the first row of each read and may refuse it.
class PictureRows final : public ktDocumentRows {
public:
    explicit PictureRows(ktDocumentImage picture) : picture_(std::move(picture)) {}
    std::function<bool(int32_t first)> onRead;

    bool readRows(int32_t first, int32_t count, uint8_t* out) const override;

private:
    ktDocumentImage picture_;
};

/// A layered format as the tests write and read it: the whole read, the
/// read of its layers alone (no composite) and the read of its layers into
/// pages for a layer stack.
struct LayeredFormat {
    using Read = bool (*)(const ktString::IString&, ktLayeredDocument&, ktUtil::TaskProgress*,
                          ktString::CString&);
    const char* extension;
    bool (*write)(const ktLayeredDocument&, const ktString::IString&, ktString::CString&);
    Read read;
    Read readLayers;
    Read readLayerPages;
};
/// The layered TIFF and the Photoshop format.
std::span<const LayeredFormat> layeredFormats();

/// A 64-bit FNV-1a hash of saved bytes, to pin a file's exact bytes.
uint64_t bytesHash(const std::vector<uint8_t>& bytes);

/// What PSD keeps of a document: whole-pixel positions in the offset,
/// paint layers without text objects or notes.
ktLayeredDocument psdKept(const ktLayeredDocument& d);

/// Every attribute and text of every layer, the document's own fields and
/// the composite; layer pixels compared where they lie on the canvas plane
/// (the same picture may be cut to different boxes).
void expectSamePlacedDocument(const ktLayeredDocument& a, const ktLayeredDocument& b);

void expectSameImage(const ktDocumentImage& a, const ktDocumentImage& b);
void expectSameText(const ktDocumentText& a, const ktDocumentText& b);
/// Every attribute, the text and the pixels.
void expectSameLayer(const ktDocumentLayer& a, const ktDocumentLayer& b);
void expectSameDocument(const ktLayeredDocument& a, const ktLayeredDocument& b);

/// Runs a command line through the shell; its exit status and standard
/// output.
int run(const std::string& command, std::string* output = nullptr);
/// The absolute path of a Debian tool; fails the test when it is missing.
std::string tool(const char* name);

/// The pixels of an in-memory image as bytes (layer order); empty for
/// other images.
std::vector<uint8_t> bytesOf(const ilImageRef& image);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

/// Puts `to` where `bytes` holds `from` (4 bytes, in either byte order,
/// `to` in the same order): the way to make a file the writers refuse to
/// make. False, and nothing changed, unless `from` is found exactly once.
bool replaceOnce(std::vector<uint8_t>& bytes, uint32_t from, uint32_t to);
/// The same for a float's bits.
bool replaceOnce(std::vector<uint8_t>& bytes, float from, float to);

} // namespace fixtures
