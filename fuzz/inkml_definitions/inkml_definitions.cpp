// The InkML definitions over outside input (a `definitions` element).
// Properties: reading never fails uncleanly; definitions that read are
// written again and read back with as many trace formats, channels,
// brushes and contexts, and with every context's references resolved.
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/EposXml.h"
#include "fuzz/support/FuzzSupport.h"

#include <tinyxml.h>

#include <string>

namespace {

size_t channelCount(const Epos::InkMLDefinitions& d) {
    size_t n = 0;
    for (const Epos::TraceFormat& f : d.traceFormats)
        n += f.channels.size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Epos::setLogFileName(ktFuzz::scratchFolder() + "/epos.log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Deep nesting is refused before parsing by the file reader; here the
    // input is bounded instead.
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int depth = 0;
    for (char c : text)
        if (c == '<' && ++depth > 200)
            return 0;
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    TiXmlElement* element = doc.FirstChildElement("definitions");
    if (doc.Error() || !element)
        return 0;
    Epos::InkMLDefinitions first;
    if (!first.DeSerialize(element))
        return 0;

    TiXmlDocument out;
    TiXmlElement* root = Epos::addChildElement(&out, std::string("ink"));
    KT_FUZZ_CHECK(first.Serialize(root));
    TiXmlPrinter printer;
    out.Accept(&printer);
    TiXmlDocument reread;
    reread.Parse(printer.CStr());
    KT_FUZZ_CHECK(!reread.Error());
    Epos::InkMLDefinitions second;
    KT_FUZZ_CHECK(
        second.DeSerialize(reread.FirstChildElement("ink")->FirstChildElement("definitions")));
    KT_FUZZ_CHECK(second.traceFormats.size() == first.traceFormats.size());
    KT_FUZZ_CHECK(channelCount(second) == channelCount(first));
    KT_FUZZ_CHECK(second.brushes.size() == first.brushes.size());
    KT_FUZZ_CHECK(second.contexts.size() == first.contexts.size());
    auto a = first.contexts.begin();
    for (const Epos::TraceContext& c : second.contexts) {
        KT_FUZZ_CHECK((c.brush.get() == nullptr) == (a->brush.get() == nullptr));
        KT_FUZZ_CHECK((c.traceFormat.get() == nullptr) == (a->traceFormat.get() == nullptr));
        ++a;
    }
    return 0;
}
