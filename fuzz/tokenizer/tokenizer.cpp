// The two argument tokenizers. Properties: an error names a column inside
// the text (or just past it); what splits without error splits again into
// the same arguments once written back in the tokenizer's own syntax.
#include "Components/Base/Utility/ktTextSplit.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <vector>

using ktString::CString;

namespace {

std::vector<std::string> toVector(const ktUtil::CStringArray& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.size(); ++i)
        out.emplace_back(array[i].asChar(), array[i].length());
    return out;
}

void checkColumn(const ktUtil::Error& e, size_t length) {
    KT_FUZZ_CHECK(e.code() >= 1 && size_t(e.code()) <= length + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    const CString input(text.c_str());

    // Escaping form: write each argument back quoted, with backslashes
    // before quotes and backslashes.
    ktUtil::CStringArray escaped;
    const ktUtil::Error e1 = ktUtil::splitEscapedArguments(input, escaped);
    if (e1.isError()) {
        checkColumn(e1, size);
    } else {
        std::string written;
        for (const std::string& arg : toVector(escaped)) {
            written += written.empty() ? "\"" : " \"";
            for (char c : arg) {
                if (c == '"' || c == '\\')
                    written += '\\';
                written += c;
            }
            written += '"';
        }
        ktUtil::CStringArray again;
        KT_FUZZ_CHECK(!ktUtil::splitEscapedArguments(CString(written.c_str()), again).isError());
        KT_FUZZ_CHECK(toVector(again) == toVector(escaped));
    }

    // Strict form: quotes only around whole arguments, never inside one.
    ktUtil::CStringArray strict;
    const ktUtil::Error e2 = ktUtil::splitQuotedArguments(input, strict);
    if (e2.isError()) {
        checkColumn(e2, size);
        return 0;
    }
    std::string written;
    bool expressible = true;
    for (const std::string& arg : toVector(strict)) {
        expressible = expressible && arg.find('"') == std::string::npos;
        written += (written.empty() ? "\"" : " \"") + arg + "\"";
    }
    if (expressible) {
        ktUtil::CStringArray again;
        KT_FUZZ_CHECK(!ktUtil::splitQuotedArguments(CString(written.c_str()), again).isError());
        KT_FUZZ_CHECK(toVector(again) == toVector(strict));
    }
    return 0;
}
