// The body of a brush preset over any document, read as the preset store's
// envelope reads it (<brush> and <default> choose the target). Property:
// the parameters read write a body that reads back into parameters that
// write the same bytes.
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Base/Values/TpBrushPresetBody.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/XmlFuzzSupport.h"

#include <string>

using ktString::IString;

namespace {

class BrushHandler : public ktXML::SAXContentHandler {
public:
    bool startElement(const IString&, const IString& name, const IString&,
                      const ktXML::SAXAttributes& a) override {
        if (ktXML::equalsIgnoreCase(name, u"brush"))
            target_ = &current;
        else if (ktXML::equalsIgnoreCase(name, u"default"))
            target_ = &defaults;
        else
            (void)readBrushBodyElement(name, a, target_);
        return true;
    }
    TpBrushParameters current;
    TpBrushParameters defaults;

private:
    TpBrushParameters* target_ = nullptr;
};

std::string brushPresetWrite(const BrushHandler& h) {
    bool ok = false;
    std::string bytes = ktFuzz::writeXml(
        [&](ktXML::XMLWriter& w) {
            return w.startElement(u"preset") && w.startElement(u"brush") &&
                   writeBrushParameters(w, h.current) && w.endElement() &&
                   w.startElement(u"default") && writeBrushParameters(w, h.defaults) &&
                   w.endElement() && w.endElement();
        },
        &ok);
    KT_FUZZ_CHECK(ok);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = ktFuzz::scratchFolder() + "/brush.xml";
    BrushHandler first;
    (void)ktFuzz::parseXml(std::string(reinterpret_cast<const char*>(data), size), first, file);
    const std::string once = brushPresetWrite(first);
    BrushHandler second;
    KT_FUZZ_CHECK(ktFuzz::parseXml(once, second, file));
    KT_FUZZ_CHECK(brushPresetWrite(second) == once);
    return 0;
}
