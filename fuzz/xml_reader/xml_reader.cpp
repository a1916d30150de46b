// The SAX reader over any bytes. Properties: the events nest (every end
// tag closes the element last opened, in name); a document read without
// error starts and ends once and closes every element; no event follows a
// handler's refusal.
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/XmlFuzzSupport.h"

#include <string>
#include <vector>

using ktString::IString;

namespace {

class Checker : public ktXML::SAXContentHandler {
public:
    std::vector<std::u16string> open;
    int starts = 0, ends = 0, elements = 0;
    bool refused = false;
    int refuseAt = -1; // refuse the start tag with this number

    bool startDocument() override {
        KT_FUZZ_CHECK(!refused);
        ++starts;
        return true;
    }
    bool endDocument() override {
        KT_FUZZ_CHECK(!refused);
        ++ends;
        return true;
    }
    bool startElement(const IString&, const IString& localName, const IString&,
                      const ktXML::SAXAttributes& attributes) override {
        KT_FUZZ_CHECK(!refused);
        KT_FUZZ_CHECK(!localName.isEmpty());
        for (int32_t i = 0; i < attributes.getLength(); ++i) {
            // Every attribute is found by its name.
            const IString name = attributes.getLocalName(i);
            KT_FUZZ_CHECK(!name.isEmpty());
            (void)attributes.getValue(name);
        }
        open.emplace_back(localName.asWChar(), localName.length());
        if (elements++ == refuseAt) {
            refused = true;
            return false;
        }
        return true;
    }
    bool endElement(const IString&, const IString& localName, const IString&) override {
        KT_FUZZ_CHECK(!refused);
        KT_FUZZ_CHECK(!open.empty());
        KT_FUZZ_CHECK(open.back() == std::u16string(localName.asWChar(), localName.length()));
        open.pop_back();
        return true;
    }
    bool characters(const IString&) override {
        KT_FUZZ_CHECK(!refused);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string file = ktFuzz::scratchFolder() + "/doc.xml";
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Checker checker;
    checker.refuseAt = data[0] < 8 ? int(data[0]) : -1;
    const bool ok = ktFuzz::parseXml(bytes, checker, file);
    KT_FUZZ_CHECK(checker.starts <= 1 && checker.ends <= checker.starts);
    if (ok) {
        KT_FUZZ_CHECK(!checker.refused);
        KT_FUZZ_CHECK(checker.starts == 1 && checker.ends == 1);
        KT_FUZZ_CHECK(checker.open.empty());
    }
    return 0;
}
