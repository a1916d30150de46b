// The InkML reader over outside input, through a file as the importer
// reads it. Properties: a read fails cleanly or loads a document whose
// bounds are finite; a loaded document is written again and reads back
// with the same layers, and in each layer the same strokes with points and
// the same number of points.
#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDocumentSerializer.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/InkMLDocumentReader.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

/// For each layer, the point count of each stroke that has points.
std::vector<std::vector<size_t>> shapeOf(const Epos::Document& d) {
    std::vector<std::vector<size_t>> shape;
    for (const Epos::Layer& layer : d.items) {
        shape.emplace_back();
        for (const Epos::Stroke& stroke : layer.items)
            if (stroke.count() > 0)
                shape.back().push_back(stroke.count());
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Epos::setLogFileName(ktFuzz::scratchFolder() + "/epos.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ktFuzz::scratchFolder() + "/input.wac";
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
    InkMLDocumentReader reader(path.c_str());
    if (!reader.load())
        return 0;
    Epos::SharedPtr<Epos::Document> d = reader.document();
    for (const Epos::Point* corner : {&d->boundsMin.get(), &d->boundsMax.get()})
        KT_FUZZ_CHECK(std::isfinite(corner->x.get()) && std::isfinite(corner->y.get()));

    const std::string again = ktFuzz::scratchFolder() + "/again.wac";
    Epos::SharedPtr<Epos::InkMLDefinitions> definitions = reader.definitions();
    KT_FUZZ_CHECK(Epos::saveInkMLDocument(again.c_str(), d.get(), definitions.get()));
    InkMLDocumentReader second(again.c_str());
    KT_FUZZ_CHECK(second.load());
    KT_FUZZ_CHECK(shapeOf(*second.document().get()) == shapeOf(*d.get()));
    return 0;
}
