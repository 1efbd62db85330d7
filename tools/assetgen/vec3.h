// Double-precision 3-vector for building geometry; converted to float only when written.
#pragma once

#include <cmath>

namespace assetgen {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) {
  const double len = Length(a);
  return len > 0 ? a * (1.0 / len) : a;
}
// Angle between two directions in radians, accurate for small and large angles alike.
inline double AngleBetween(Vec3 a, Vec3 b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

constexpr double kPi = 3.14159265358979323846;
inline double Radians(double degrees) { return degrees * kPi / 180.0; }

// Cosine and sine for points round a circle. At a quarter or half turn the exact answer is 0, but
// cos(kPi / 2) gives the rounding left by kPi (about 6e-17), and C libraries differ in its last
// bits: taken as 0, so the files come out byte for byte the same on Linux and Windows.
inline double SnapNoise(double v) { return std::abs(v) < 1e-15 ? 0.0 : v; }
inline double CircleCos(double angle) { return SnapNoise(std::cos(angle)); }
inline double CircleSin(double angle) { return SnapNoise(std::sin(angle)); }

}  // namespace assetgen
