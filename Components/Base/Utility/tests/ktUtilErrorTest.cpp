/*
 * Checks an error value made of a code and an optional message: how messages are formatted from
 * 8-bit and 16-bit text, how errors compare, and who owns the text after copying, assigning,
 * swapping and moving. The distinction that runs through the tests is between having no message,
 * where message() is null, and having an empty one. Two errors are equal only if code, presence of
 * a message and text all agree.
 */
#include "Components/Base/Utility/ktUtilError.h"

#include <gtest/gtest.h>

#include <cstring>

using ktString::IString;
using ktUtil::Error;

namespace {

// Reaches the constructor that takes a va_list. The arguments are gone after va_end, so the
// constructor has to format the message at once rather than keep the list.
Error fromArgumentList(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Error e(code, format, args);
    va_end(args);
    return e;
}

std::u16string message(const Error& e) {
    return e.message() ? std::u16string(e.message()->asWChar()) : u"<none>";
}

} // namespace

TEST(ktUtilError, DefaultIsSuccessWithoutMessage) {
    Error a, b;
    EXPECT_EQ(a.code(), 0);
    EXPECT_FALSE(a.isError());
    EXPECT_EQ(a.message(), nullptr);
    // Unlike message(), the 8-bit form is an empty string rather than null when there is no
    // message.
    ASSERT_NE(a.messageAsChar(), nullptr);
    EXPECT_STREQ(a.messageAsChar(), "");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
}

TEST(ktUtilError, MessagesFromFormats) {
    Error narrow(3, "%S(%d): error: %S", u"file", 12, u"bad");
    EXPECT_TRUE(narrow.isError());
    EXPECT_EQ(narrow.code(), 3);
    EXPECT_STREQ(narrow.messageAsChar(), "file(12): error: bad");
    // The conversions keep their meaning whatever the width of the format: %S takes 16-bit text
    // and %s takes 8-bit text in both calls.
    Error wide(3, u"%S(%d): error: %s", u"file", 12, "bad");
    EXPECT_TRUE(narrow == wide);
    Error listed = fromArgumentList(4, "%s and %S", "eight", u"sixteen");
    EXPECT_EQ(message(listed), u"eight and sixteen");
    // The 8-bit form of the message is encoding 0.
    Error euro(1, u"%S", u"5 \u20ac");
    // The euro sign has no counterpart in the 8-bit form and is replaced by a question mark.
    EXPECT_STREQ(euro.messageAsChar(), "5 ?");
}

TEST(ktUtilError, EmptyFormatsAndEmptyResults) {
    // A null or empty format means no message at all, while the code is still stored.
    Error noFormat(2, "");
    EXPECT_EQ(noFormat.message(), nullptr);
    Error nullFormat(2, static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(nullFormat.message(), nullptr);
    // A format that produces nothing still leaves a message, empty.
    Error emptyResult(2, "%s", "");
    ASSERT_NE(emptyResult.message(), nullptr);
    EXPECT_TRUE(emptyResult.message()->isEmpty());
    // Same code, but an empty message does not equal a missing one.
    EXPECT_FALSE(emptyResult == noFormat);
    // An unknown conversion yields an empty message, not a missing one.
    Error badFormat(2, "%k");
    ASSERT_NE(badFormat.message(), nullptr);
    EXPECT_TRUE(badFormat.message()->isEmpty());
    Error emptyMessage(2, IString());
    ASSERT_NE(emptyMessage.message(), nullptr);
    EXPECT_TRUE(emptyMessage == emptyResult);
}

TEST(ktUtilError, Equality) {
    // Tried in both orders, because either operand may be the one whose message is null.
    EXPECT_FALSE(Error(5, IString(u"m")) == Error(5, ""));
    EXPECT_FALSE(Error(5, "") == Error(5, IString(u"m")));
    EXPECT_FALSE(Error(5, IString(u"m")) == Error(6, IString(u"m")));
    EXPECT_FALSE(Error(5, IString(u"m")) == Error(5, IString(u"n")));
    // Only the resulting text counts, not whether it came from a string or from a format.
    EXPECT_TRUE(Error(5, IString(u"m")) == Error(5, "%s", "m"));
    EXPECT_TRUE(Error(5, IString(u"m")) != Error(5, IString(u"M")));
}

TEST(ktUtilError, CopiesNeverShareTheMessage) {
    Error original(7, IString(u"text"));
    Error copy(original);
    ASSERT_NE(copy.message(), nullptr);
    // Compares the pointers, not the text: each error needs its own message object.
    EXPECT_NE(copy.message(), original.message());
    EXPECT_TRUE(copy == original);

    Error assigned;
    assigned = original;
    EXPECT_NE(assigned.message(), original.message());
    EXPECT_TRUE(assigned == original);
    assigned = Error(); // the old message goes with the replaced value
    EXPECT_EQ(assigned.message(), nullptr);
    EXPECT_EQ(assigned.code(), 0);

    Error& alias = original;
    // Self-assignment through a reference. Releasing the old message before copying would lose the
    // text here.
    original = alias;
    EXPECT_EQ(original.code(), 7);
    EXPECT_EQ(message(original), u"text");

    Error other(9, "other");
    original.swap(other);
    EXPECT_EQ(original.code(), 9);
    EXPECT_EQ(message(original), u"other");
    EXPECT_EQ(message(other), u"text");
    // Swapping an error with itself must leave the message in place.
    other.swap(other);
    EXPECT_EQ(message(other), u"text");

    Error moved(std::move(other));
    EXPECT_EQ(message(moved), u"text");
}

TEST(ktUtilError, SetMessageReplacesOrRemoves) {
    Error e(1, "first");
    // Neither format below contains a conversion, so this list merely fills the parameter.
    va_list none{};
    e.setMessage(static_cast<const char*>(nullptr), none);
    EXPECT_EQ(e.message(), nullptr);
    e.setMessage(u"", none);
    EXPECT_EQ(e.message(), nullptr);
    EXPECT_EQ(e.code(), 1);
}
