#pragma once

#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

/// Streams: the COM stream interface and the stream over a global memory
/// block through which images are decoded from resources and encoded into
/// clipboard blocks.
///
/// The stream's size is the block's size; writing past the end grows the
/// block to exactly the new size (the block may move, so ask the stream for
/// its handle afterwards). Clones share the block and keep their own seek
/// position. Whether the last Release frees the block is chosen at creation.
///
/// Threads: one thread at a time per stream and its clones.

struct LARGE_INTEGER {
    LONGLONG QuadPart = 0;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart = 0;
};
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

/// What Stat reports.
struct STATSTG {
    LPWSTR pwcsName = nullptr;
    DWORD type = 0;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

class ISequentialStream : public IUnknown {
public:
    /// Reads up to cb bytes from the position; fewer at the end (S_OK).
    virtual HRESULT Read(void* buffer, ULONG cb, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG cb, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** clone) = 0;

protected:
    ~IStream() = default;
};

/// A stream over `block`, or over a new moveable block of 0 bytes when it
/// is null. With deleteOnRelease the last Release of the stream and its
/// clones frees the block. E_INVALIDARG for a null out pointer or an invalid
/// block, E_OUTOFMEMORY when memory cannot be had.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);
/// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for
/// any other stream.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block);
