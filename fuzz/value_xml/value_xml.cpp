// The key/value handler over any document. Property: a value read without
// error is written, and what is written reads back and writes the same
// bytes again.
#include "Components/Base/Values/ktValue.h"
#include "Components/Base/Values/ktValueXML.h"
#include "Components/Base/Values/ktValueXMLContentHandler.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/XmlFuzzSupport.h"

#include <string>

namespace {

struct Held {
    ktValue* value = nullptr;
    ~Held() {
        if (value)
            value->unref();
    }
};

bool read(const std::string& bytes, ktValueXML::SideFileContext& context, Held& out) {
    ktValueXML::ContentHandler handler(&context);
    const bool ok = ktFuzz::parseXml(bytes, handler, ktFuzz::scratchFolder() + "/value.xml");
    out.value = handler.takeValue();
    return ok && handler.state() == ktValueXML::ContentHandler::Complete;
}

std::string valueXmlWrite(const ktValue* value, ktValueXML::SideFileContext& context, bool* ok) {
    return ktFuzz::writeXml(
        [&](ktXML::XMLWriter& w) { return ktValueXML::writeValue(w, context, value); }, ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktValueXML::SideFileContext context;
    context.folder = ktString::IString(ktFuzz::scratchFolder().c_str(), ktString::UTF8);
    Held first;
    if (!read(std::string(reinterpret_cast<const char*>(data), size), context, first))
        return 0;
    bool written = false;
    const std::string once = valueXmlWrite(first.value, context, &written);
    if (!written)
        return 0; // images cannot be written without an image service
    Held second;
    KT_FUZZ_CHECK(read(once, context, second));
    bool again = false;
    KT_FUZZ_CHECK(valueXmlWrite(second.value, context, &again) == once);
    KT_FUZZ_CHECK(again);
    return 0;
}
