// What every test source sees first: GoogleTest and GoogleMock, and the
// comparison and printing helpers that nearly every test batch uses, for the
// commonest argument types, declared as instantiated elsewhere
// (TestInstances.cpp, linked into every test program). Without the
// declarations each test batch compiled its own copy of each. A type or pair
// not listed here is instantiated where it is used, as before; a source
// compiled without the precompiled header does the same.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// KT_TEST_INSTANCES(prefix): one explicit instantiation per helper, each
// introduced by <prefix> ("extern template" to declare, "template" to define).
#define KT_TEST_CMP_EQ(prefix, A, B)                                                               \
    prefix ::testing::AssertionResult testing::internal::CmpHelperEQ<A, B>(                        \
        const char*, const char*, const std::type_identity_t<A>&, const std::type_identity_t<B>&); \
    prefix ::testing::AssertionResult testing::internal::CmpHelperEQFailure<A, B>(                 \
        const char*, const char*, const std::type_identity_t<A>&, const std::type_identity_t<B>&);
// GoogleTest's NE, LT, LE, GT and GE comparisons share this one failure-message builder; the last
// parameter is the operator's text. std::type_identity_t makes const apply to the whole type: with
// A as void*, a plain "const A&" would expand to "const void*&", a reference to a pointer to const
// void, which does not match the template's void* const&. The return type starts with :: but the
// function name must not, or the two would join into one qualified name.
#define KT_TEST_CMP_OP(prefix, A, B)                                                               \
    prefix ::testing::AssertionResult testing::internal::CmpHelperOpFailure<A, B>(                 \
        const char*, const char*, const std::type_identity_t<A>&, const std::type_identity_t<B>&,  \
        const char*);
// Pastes op onto CmpHelper, so NE names CmpHelperNE and LT names CmpHelperLT. Only the comparison
// itself is instantiated; a pair that should also have its failure path shared needs a
// KT_TEST_CMP_OP line, as int, int and unsigned long, unsigned long have. Do not pass EQ:
// KT_TEST_CMP_EQ already instantiates CmpHelperEQ, and the same pair in both would be defined
// twice.
#define KT_TEST_CMP_REL(prefix, op, A, B)                                                          \
    prefix ::testing::AssertionResult testing::internal::CmpHelper##op<A, B>(                      \
        const char*, const char*, const std::type_identity_t<A>&, const std::type_identity_t<B>&);
// PrintToString turns a value into the text shown in messages. The types are matched exactly, so
// void* and const void* are separate instances and each needs its own line. As in the comparison
// macros, a type with a comma outside parentheses, such as a map of two types, would be split into
// two macro arguments and needs an alias first.
#define KT_TEST_PRINT(prefix, T)                                                                   \
    prefix std::string testing::PrintToString<T>(const std::type_identity_t<T>&);

