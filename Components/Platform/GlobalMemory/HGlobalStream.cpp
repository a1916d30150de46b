#include "Components/Platform/GlobalMemory/HGlobalStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The block shared by a stream and its clones.
struct Shared {
    HGLOBAL block = nullptr;
    bool deleteOnRelease = false;
    ~Shared() {
        if (deleteOnRelease && block)
            GlobalFree(block);
    }
};

class HGlobalStream final : public IStream {
public:
    explicit HGlobalStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG cb, ULONG* read) override {
        if (read)
            *read = 0;
        if (!buffer && cb)
            return STG_E_INVALIDPOINTER;
        SIZE_T size = GlobalSize(shared_->block);
        if (position_ >= size || cb == 0)
            return S_OK;
        SIZE_T n = std::min<SIZE_T>(cb, size - position_);
        auto* data = static_cast<unsigned char*>(GlobalLock(shared_->block));
        if (!data)
            return E_FAIL;
        std::memcpy(buffer, data + position_, n);
        GlobalUnlock(shared_->block);
        position_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG cb, ULONG* written) override {
        if (written)
            *written = 0;
        if (!buffer && cb)
            return STG_E_INVALIDPOINTER;
        if (cb == 0)
            return S_OK;
        ULONGLONG end = position_ + cb;
        if (end > GlobalSize(shared_->block)) {
            ULARGE_INTEGER size;
            size.QuadPart = end;
            HRESULT hr = SetSize(size);
            if (FAILED(hr))
                return hr;
        }
        auto* data = static_cast<unsigned char*>(GlobalLock(shared_->block));
        if (!data)
            return E_FAIL;
        std::memcpy(data + position_, buffer, cb);
        GlobalUnlock(shared_->block);
        position_ = end;
        if (written)
            *written = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(GlobalSize(shared_->block));
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // A position before the start is refused; one past the end is kept
        // and a later write fills the gap with zeros.
        if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
            (move.QuadPart > 0 && base > INT64_MAX - move.QuadPart))
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER newSize) override {
        if (newSize.QuadPart > SIZE_MAX / 2)
            return STG_E_MEDIUMFULL;
        SIZE_T oldSize = GlobalSize(shared_->block);
        SIZE_T size = static_cast<SIZE_T>(newSize.QuadPart);
        if (size == oldSize)
            return S_OK;
        HGLOBAL moved = GlobalReAlloc(shared_->block, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!moved)
            return E_OUTOFMEMORY;
        shared_->block = moved;
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (read)
            read->QuadPart = 0;
        if (written)
            written->QuadPart = 0;
        if (!target)
            return STG_E_INVALIDPOINTER;
        unsigned char chunk[8192];
        ULONGLONG left = cb.QuadPart;
        while (left > 0) {
            ULONG got = 0;
            HRESULT hr =
                Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(left, sizeof chunk)), &got);
            if (FAILED(hr))
                return hr;
            if (got == 0)
                break;
            if (read)
                read->QuadPart += got;
            ULONG put = 0;
            hr = target->Write(chunk, got, &put);
            if (written)
                written->QuadPart += put;
            if (FAILED(hr))
                return hr;
            left -= got;
        }
        return S_OK;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG();
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = GlobalSize(shared_->block);
        return S_OK; // nameless: no name is ever allocated
    }

    HRESULT Clone(IStream** clone) override {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        auto* copy = new (std::nothrow) HGlobalStream(shared_);
        if (!copy) {
            *clone = nullptr;
            return E_OUTOFMEMORY;
        }
        copy->position_ = position_;
        *clone = copy;
        return S_OK;
    }

    HGLOBAL block() const { return shared_->block; }

private:
    ~HGlobalStream() = default;

    std::shared_ptr<Shared> shared_;
    ULONGLONG position_ = 0;
    std::atomic<ULONG> refs_{1};
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    HGLOBAL own = nullptr;
    if (!block) {
        own = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!own)
            return E_OUTOFMEMORY;
        block = own;
    } else if (GlobalFlags(block) == GMEM_INVALID_HANDLE) {
        return E_INVALIDARG;
    }
    std::shared_ptr<Shared> shared;
    HGlobalStream* s = nullptr;
    try {
        shared = std::make_shared<Shared>();
        s = new HGlobalStream(shared);
    } catch (const std::bad_alloc&) {
        if (own)
            GlobalFree(own);
        return E_OUTOFMEMORY;
    }
    shared->block = block;
    shared->deleteOnRelease = deleteOnRelease != FALSE;
    *stream = s;
    return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
    if (!block)
        return E_INVALIDARG;
    *block = nullptr;
    auto* s = dynamic_cast<HGlobalStream*>(stream);
    if (!s)
        return E_INVALIDARG;
    *block = s->block();
    return S_OK;
}
