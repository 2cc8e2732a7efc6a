// The host's gradient data type: knots with colour, brightness, position, bias and
// interpolation, sampled after InitRender.
#pragma once

#include <vector>

#include "cinema/container.h"

namespace cinema {

inline constexpr Int32 kCustomDataTypeGradient = 1000481;

// Interpolation from a knot to the next one.
enum : Int32 {
  kGradientInterpolationStep = 0,    // hold the knot's value
  kGradientInterpolationLinear = 1,
  kGradientInterpolationSmooth = 2,  // smoothstep
  kGradientInterpolationCubic = 3,   // smootherstep
};

struct GradientKnot {
  Vector col{1, 1, 1};
  Float brightness = 1;
  Float pos = 0;
  Float bias = 0.5;  // fraction of the way to the next knot where the mix is one half
  Int32 index = 0;
  Int32 interpolation = kGradientInterpolationCubic;
};

class CINEMA_API Gradient : public CustomDataType {
 public:
  Int32 GetTypeId() const override { return kCustomDataTypeGradient; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<Gradient>(*this); }
  bool Equals(const CustomDataType& other) const override;
  bool Write(HyperFile& file) const override;
  bool Read(HyperFile& file, Int32 level) override;

  Int32 GetKnotCount() const { return Int32(knots_.size()); }
  GradientKnot GetKnot(Int32 i) const { return knots_.at(std::size_t(i)); }
  Int32 InsertKnot(const GradientKnot& knot);
  void FlushKnots() { knots_.clear(); }
  // Settings (1002 and others) kept with the gradient.
  BaseContainer& Settings() { return settings_; }
  const BaseContainer& Settings() const { return settings_; }

  // Prepares sampling; false without knots.
  bool InitRender();
  // Colour times brightness at t in [0, 1] (clamped); black before InitRender succeeded.
  Vector CalcGradientPixel(Float t) const;

 private:
  std::vector<GradientKnot> knots_;
  std::vector<GradientKnot> sorted_;
  BaseContainer settings_;
  bool prepared_ = false;
};

}  // namespace cinema
