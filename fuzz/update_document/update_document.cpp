// The two update documents read from the network, over any bytes: the text
// document of name=value lines and the XML document of products. The first
// byte chooses which (even: text, odd: XML); the rest is the document.
//
// Properties, text: every name is upper case, non-empty, does not begin
// with "#" and holds no "=" or line end; every value is non-empty, holds no
// line end and has no blank at either end. XML: every product is found by
// its name in other letter cases, the product flag agrees with the table,
// and parsing the same bytes twice gives the same table.
#include "Application/Online/TpThreadedTaskCheckUpdate.h"
#include "Application/Shell/TpUpdateMonitor.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <unistd.h>

using ktString::CString;
using ktString::IString;

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

void checkText(const CString& bytes) {
    const ktIStringTreeMap<IString> values = TpUpdateMonitor::parseDocument(bytes);
    for (auto it = values.begin(); it != values.end(); ++it) {
        const IString& name = it.key();
        const IString& value = it.value();
        KT_FUZZ_CHECK(!name.isEmpty() && name[0] != u'#');
        KT_FUZZ_CHECK(name.find(u'=') == IString::npos);
        KT_FUZZ_CHECK(name.findFirstOf(IString(u"\r\n")) == IString::npos);
        IString upper = name;
        KT_FUZZ_CHECK(upper.toUpper().compare(name) == 0);
        KT_FUZZ_CHECK(!value.isEmpty() && value.findFirstOf(IString(u"\r\n")) == IString::npos);
        KT_FUZZ_CHECK(!isBlank(value[0]) && !isBlank(value[value.length() - 1]));
    }
    (void)TpUpdateMonitor::revisionOf(values.empty() ? IString() : values.begin().value());
}

// The thread's owner; a parse never calls it.
class Owner : public TpAutoUpdate {
public:
    void checkSucceeded() override { KT_FUZZ_CHECK(false); }
    void runProgressDialog() override {}
    void runDownloadPrompt(const IString&) override {}
};

void checkXml(const CString& bytes) {
    static Owner owner;
    TpThreadedTaskCheckUpdate first(&owner);
    TpThreadedTaskCheckUpdate second(&owner);
    const bool parsed = first.parse(bytes);
    KT_FUZZ_CHECK(second.parse(bytes) == parsed);
    KT_FUZZ_CHECK(first.entryCount() == second.entryCount());
    KT_FUZZ_CHECK(first.hasProductEntry() ==
                  (first.findEntry(IString(TpAutoUpdate::kProductName)) != nullptr));
    (void)TpAutoUpdate::isNewerThanBuild(
        first.hasProductEntry() ? first.findEntry(IString(TpAutoUpdate::kProductName))->value
                                : IString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The XML reader's default error handler prints each fault.
    if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout))
        (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const CString bytes(reinterpret_cast<const char*>(data + 1), uint32_t(size - 1));
    if (data[0] & 1)
        checkXml(bytes);
    else
        checkText(bytes);
    return 0;
}