// Declarations and definitions both come from this one list, so a line added here reaches both and
// they cannot drift apart. List each combination once, because a repeated line would define the
// same instance twice. Order counts: long, int serves EXPECT_EQ(aLong, 1) but not EXPECT_EQ(1,
// aLong). The string pair serves const char* variables; a literal such as "abc" is deduced as
// char[4] and gets its own instance. The floating-point helpers behind EXPECT_FLOAT_EQ and
// EXPECT_DOUBLE_EQ take values, so they need no type_identity_t. SuiteApiResolver is what plain
// TEST cases use to find suite set-up and tear-down.
#define KT_TEST_INSTANCES(prefix)                                                                  \
    KT_TEST_CMP_EQ(prefix, int, int)                                                               \
    KT_TEST_CMP_EQ(prefix, unsigned int, unsigned int)                                             \
    KT_TEST_CMP_EQ(prefix, unsigned long, unsigned int)                                            \
    KT_TEST_CMP_EQ(prefix, unsigned long, unsigned long)                                           \
    KT_TEST_CMP_EQ(prefix, long, int)                                                              \
    KT_TEST_CMP_EQ(prefix, long, long)                                                             \
    KT_TEST_CMP_EQ(prefix, unsigned char, int)                                                     \
    KT_TEST_CMP_EQ(prefix, unsigned char, unsigned char)                                           \
    KT_TEST_CMP_EQ(prefix, unsigned short, int)                                                    \
    KT_TEST_CMP_EQ(prefix, unsigned short, unsigned short)                                         \
    KT_TEST_CMP_EQ(prefix, bool, bool)                                                             \
    KT_TEST_CMP_EQ(prefix, float, float)                                                           \
    KT_TEST_CMP_EQ(prefix, float, int)                                                             \
    KT_TEST_CMP_EQ(prefix, double, double)                                                         \
    KT_TEST_CMP_EQ(prefix, double, int)                                                            \
    KT_TEST_CMP_EQ(prefix, void*, void*)                                                           \
    KT_TEST_CMP_EQ(prefix, void*, std::nullptr_t)                                                  \
    KT_TEST_CMP_EQ(prefix, std::string, const char*)                                               \
    KT_TEST_CMP_EQ(prefix, std::vector<int>, std::vector<int>)                                     \
    KT_TEST_CMP_EQ(prefix, std::vector<double>, std::vector<double>)                               \
    KT_TEST_CMP_OP(prefix, int, int)                                                               \
    KT_TEST_CMP_OP(prefix, unsigned int, unsigned int)                                             \
    KT_TEST_CMP_OP(prefix, unsigned long, unsigned int)                                            \
    KT_TEST_CMP_OP(prefix, unsigned long, unsigned long)                                           \
    KT_TEST_CMP_OP(prefix, long, int)                                                              \
    KT_TEST_CMP_OP(prefix, long, long)                                                             \
    KT_TEST_CMP_OP(prefix, unsigned char, int)                                                     \
    KT_TEST_CMP_OP(prefix, unsigned short, int)                                                    \
    KT_TEST_CMP_OP(prefix, float, float)                                                           \
    KT_TEST_CMP_OP(prefix, double, double)                                                         \
    KT_TEST_CMP_OP(prefix, double, int)                                                            \
    KT_TEST_CMP_OP(prefix, void*, void*)                                                           \
    KT_TEST_CMP_OP(prefix, void*, std::nullptr_t)                                                  \
    KT_TEST_CMP_REL(prefix, NE, int, int)                                                          \
    KT_TEST_CMP_REL(prefix, NE, unsigned long, unsigned long)                                      \
    KT_TEST_CMP_REL(prefix, LT, int, int)                                                          \
    KT_TEST_CMP_REL(prefix, LE, int, int)                                                          \
    KT_TEST_CMP_REL(prefix, GT, int, int)                                                          \
    KT_TEST_CMP_REL(prefix, GE, int, int)                                                          \
    prefix ::testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<float>(          \
        const char*, const char*, float, float);                                                   \
    prefix ::testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<double>(         \
        const char*, const char*, double, double);                                                 \
    KT_TEST_PRINT(prefix, int)                                                                     \
    KT_TEST_PRINT(prefix, unsigned int)                                                            \
    KT_TEST_PRINT(prefix, unsigned long)                                                           \
    KT_TEST_PRINT(prefix, long)                                                                    \
    KT_TEST_PRINT(prefix, unsigned char)                                                           \
    KT_TEST_PRINT(prefix, unsigned short)                                                          \
    KT_TEST_PRINT(prefix, char)                                                                    \
    KT_TEST_PRINT(prefix, bool)                                                                    \
    KT_TEST_PRINT(prefix, float)                                                                   \
    KT_TEST_PRINT(prefix, double)                                                                  \
    KT_TEST_PRINT(prefix, void*)                                                                   \
    KT_TEST_PRINT(prefix, const void*)                                                             \
    KT_TEST_PRINT(prefix, const char*)                                                             \
    KT_TEST_PRINT(prefix, std::nullptr_t)                                                          \
    KT_TEST_PRINT(prefix, std::vector<int>)                                                        \
    KT_TEST_PRINT(prefix, std::vector<double>)                                                     \
    prefix struct testing::internal::SuiteApiResolver<::testing::Test>;

// "extern template" contains no comma, so it passes as a single argument and starts every line of
// the list. This has to come after the GoogleTest headers, which declare the templates, and at
// global scope, since the names are qualified from there. A program that uses a listed helper
// without linking the defining source can fail with undefined symbols. That source includes this
// header as well, which is allowed because the definitions then follow the declarations. Each
// entry ends in its own semicolon, so none is needed here.
KT_TEST_INSTANCES(extern template)
