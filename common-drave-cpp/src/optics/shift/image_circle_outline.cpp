#include "optics/shift/image_circle_outline.h"

#include <cmath>
#include <cstdint>
#include <queue>
#include <utility>

namespace common_drave {
namespace {

double Turn(Point2D a, Point2D b, Point2D c) { return Cross(b - a, c - b); }

// Inside or on the triangle a, b, c of a counter-clockwise (or flat) turn.
bool InTriangle(Point2D p, Point2D a, Point2D b, Point2D c) {
  return Cross(b - a, p - a) >= 0.0 && Cross(c - b, p - b) >= 0.0 && Cross(a - c, p - c) >= 0.0;
}

class EarCutter {
 public:
  explicit EarCutter(const std::vector<Point2D>& points) : p_(points), next_(points.size()), prev_(points.size()) {
    const std::size_t n = points.size();
    double area2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) area2 += Cross(points[i], points[(i + 1) % n]);
    // The cut runs counter-clockwise; a clockwise outline is walked backwards.
    const bool clockwise = area2 < 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t after = (i + 1) % n;
      const std::size_t before = (i + n - 1) % n;
      next_[i] = clockwise ? before : after;
      prev_[i] = clockwise ? after : before;
    }
    version_.assign(n, 0);
    removed_.assign(n, false);
    count_ = n;
    for (std::size_t i = 0; i < n; ++i) Queue(i);
  }

  bool CutTo(std::size_t max_points) {
    std::vector<std::size_t> blocked;
    while (count_ > max_points && count_ > 3) {
      if (queue_.empty()) {
        if (blocked.empty()) return false;
        // Cuts since they were tried may have freed them; none did when nothing was cut.
        if (!cut_since_blocked_) return false;
        cut_since_blocked_ = false;
        for (const std::size_t i : blocked) Queue(i);
        blocked.clear();
        continue;
      }
      const Entry top = queue_.top();
      queue_.pop();
      if (removed_[top.index] || version_[top.index] != top.version) continue;
      if (!IsEar(top.index)) {
        blocked.push_back(top.index);
        continue;
      }
      Cut(top.index);
    }
    return count_ <= max_points;
  }

  // The remaining points in the outline's own order.
  std::vector<Point2D> Remaining() const {
    std::vector<Point2D> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < p_.size(); ++i) {
      if (!removed_[i]) out.push_back(p_[i]);
    }
    return out;
  }

 private:
  struct Entry {
    double area;
    std::size_t index;
    uint32_t version;
    bool operator>(const Entry& other) const {
      return area != other.area ? area > other.area : index > other.index;
    }
  };

  void Queue(std::size_t i) {
    const double turn = Turn(p_[prev_[i]], p_[i], p_[next_[i]]);
    // Only a convex (or straight) corner can be an ear.
    if (!(turn >= 0.0)) return;
    queue_.push({turn, i, version_[i]});
  }

  bool IsEar(std::size_t i) const {
    const Point2D a = p_[prev_[i]];
    const Point2D b = p_[i];
    const Point2D c = p_[next_[i]];
    // A point inside a straight run goes at no cost; a flat spike stays.
    if (Turn(a, b, c) == 0.0) return Dot(b - a, c - b) > 0.0;
    for (std::size_t j = next_[next_[i]]; j != prev_[i]; j = next_[j]) {
      const Point2D q = p_[j];
      if (q == a || q == c) return false;  // a touching outline: keep it whole here
      if (InTriangle(q, a, b, c)) return false;
    }
    return true;
  }

  void Cut(std::size_t i) {
    const std::size_t before = prev_[i];
    const std::size_t after = next_[i];
    next_[before] = after;
    prev_[after] = before;
    removed_[i] = true;
    --count_;
    ++version_[before];
    ++version_[after];
    Queue(before);
    Queue(after);
    cut_since_blocked_ = true;
  }

  const std::vector<Point2D>& p_;
  std::vector<std::size_t> next_;
  std::vector<std::size_t> prev_;
  std::vector<uint32_t> version_;
  std::vector<bool> removed_;
  std::size_t count_ = 0;
  bool cut_since_blocked_ = false;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue_;
};

}  // namespace

std::vector<Point2D> InnerOutlineWithin(const std::vector<Point2D>& outline, std::size_t max_points) {
  if (outline.size() <= max_points || max_points < 3) return outline;
  for (const Point2D& q : outline) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return outline;
  }
  EarCutter cutter(outline);
  if (!cutter.CutTo(max_points)) return outline;
  return cutter.Remaining();
}

}  // namespace common_drave
