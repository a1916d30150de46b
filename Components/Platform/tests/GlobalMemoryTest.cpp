/*
 * Tests the Win32-style global memory calls and the IStream built on top of them. The first group
 * follows handles through allocation, locking, resizing and release, including handles that are no
 * longer or never were valid. The second writes, seeks and reads through a stream and then looks
 * at the block beneath it. Who frees that block depends on the flag given when the stream is
 * created, and the count of live blocks shows whether it happened.
 */
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"

TEST(GlobalMemory, MoveableBlockLocksCountsAndFrees) {
    // Other code in the process may hold blocks, so later counts are compared with this starting
    // value rather than with zero.
    const size_t live = platGlobalLiveBlocks();
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h); // a moveable handle is not the address
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0) << "zeroed by GMEM_ZEROINIT";
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // A false result stands both for the last unlock and for one too many; only the last error
    // tells them apart.
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(platGlobalLiveBlocks(), live + 1);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(platGlobalLiveBlocks(), live);
}

TEST(GlobalMemory, StaleAndInventedHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(GlobalFree(h), nullptr);
    int local = 0;
    // One handle was valid once, the other is a real address that never came from GlobalAlloc.
    // Neither may be followed as a pointer to find out.
    for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local)}) {
        // Cleared in each round, so the error read below cannot be left over from the round
        // before.
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalFree(bad), bad) << "a failed free hands the handle back";
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    // An unaccepted flag makes the allocation fail instead of being ignored.
    EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(GlobalMemory, FixedBlockIsItsAddressAndReallocKeepsContents) {
    HGLOBAL h = GlobalAlloc(GPTR, 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    // A fixed handle is the pointer itself, so it can be written to without a lock.
    std::memcpy(h, "abcd", 4);
    // Without GMEM_MOVEABLE a fixed block cannot move to grow.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    // The refused resize leaves the block, its size and its handle valid.
    EXPECT_EQ(GlobalSize(h), 4u);
    // With it, the handle that comes back is the block's new address.
    HGLOBAL grown = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    // The last byte of the new megabyte is zero, so the zero flag covers the added part while the
    // first four bytes survive. From here on only the new handle may be used or freed.
    EXPECT_EQ(static_cast<unsigned char*>(grown)[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalSize(grown), size_t(1) << 20);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalMemory, EmptyMoveableBlockCannotBeLockedUntilSized) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    // A moveable handle stays the same when its block gets memory, unlike the fixed one, whose
    // handle changes with its address.
    ASSERT_EQ(GlobalReAlloc(h, 3, GMEM_MOVEABLE), h);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(HGlobalStream, WritesGrowTheBlockAndReadsFollowSeeks) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG n = 0;
    ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    HGLOBAL h = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s, &h), S_OK);
    EXPECT_EQ(GlobalSize(h), 11u) << "the block is exactly the stream's size";

    LARGE_INTEGER to;
    to.QuadPart = 6;
    ULARGE_INTEGER pos;
    ASSERT_EQ(s->Seek(to, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    char buf[16] = {};
    // 16 bytes are asked for and 11 - 6 = 5 remain. A short read still answers S_OK, so callers
    // have to look at the count. The zeroed buffer ends the string.
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(n, 5u) << "a read at the end returns what is there";
    EXPECT_STREQ(buf, "world");
    to.QuadPart = -1;
    EXPECT_EQ(s->Seek(to, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);

    // Writing past the end fills the gap with zeros.
    to.QuadPart = 3;
    // Three past the end is 11 + 3 = 14. One byte written there makes the size 15, with zeros at
    // offsets 11 to 13.
    ASSERT_EQ(s->Seek(to, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(s->Write("!", 1, nullptr), S_OK);
    ASSERT_EQ(GetHGlobalFromStream(s, &h), S_OK);
    ASSERT_EQ(GlobalSize(h), 15u);
    auto* p = static_cast<const char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p + 11, "\0\0\0!", 4), 0);
    GlobalUnlock(h);

    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 15u);
    const size_t live = platGlobalLiveBlocks();
    EXPECT_EQ(s->Release(), 0u);
    // With TRUE at creation the stream owns its block, so h must not be used after the last
    // release.
    EXPECT_EQ(platGlobalLiveBlocks(), live - 1) << "deleteOnRelease frees the block";
}

TEST(HGlobalStream, ClonesShareTheBlockAndKeepTheirPosition) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "wxyz", 4);
    GlobalUnlock(h);
    IStream* s = nullptr;
    // FALSE leaves the block with the caller, who frees it after both streams are gone.
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
    char c = 0;
    s->Read(&c, 1, nullptr);
    IStream* clone = nullptr;
    // The clone starts at the original's current position, 1, and so reads 'x'. The original then
    // reads 'x' too, because the clone's read did not move it.
    ASSERT_EQ(s->Clone(&clone), S_OK);
    clone->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'x');
    s->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'x') << "each keeps its own position";
    s->Release();
    clone->Release();
    EXPECT_EQ(GlobalSize(h), 4u) << "without deleteOnRelease the block stays";
    GlobalFree(h);

    // Only the value of the old handle is passed, and the stream has to refuse it when it is
    // created rather than at the first read.
    EXPECT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), E_INVALIDARG) << "a freed block";
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, nullptr), E_INVALIDARG);
}
