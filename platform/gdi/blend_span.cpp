// Blending rows of premultiplied pixels, several at a time with SSE2 or, where the processor
// has it, AVX2. The arithmetic is that of BlendPremultiplied (after ValidPremultiplied for
// the clamped rows), lane by lane, so every path gives the same pixels. Skin images and
// text masks are mostly fully transparent or fully opaque: a group of pixels that is all
// transparent leaves the target as it is, one that is all opaque replaces it, which is
// what the arithmetic gives for them. Texts and icons are many short rows: the rows of a
// rectangle are walked inside the vector code, so that a row costs no call of its own.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MORVANE_X86 1
#endif

namespace gdi {

namespace {

template <bool kClamp>
inline uint32_t BlendOne(uint32_t src, uint32_t dst) {
  return BlendPremultiplied(kClamp ? ValidPremultiplied(src) : src, dst);
}

// The columns of row y that are blended: all of them, or the row's span moved by nShift and
// cut to the width.
inline void RowColumns(const BlendRows& rows, int y, int* pFrom, int* pTo) {
  if (rows.spans == nullptr) {
    *pFrom = 0;
    *pTo = rows.width;
    return;
  }
  *pFrom = std::max(0, rows.spans[y].first + rows.nSpanShift);
  *pTo = std::min(rows.width, rows.spans[y].second + rows.nSpanShift);
}

#ifdef MORVANE_X86

// Two pixels widened to 16-bit lanes: src + dst * (255 - srcAlpha) / 255, rounded. With
// kClamp each colour channel is first cut to the pixel's alpha, as ValidPremultiplied does.
template <bool kClamp>
inline __m128i BlendHalf(__m128i src16, __m128i dst16) {
  __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src16, 0xFF), 0xFF);
  if (kClamp) src16 = _mm_min_epi16(src16, alpha);
  __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(dst16, inv), _mm_set1_epi16(128));
  t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  return _mm_add_epi16(src16, t);
}

// Four pixels at a time; answers how many were done.
template <bool kClamp>
inline size_t BlendSse2(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi32(-1);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xFFFF) continue;
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, ones)) & 0x8888) == 0x8888) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i lo = BlendHalf<kClamp>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    __m128i hi = BlendHalf<kClamp>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}

template <bool kClamp>
void BlendRowsSse2(const BlendRows& rows) {
  for (int y = 0; y < rows.height; ++y) {
    int from, to;
    RowColumns(rows, y, &from, &to);
    if (from >= to) continue;
    uint32_t* dst = rows.dst + ptrdiff_t(y) * rows.dstStride + from;
    const uint32_t* src = rows.src + ptrdiff_t(y) * rows.srcStride + from;
    size_t n = size_t(to - from);
    size_t i = BlendSse2<kClamp>(dst, src, n);
    for (; i < n; ++i) dst[i] = BlendOne<kClamp>(src[i], dst[i]);
  }
}

template <bool kClamp>
__attribute__((target("avx2"))) inline __m256i BlendHalf256(__m256i src16, __m256i dst16) {
  __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src16, 0xFF), 0xFF);
  if (kClamp) src16 = _mm256_min_epi16(src16, alpha);
  __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(dst16, inv), _mm256_set1_epi16(128));
  t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  return _mm256_add_epi16(src16, t);
}

// Eight pixels.
template <bool kClamp>
__attribute__((target("avx2"))) inline __m256i Blend8(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = BlendHalf256<kClamp>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
  __m256i hi = BlendHalf256<kClamp>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
  return _mm256_packus_epi16(lo, hi);
}

// Eight pixels at a time, the rest of the row as one masked group. Unpacking and packing work
// within each 128-bit half, so the pixels stay in place.
template <bool kClamp>
__attribute__((target("avx2"))) void BlendRowsAvx2(const BlendRows& rows) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  for (int y = 0; y < rows.height; ++y) {
    int from, to;
    RowColumns(rows, y, &from, &to);
    if (from >= to) continue;
    uint32_t* dst = rows.dst + ptrdiff_t(y) * rows.dstStride + from;
    const uint32_t* src = rows.src + ptrdiff_t(y) * rows.srcStride + from;
    size_t n = size_t(to - from);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      if (_mm256_testz_si256(s, s)) continue;
      if (_mm256_testc_si256(s, alpha)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
        continue;
      }
      __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Blend8<kClamp>(s, d));
    }
    // The last one to seven pixels as one group of eight, the lanes past the row masked off
    // (neither read nor written).
    if (i < n) {
      const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n - i)), lanes);
      __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
      __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, Blend8<kClamp>(s, d));
    }
  }
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

template <bool kClamp>
void BlendRowsBest(const BlendRows& rows) {
  if (kHaveAvx2)
    BlendRowsAvx2<kClamp>(rows);
  else
    BlendRowsSse2<kClamp>(rows);
}

#else

template <bool kClamp>
void BlendRowsBest(const BlendRows& rows) {
  for (int y = 0; y < rows.height; ++y) {
    int from, to;
    RowColumns(rows, y, &from, &to);
    uint32_t* dst = rows.dst + ptrdiff_t(y) * rows.dstStride;
    const uint32_t* src = rows.src + ptrdiff_t(y) * rows.srcStride;
    for (int x = from; x < to; ++x) dst[x] = BlendOne<kClamp>(src[x], dst[x]);
  }
}

#endif

}  // namespace

void BlendRect(const BlendRows& rows) {
  BlendRowsBest<false>(rows);
}

void BlendRectClamped(const BlendRows& rows) {
  BlendRowsBest<true>(rows);
}

void BlendSpan(uint32_t* dst, const uint32_t* src, size_t n) {
  BlendRows rows;
  rows.dst = dst;
  rows.src = src;
  rows.width = int(n);
  rows.height = 1;
  BlendRect(rows);
}

}  // namespace gdi
