// The WPI pen-recording parser over outside input, through a file as the
// importer reads it. Properties: the parse ends (every skip moves forward);
// a parse that succeeds gives finite points and bounds that hold them.
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/WpiParser.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Epos::setLogFileName(ktFuzz::scratchFolder() + "/epos.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ktFuzz::scratchFolder() + "/input.wpi";
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
    Epos::WpiParser parser(path.c_str());
    Epos::SharedPtr<Epos::WpiDocument> d = parser.document();
    if (!d->loaded.get())
        return 0;
    const Epos::Point& low = d->boundsMin.get();
    const Epos::Point& high = d->boundsMax.get();
    for (const Epos::Layer& layer : d->items)
        for (const Epos::Stroke& stroke : layer.items) {
            KT_FUZZ_CHECK(stroke.count() > 0);
            for (const Epos::Point& p : stroke.items) {
                KT_FUZZ_CHECK(std::isfinite(p.x.get()) && std::isfinite(p.y.get()));
                KT_FUZZ_CHECK(p.x.get() >= low.x.get() && p.x.get() <= high.x.get());
                KT_FUZZ_CHECK(p.y.get() >= low.y.get() && p.y.get() <= high.y.get());
            }
        }
    return 0;
}
