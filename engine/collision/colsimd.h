// Four floats side by side, for the tree build and query of engine/collision/, with the few
// operations they need. Each lane computes what the same scalar expression computes, value for
// value: min and max keep the scalar rule (Max(a, b) is a > b ? a : b, Min(a, b) is
// a < b ? a : b, so a NaN in b comes through), and nothing is fused. Comparisons give a bit per
// lane. SSE2 where the target has it (every x86-64 target), plain floats elsewhere. Private to
// engine/collision/.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace colsimd {

#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 Load(const float* p) { return {_mm_load_ps(p)}; }
inline F4 LoadUnaligned(const float* p) { return {_mm_loadu_ps(p)}; }
inline F4 Splat(float f) { return {_mm_set1_ps(f)}; }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a.v); }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
inline F4 Abs(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline int LessEqual(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
inline int Less(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)); }
inline int Greater(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)); }
inline int GreaterEqual(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmpge_ps(a.v, b.v)); }
// a where mask's lane is all ones, 0 where it is 0.
inline F4 And(F4 a, F4 mask) { return {_mm_and_ps(a.v, mask.v)}; }
// All ones in the lanes below used, 0 above.
inline F4 LanesBelow(int used) {
  const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
  return {_mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(used)))};
}
#else
struct F4 {
  float v[4];
};
template <typename Op>
inline F4 Each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
template <typename Op>
inline int Bits(F4 a, F4 b, Op op) {
  return op(a.v[0], b.v[0]) | op(a.v[1], b.v[1]) << 1 | op(a.v[2], b.v[2]) << 2 |
         op(a.v[3], b.v[3]) << 3;
}
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 LoadUnaligned(const float* p) { return Load(p); }
inline F4 Splat(float f) { return {{f, f, f, f}}; }
inline void Store(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline F4 operator+(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline F4 operator-(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline F4 operator*(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline F4 operator/(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline F4 operator-(F4 a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }
inline F4 Sqrt(F4 a) {
  return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}};
}
inline F4 Abs(F4 a) {
  return {{std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])}};
}
inline F4 Max(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline F4 Min(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline int LessEqual(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x <= y; }); }
inline int Less(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x < y; }); }
inline int Greater(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x > y; }); }
inline int GreaterEqual(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x >= y; }); }
inline F4 And(F4 a, F4 mask) {
  F4 out;
  for (int k = 0; k < 4; ++k) {
    std::uint32_t x, m;
    std::memcpy(&x, &a.v[k], sizeof x);
    std::memcpy(&m, &mask.v[k], sizeof m);
    x &= m;
    std::memcpy(&out.v[k], &x, sizeof x);
  }
  return out;
}
inline F4 LanesBelow(int used) {
  F4 out;
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t m = k < used ? 0xffffffffu : 0u;
    std::memcpy(&out.v[k], &m, sizeof m);
  }
  return out;
}
#endif

// ColPlane::FromPoints(a, b, c) on four lanes: rows n.x, n.y, n.z, d.
__attribute__((always_inline)) inline void PlaneThrough(const F4* a, const F4* b, const F4* c,
                                                        F4* plane) {
  const F4 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const F4 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  F4 nx = u[1] * v[2] - u[2] * v[1];
  F4 ny = u[2] * v[0] - u[0] * v[2];
  F4 nz = u[0] * v[1] - u[1] * v[0];
  const F4 length = Sqrt(nx * nx + ny * ny + nz * nz);
  nx = nx / length;
  ny = ny / length;
  nz = nz / length;
  plane[0] = nx;
  plane[1] = ny;
  plane[2] = nz;
  plane[3] = -(nx * a[0] + ny * a[1] + nz * a[2]);
}

}  // namespace colsimd
