#pragma once

// The candidate shifts of the general nearest-shift search: the point of
// each candidate segment nearest the target and the crossings of every pair
// of segments, each crossing a point of the earlier segment of its pair.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "mathematics/point2d.h"

namespace common_drave {

struct ShiftSegment {
  Point2D a;
  Point2D b;
};

struct ShiftCandidate {
  double d2;  // squared distance to the target
  Point2D p;
};

// The candidates of segment i: its point nearest the target, then its
// crossings with every later segment, in the order of the segments.
void AddShiftCandidates(const std::vector<ShiftSegment>& segments, std::size_t i, Point2D target,
                        std::vector<ShiftCandidate>& candidates);

// AddShiftCandidates without trying the pairs that cannot cross: the same
// candidates in the same order. A crossing of two segments that are not
// nearly parallel (the sine of their angle at least 1e-5) lies, but for a
// rounding far below 1e-8 of the coordinates' size, on both, so their
// boxes, one grown by that much, meet: the later segments are taken from a
// grid of cells over the boxes. Nearly parallel pairs, whose crossings
// rounding may place anywhere on the first segment, are taken by direction;
// exactly parallel horizontal or vertical pairs never cross. Segments not
// all finite, or too large for the products to stay finite, are swept pair
// by pair.
class ShiftCandidateIndex {
 public:
  ShiftCandidateIndex(const std::vector<ShiftSegment>& segments, Point2D target);
  void Add(std::size_t i, std::vector<ShiftCandidate>& candidates);

 private:
  struct Box {
    double x0, x1, y0, y1;
  };
  // The cell of v along one axis, clamped to the grid: a box beyond it reaches its edge cells.
  int CellOf(double v, double origin, double size) const;
  void MarkCells(const Box& box);
  void MarkDirections(double from, double to);

  const std::vector<ShiftSegment>& segments_;
  Point2D target_;
  bool pairwise_ = false;
  double pad_ = 0.0;
  std::vector<Box> boxes_;
  // Oblique segments by direction in [0, pi); the vertical and horizontal ones.
  std::vector<std::pair<double, std::size_t>> by_direction_;
  std::vector<std::size_t> vertical_;
  std::vector<std::size_t> horizontal_;
  // Per grid cell, a bit per segment whose box reaches it.
  double x0_ = 0.0, y0_ = 0.0, cell_w_ = 1.0, cell_h_ = 1.0;
  int grid_ = 1;
  std::size_t words_ = 0;
  std::vector<std::uint64_t> cells_;
  std::vector<std::uint64_t> marked_;    // by the cells
  std::vector<std::uint64_t> parallel_;  // by the direction
  std::vector<std::uint32_t> paired_;    // the later segments to cross, in order
};

}  // namespace common_drave
