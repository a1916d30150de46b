#pragma once

/// Choice of the instruction-set variant that runs the speed-critical pixel
/// primitives (tile fill, uniform-tile tests, Add and Overlay spans, bilinear
/// zoom). Every variant gives the same bits as the portable reference; the
/// choice changes only the speed.
///
/// One switch chooses the variant for the whole pixel library, primitives and
/// blend kernels (PixelKernelTable.h) alike. The best variant the processor
/// supports is chosen at the first use; the environment variable KT_PIXEL_ISA
/// (scalar, sse2, sse41, avx2 or auto) pins another at that moment; pinIsa
/// (or pinPixelKernels) pins one at run time for both the primitives here and
/// the blend kernels. A variant the processor lacks is never installed.
///
/// Threads: the primitives may run on any thread; pin and unpin are meant for
/// start-up and tests, and a call that races with them runs either variant.
namespace Pixel {

enum class Isa : int {
    Scalar = 0, ///< portable C++, the reference
    Sse2 = 1,   ///< the x86-64 baseline
    Sse41 = 2,
    Avx2 = 3,
};

/// "scalar", "sse2", "sse41" or "avx2".
const char* isaName(Isa isa);

/// True when the processor can run the variant.
bool cpuSupportsIsa(Isa isa);

/// The variant in use now.
Isa activeIsa();

/// Installs the variant; false (nothing changes) when the processor lacks it.
bool pinIsa(Isa isa);

/// Goes back to the start-up choice (KT_PIXEL_ISA when it was set and
/// supported, else the best variant the processor has).
void unpinIsa();

/// The variant that ran the last dispatched primitive on the calling thread.
/// Tests use it to prove that a pinned variant really ran.
Isa lastIsaRun();

} // namespace Pixel
