// The scaler's rows on the x86 vector units: SSE2 four pixels at a time, AVX2 eight where the
// processor has it. The desktop and headless builds take all of it; the browser takes the SSE2
// rows as WebAssembly SIMD. Each routine does the leading outputs it can and returns where it
// stopped; the scaler finishes the row the plain way, to the same pixels.
#pragma once

#include <cstdint>

namespace platform {
namespace scaling {
namespace simd {

// Whether the AVX2 routines may run on this processor.
bool HasAvx2();

// out[i] = the mix of a[i] and b[i] with weight w (in 256ths) of b, for i from 0.
int MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n,
            std::uint32_t w);
// out[x] = the mix of in[a[x]] and in[b[x]] with weight w[4 * x], for x from `from`.
int Row(const std::uint32_t* in, std::uint32_t* out, int from, int n, const std::int32_t* a,
        const std::int32_t* b, const std::uint16_t* w);
// The same from 0, eight at a time from one load of eight source pixels at at[g], each output
// picking its two from them by pickA and pickB (AVX2 only).
int RowShuffled(const std::uint32_t* in, std::uint32_t* out, int n, const std::int32_t* at,
                const std::int32_t* pickA, const std::int32_t* pickB, const std::uint16_t* w);

}  // namespace simd
}  // namespace scaling
}  // namespace platform
