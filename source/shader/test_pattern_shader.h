// The Test Pattern shader: a test card drawn from the card settings in its container, sampled
// by the renderer through its output routine and shown in the viewport as its viewport image;
// and the services that prepare, measure, sample and bake a shader's card.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/node_data.h"
#include "cinema/object.h"
#include "mire/card_layout.h"
#include "mire/card_sampler.h"
#include "mire/card_settings.h"

namespace talvo {

class TestPatternShader : public cinema::ShaderData {
 public:
  static cinema::NodeData* Alloc(cinema::GeListNode*);

  // Writes the default card settings.
  bool Init(cinema::GeListNode* node, bool is_clone_init) override;
  // Reads the card's settings; the card is drawn when first sampled, on the thread that samples
  // it, with the levels the footprints asked for so far (drawn again, with its finer levels,
  // when a finer footprint comes).
  cinema::Int32 InitRender(cinema::BaseShader* sh, const cinema::InitRenderStruct& irs) override;
  void FreeRender(cinema::BaseShader* sh) override;
  // The card at card pixel (u W, v H) for a footprint of (d.x W) pixels: display values, or
  // linear ones (by SRGBToLinear) for a linear workflow; black before InitRender or when the
  // card cannot be drawn. Safe to call from several threads at once.
  cinema::Vector Output(cinema::BaseShader* sh, cinema::ChannelData* cd) override;
  // The display size scaled so that its longer side is 2^exponent (1 to 14, else 4096), each
  // side rounded and at least 1; with no_scale, unscaled when the longer side fits.
  bool GetGLImageSize(cinema::BaseShader* sh, cinema::Int32 exponent, bool no_scale, cinema::Int32* width,
                      cinema::Int32* height) override;
  // The whole card resampled into the bitmap, sRGB-encoded; a bitmap at most
  // kSmallViewportImage of the card's size in both directions from the card drawn at twice the
  // bitmap's size (its lines, labels and pictures drawn at that size).
  static constexpr double kSmallViewportImage = 0.25;
  bool InitGLImage(cinema::BaseShader* sh, cinema::BaseDocument* doc, cinema::BaseBitmap* bmp, bool linear) override;

 private:
  // The card of the finest level asked for; drawn under the mutex.
  const common_drave::mire::CardSampler* CardFor(std::size_t level);

  std::mutex mutex_;
  std::atomic<bool> ready_{false};  // between InitRender and FreeRender
  std::atomic<const common_drave::mire::CardSampler*> card_{nullptr};  // the last of drawn_
  // The cards drawn since InitRender: a sampling thread may still hold an earlier one.
  std::vector<std::shared_ptr<const common_drave::mire::CardSampler>> drawn_;
  common_drave::mire::CardSettings settings_;
  common_drave::mire::CardPicture size_;  // the card picture's size, without pixels
  bool linear_ = false;
};

// The card settings of the shader's parameters; false for a shader without parameters.
bool ReadTestPatternSettings(const cinema::BaseShader* shader, common_drave::mire::CardSettings& settings);

// The derived layout of the shader's card; false for any other shader.
bool CardParams(const cinema::BaseShader* shader, common_drave::mire::CardLayout& layout);

// The viewport texture size of the card through the shader's GetGLImageSize (the owning
// material's preview size taking precedence); false for any other shader.
bool CardBakeSize(cinema::BaseShader* shader, cinema::Int32 exponent, bool no_scale, cinema::Int32* width,
                  cinema::Int32* height);

// One point of the card: x and y in card pixels and the filter width in pixels.
struct CardPoint {
  double x = 0, y = 0, filter = 0;
};

// The card's colour (display values 0..1) at each point: with through_output through the
// shader's render calls at UV (x / W, y / H) with footprint (filter / W, filter / H), as a
// renderer of linear colour sees them and encodes them again; else from the card picture.
// false for any other shader.
bool CardSamples(cinema::BaseShader* shader, std::span<const CardPoint> points, bool through_output,
                 std::vector<std::array<double, 3>>& colours);

// Renders the UV region [umin, umax] x [vmin, vmax] of the card into the whole bitmap through
// the shader's render calls in linear colour, encoded as sRGB, rows shared out among threads.
// false for any other shader, a shader without parameters, a null or empty bitmap, or a
// failing InitRender.
bool TestPatternBakeRegion(cinema::BaseShader* shader, cinema::BaseBitmap* bmp, double umin, double vmin,
                           double umax, double vmax);

// Fills the bitmap with the shader's viewport image; true only when that succeeds.
bool TestPatternInitGLImage(cinema::BaseShader* shader, cinema::BaseBitmap* bmp, bool linear);

}  // namespace talvo
