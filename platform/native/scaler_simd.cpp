/*
 * Blends 32-bit pixels byte by byte with weights in 256ths, either two rows under one weight or
 * pairs within a row under a weight per pixel. Bytes are widened to 16 bits, multiplied, rounded
 * and packed back. MixRows runs AVX2 blocks first, then SSE2 blocks from where those stopped; for
 * a single row the caller chains RowShuffled and Row the same way, passing the first one's result
 * as `from`. Without the vector units the routines return their start and write nothing, which
 * leaves the row to the caller.
 */
#include "platform/native/scaler_simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MIKIWAME_AVX2 1
#endif

namespace platform {
namespace scaling {
namespace simd {

#if defined(MIKIWAME_AVX2)
namespace {

// Output pixels x .. x + 7 of a row: both source pixels of each picked from eight loaded at
// `at`, mixed with their weights (the unpacking works within 128-bit halves, so the low half
// holds pixels 0, 1, 4, 5 and the high one 2, 3, 6, 7).
__attribute__((target("avx2"))) void EightColumns(const std::uint32_t* in, std::int32_t at,
                                                  const std::int32_t* pickA,
                                                  const std::int32_t* pickB, const std::uint16_t* w,
                                                  std::uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(256);
  const __m256i half = _mm256_set1_epi16(128);
  // Reads eight pixels whatever the picks use, so `in` must be readable up to at + 7; the scaler's
  // kept rows have kPad extra pixels at their end.
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
  // The permutation uses only the low three bits of an index, so picks have to lie in 0 to 7: an 8
  // would fetch pixel 0.
  __m256i pa =
      _mm256_permutevar8x32_epi32(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pickA)));
  __m256i pb =
      _mm256_permutevar8x32_epi32(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pickB)));
  __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
  __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 16));
  // w0 holds the weights of pixels 0 to 3 and w1 those of 4 to 7; regrouping their halves gives
  // the pixel order the unpacking leaves.
  __m256i wlo = _mm256_permute2x128_si256(w0, w1, 0x20);
  __m256i whi = _mm256_permute2x128_si256(w0, w1, 0x31);
  // The sum is at most 255 * 256, or 65408 with the rounding half, so it fits 16 unsigned bits and
  // the low half of each product is enough.
  __m256i lo = _mm256_add_epi16(
      _mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), _mm256_sub_epi16(full, wlo)),
      _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wlo));
  __m256i hi = _mm256_add_epi16(
      _mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), _mm256_sub_epi16(full, whi)),
      _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), whi));
  // A logical shift, since sums above 32767 have the top bit set. Bytes 10 and 11 at weight 128
  // give 1280 + 1408 + 128 = 2816, and 2816 / 256 = 11.
  lo = _mm256_srli_epi16(_mm256_add_epi16(lo, half), 8);
  hi = _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8);
  // Packing also works within the 128-bit halves, which undoes the unpacking's order: pixels 0 to
  // 7 come out in sequence.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(lo, hi));
}

// Rows mixed eight pixels at a time; returns how many it did.
__attribute__((target("avx2"))) int MixRowsAvx2(const std::uint32_t* a, const std::uint32_t* b,
                                                std::uint32_t* out, int n, std::uint32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - w));
  const __m256i half = _mm256_set1_epi16(128);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb));
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, half), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

}  // namespace

// Does full groups of eight only: n = 30 gives 24. The caller must have checked HasAvx2, as
// nothing here does.
__attribute__((target("avx2"))) int RowShuffled(const std::uint32_t* in, std::uint32_t* out, int n,
                                                const std::int32_t* at, const std::int32_t* pickA,
                                                const std::int32_t* pickB, const std::uint16_t* w) {
  int x = 0;
  for (int g = 0; x + 8 <= n; x += 8, ++g) {
    EightColumns(in, at[g], pickA + 8 * g, pickB + 8 * g, w + 4 * x, out + x);
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
int RowShuffled(const std::uint32_t*, std::uint32_t*, int, const std::int32_t*, const std::int32_t*,
                const std::int32_t*, const std::uint16_t*) {
  // No outputs done, so the caller goes on from 0.
  return 0;
}

bool HasAvx2() {
  return false;
}
#endif

int MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n,
            std::uint32_t w) {
  int i = 0;
#if defined(MIKIWAME_AVX2)
  // Both loops compute the same values, so the SSE2 one can continue: n = 15 takes 8 pixels here,
  // 4 there and leaves 3 to the caller.
  if (HasAvx2()) i = MixRowsAvx2(a, b, out, n, w);
#endif
#if !defined(__SSE2__)
  (void)a, (void)b, (void)out, (void)n, (void)w;
#else
  const __m128i zero = _mm_setzero_si128();
  const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
  const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - w));
  const __m128i half = _mm_set1_epi16(128);
  for (; i + 4 <= n; i += 4) {
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  return i;
}

int Row(const std::uint32_t* in, std::uint32_t* out, int from, int n, const std::int32_t* a,
        const std::int32_t* b, const std::uint16_t* w) {
  int x = from;
#if !defined(__SSE2__)
  (void)in, (void)out, (void)n, (void)a, (void)b, (void)w;
#else
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i half = _mm_set1_epi16(128);
  for (; x + 4 <= n; x += 4) {
    // SSE2 has no indexed load, so the pixels are fetched one by one. The arguments run from the
    // highest lane down, which puts output x lowest. Only the indexed pixels are read, so this
    // needs no padding.
    __m128i pa = _mm_set_epi32(static_cast<int>(in[a[x + 3]]), static_cast<int>(in[a[x + 2]]),
                               static_cast<int>(in[a[x + 1]]), static_cast<int>(in[a[x]]));
    __m128i pb = _mm_set_epi32(static_cast<int>(in[b[x + 3]]), static_cast<int>(in[b[x + 2]]),
                               static_cast<int>(in[b[x + 1]]), static_cast<int>(in[b[x]]));
    // Four weights per output: this load covers x and x + 1, the next one x + 2 and x + 3.
    __m128i wlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * x));
    __m128i whi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * x + 8));
    __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), _mm_sub_epi16(full, wlo)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wlo));
    __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), _mm_sub_epi16(full, whi)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), whi));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  return x;
}

}  // namespace simd
}  // namespace scaling
}  // namespace platform
