// The writer and the reader together. Property: any text written as an
// attribute value or as an element's text reads back exactly, but for the
// characters XML cannot hold, which read back as U+FFFD and are counted by
// the writer; the file is always well-formed.
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/XmlFuzzSupport.h"

#include <string>
#include <vector>

using ktString::IString;

namespace {

// What the reader gives back for a text the writer wrote: characters XML
// cannot hold become U+FFFD, everything else reads back as it was.
std::u16string expected(const std::u16string& in, int* replaced) {
    std::u16string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            out += c;
            out += in[++i];
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE ||
                   c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            ++*replaced;
        } else {
            out += c;
        }
    }
    return out;
}

class Collector : public ktXML::SAXContentHandler {
public:
    std::u16string attribute, text;
    bool inText = false;
    bool startElement(const IString&, const IString& localName, const IString&,
                      const ktXML::SAXAttributes& attributes) override {
        if (localName == IString(u"e"))
            for (int32_t i = 0; i < attributes.getLength(); ++i)
                if (attributes.getLocalName(i) == IString(u"v")) {
                    const IString v = attributes.getValue(i);
                    attribute.assign(v.asWChar(), v.length());
                }
        inText = localName == IString(u"t");
        return true;
    }
    bool endElement(const IString&, const IString&, const IString&) override {
        inText = false;
        return true;
    }
    bool characters(const IString& chunk) override {
        if (inText)
            text.append(chunk.asWChar(), chunk.length());
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    std::u16string value = in.units(512);
    std::u16string text = in.units(512);
    // The writer's texts are NUL-terminated.
    for (std::u16string* s : {&value, &text})
        for (char16_t& c : *s)
            if (c == 0)
                c = u' ';
    int replaced = 0;
    int32_t counted = 0;
    const std::string bytes = ktFuzz::writeXml([&](ktXML::XMLWriter& w) {
        const bool ok = w.startElement(u"e") &&
                        w.attribute(u"v", IString(value.c_str(), uint32_t(value.size()))) &&
                        w.textElement(u"t", IString(text.c_str(), uint32_t(text.size()))) &&
                        w.endElement();
        counted = w.replacedCharacters();
        return ok;
    });
    const std::u16string wantValue = expected(value, &replaced);
    const std::u16string wantText = expected(text, &replaced);
    KT_FUZZ_CHECK(counted == replaced);
    Collector collector;
    KT_FUZZ_CHECK(ktFuzz::parseXml(bytes, collector, ktFuzz::scratchFolder() + "/round.xml"));
    KT_FUZZ_CHECK(collector.attribute == wantValue);
    KT_FUZZ_CHECK(collector.text == wantText);
    return 0;
}
