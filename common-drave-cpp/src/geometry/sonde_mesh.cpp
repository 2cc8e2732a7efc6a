#include "geometry/sonde_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace common_drave {
namespace {

// A face row of the tables: four indices, a triangle repeating its third.
using FaceRow = std::array<int32_t, 4>;

struct SondeTable {
  std::vector<Vector3D> points;
  std::vector<FaceRow> faces;
};

// Outline of the probe: elliptic sections centred on x = -0.016, semi-axes
// 0.121 (x) and 0.254 (y), along z from -0.746 to 0.254.
constexpr double kCentreX = -0.016;
constexpr double kSemiX = 0.121;
constexpr double kSemiY = 0.254;
constexpr double kCentreZ = -0.246;
constexpr double kHalfLength = 0.5;
// Superellipse exponents of the profile: square above the middle, so the
// sides stay 0.10 clear of the origin; rounder below, towards the handle end.
constexpr double kTopExponent = 4.0;
constexpr double kBottomExponent = 2.5;
// Relative section size of the flat end caps.
constexpr double kCapSection = 0.2;

struct ProfileSample {
  double z;
  double section;
};

ProfileSample Profile(double theta) {
  const double e = theta >= 0 ? kTopExponent : kBottomExponent;
  const double s = std::sin(theta);
  return {kCentreZ + kHalfLength * std::copysign(std::pow(std::abs(s), 2 / e), s),
          std::pow(std::abs(std::cos(theta)), 2 / e)};
}

// A surface of revolution of m meridians and r rings, bottom ring first.
// The bottom is a flat cap, laddered into quads, or with two_cap_triangles
// into two triangles and m/2 - 2 quads; the top is a flat cap like the bottom
// or a pole closed by a fan of m triangles.
SondeTable BuildTable(int32_t m, int32_t r, bool top_pole, bool two_cap_triangles) {
  const double bottom_theta = -std::acos(std::pow(kCapSection, kBottomExponent / 2));
  const double top_theta = top_pole ? std::numbers::pi / 2
                                    : std::acos(std::pow(kCapSection, kTopExponent / 2));
  const int32_t steps = top_pole ? r : r - 1;  // the pole is the step after the last ring
  std::vector<ProfileSample> rings;
  for (int32_t j = 0; j < r; ++j) {
    rings.push_back(Profile(bottom_theta + (top_theta - bottom_theta) * j / steps));
  }
  rings.front().z = kCentreZ - kHalfLength;
  if (!top_pole) rings.back().z = kCentreZ + kHalfLength;
  double widest = 0;
  for (const ProfileSample& p : rings) widest = std::max(widest, p.section);
  double widest_sine = 0;
  for (int32_t i = 0; i < m; ++i) {
    widest_sine = std::max(widest_sine, std::abs(std::sin(2 * std::numbers::pi * i / m)));
  }

  SondeTable table;
  for (const ProfileSample& p : rings) {
    const double f = p.section / widest;
    for (int32_t i = 0; i < m; ++i) {
      const double phi = 2 * std::numbers::pi * i / m;
      table.points.push_back({kCentreX + kSemiX * f * std::cos(phi),
                              kSemiY * f * std::sin(phi) / widest_sine, p.z});
    }
  }
  auto at = [m](int32_t ring, int32_t i) { return ring * m + i % m; };
  for (int32_t j = 0; j + 1 < r; ++j) {
    for (int32_t i = 0; i < m; ++i) {
      table.faces.push_back({at(j, i), at(j + 1, i), at(j + 1, i + 1), at(j, i + 1)});
    }
  }
  const int32_t top = r - 1;
  if (top_pole) {
    table.points.push_back({kCentreX, 0, kCentreZ + kHalfLength});
    const auto pole = static_cast<int32_t>(table.points.size() - 1);
    for (int32_t i = 0; i < m; ++i) {
      table.faces.push_back({pole, at(top, i + 1), at(top, i), at(top, i)});
    }
  } else {
    for (int32_t i = 0; i < m / 2 - 1; ++i) {
      table.faces.push_back({at(top, i + 1), at(top, i), at(top, m - 1 - i), at(top, m - 2 - i)});
    }
  }
  if (two_cap_triangles) {
    table.faces.push_back({at(0, 0), at(0, 1), at(0, m - 1), at(0, m - 1)});
    for (int32_t i = 1; i < m / 2 - 1; ++i) {
      table.faces.push_back({at(0, i), at(0, i + 1), at(0, m - 1 - i), at(0, m - i)});
    }
    const int32_t h = m / 2;
    table.faces.push_back({at(0, h - 1), at(0, h), at(0, h + 1), at(0, h + 1)});
  } else {
    for (int32_t i = 0; i < m / 2 - 1; ++i) {
      table.faces.push_back({at(0, i), at(0, i + 1), at(0, m - 2 - i), at(0, m - 1 - i)});
    }
  }
  return table;
}

const SondeTable& HighTable() {
  static const SondeTable table = BuildTable(18, 29, false, false);  // 522 points, 520 quads
  return table;
}

const SondeTable& LowTable() {
  static const SondeTable table = BuildTable(16, 16, true, true);  // 257 points, 264 faces
  return table;
}

}  // namespace

PolyMesh BuildSondeMesh(double size, bool high_resolution) {
  const SondeTable& table = high_resolution ? HighTable() : LowTable();
  PolyMesh mesh;
  mesh.points.reserve(table.points.size());
  for (const Vector3D& p : table.points) mesh.points.push_back(p * size);
  mesh.faces.reserve(table.faces.size());
  for (const FaceRow& f : table.faces) {
    if (f[2] == f[3]) {
      mesh.faces.push_back({f[0], f[1], f[2]});
    } else {
      mesh.faces.push_back({f[0], f[1], f[2], f[3]});
    }
  }
  return mesh;
}

}  // namespace common_drave
