#pragma once

#include <cstddef>

#include "Components/Platform/Base/ErrorCodes.h"

/// Global memory blocks: the handles that the clipboard, DDE and the image
/// streams pass around. A fixed block's handle is its address; a moveable
/// block's handle is a separate token that GlobalLock turns into the address
/// (the address never changes while the block is locked, and on Linux not
/// even while it is unlocked unless GlobalReAlloc moves it).
///
/// Every handle is checked against the table of live blocks, so a stale or
/// invented handle fails with ERROR_INVALID_HANDLE instead of touching
/// memory.
///
/// Threads: any; one lock guards the table. A block's bytes are the
/// caller's to share.

using SIZE_T = size_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDED = 0x4000;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

/// A new block of `bytes` bytes (zeroed with GMEM_ZEROINIT); null with
/// ERROR_NOT_ENOUGH_MEMORY when it cannot be had, or ERROR_INVALID_FLAGS for
/// flags other than those above. A moveable block of 0 bytes exists but
/// cannot be locked until it is given a size.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
/// Changes the size (contents kept, growth zeroed with GMEM_ZEROINIT).
/// A fixed block may move only when GMEM_MOVEABLE is passed; a locked
/// moveable block does not move unless GMEM_MOVEABLE is passed. Answers the
/// block's handle (new for a fixed block that moved), null on failure with
/// the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
/// The size asked for; 0 for an invalid handle (ERROR_INVALID_HANDLE).
SIZE_T GlobalSize(HGLOBAL block);
/// The block's address, raising its lock count; null for an invalid handle
/// or a moveable block of 0 bytes.
LPVOID GlobalLock(HGLOBAL block);
/// Lowers the lock count; true while still locked. False with last error 0
/// when the count reached 0, ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL block);
/// The lock count and GMEM_DISCARDED; GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL block);
/// Frees the block (locked or not). Null on success; the handle back with
/// ERROR_INVALID_HANDLE when it names no live block. Null is accepted.
HGLOBAL GlobalFree(HGLOBAL block);


/// Test hook: the number of live blocks of the process.
size_t platGlobalLiveBlocks();
