/*
 * Draws a test card from the settings in a shader's container and hands out its colours to
 * renderers and bitmaps. InitRender copies the settings and measures the picture; Output then has
 * CardFor draw the card when a sample needs it and reads the published card without a lock as long
 * as its levels are fine enough. FreeRender drops the cards, so samples belong between the two
 * calls. The viewport image takes a card straight from PrepareCard, while the baking and sampling
 * functions at the end drive a shader through its render calls.
 */
#include "shader/test_pattern_shader.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <cmath>
#include <cstdint>

#include "cinema/memory.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "mire/srgb_table.h"
#include "shader/card_cache.h"
#include "shader/card_parameters.h"

namespace talvo {

using namespace cinema;
using common_drave::mire::CardSampler;
using common_drave::mire::CardSettings;
using common_drave::mire::LinearToSRGBByte;
using common_drave::mire::SRGBToLinear;

namespace {

bool IsTestPattern(const BaseShader* shader) {
  return shader && shader->GetType() == kTestPatternShaderId && shader->GetNodeData<TestPatternShader>() &&
         shader->GetDataInstance();
}

// Runs rows(first, last) over [0, count) rows of width pixels in bands of rows on the host's
// workers (inline when called from one of their tasks, where the caller's loop already shares
// out the cores); all on the calling thread when the rows are too few pixels to be worth
// sharing or the loop cannot be set up.
template <class Rows>
void ForRows(Int32 count, Int32 width, const Rows& rows) {
  constexpr Int32 kBand = 16;
  constexpr std::int64_t kPixelsPerThread = 16384;
  // The product is taken in 64 bits so that a large bitmap cannot overflow it. A 320 by 180 bitmap
  // has 57600 pixels and is shared out in 12 bands, the last one holding rows 176 to 179.
  if (std::int64_t(count) * width < kPixelsPerThread) {
    rows(0, count);
    return;
  }
  const Int32 bands = (count + kBand - 1) / kBand;
  if (!ParallelFor(bands, 1, [&](Int32 b) { rows(b * kBand, std::min(count, (b + 1) * kBand)); })) rows(0, count);
}

// lround(v) for v >= 0 (halves away from zero), without the call: v - floor(v) is exact.
inline Int32 RoundHalfUp(float v) {
  // The cast truncates, which equals floor only because v is not negative: 63.75 gives 63 with
  // 0.75 left over, hence 64.
  const Int32 i = Int32(v);
  return v - float(i) >= 0.5f ? i + 1 : i;
}

}  // namespace

NodeData* TestPatternShader::Alloc(GeListNode*) { return NewObjClear<TestPatternShader>(); }

bool TestPatternShader::Init(GeListNode* node, bool) {
  auto* shader = static_cast<BaseShader*>(static_cast<BaseList2D*>(node));
  BaseContainer* bc = shader ? shader->GetDataInstance() : nullptr;
  if (!bc) return false;
  // The default settings written once; every new card merges the same values.
  static const BaseContainer defaults = [] {
    BaseContainer b;
    WriteCardSettings(CardSettings{}, b);
    return b;
  }();
  bc->MergeContainer(defaults);
  return true;
}

Int32 TestPatternShader::InitRender(BaseShader* sh, const InitRenderStruct& irs) {
  CardSettings settings;
  // The settings are read into a local first, so a shader without parameters leaves the previous
  // state untouched.
  if (!ReadTestPatternSettings(sh, settings)) return kInitRenderFailed;
  std::lock_guard lock(mutex_);
  try {
    // The size is measured before the settings are moved away; the other order would measure an
    // emptied object.
    size_ = common_drave::mire::CardPictureSize(settings);
    settings_ = std::move(settings);
  } catch (const std::bad_alloc&) {
    return kInitRenderOutOfMemory;
  }
  drawn_.clear();
  card_.store(nullptr, std::memory_order_release);
  linear_ = irs.linear_workflow;
  // Set last and with release order: a thread that sees it true in Output also sees size_ and
  // linear_, which it reads without the mutex.
  ready_.store(true, std::memory_order_release);
  return kInitRenderOk;
}

void TestPatternShader::FreeRender(BaseShader*) {
  std::lock_guard lock(mutex_);
  ready_.store(false, std::memory_order_release);
  card_.store(nullptr, std::memory_order_release);
  drawn_.clear();
}

// Draws the card from one level finer than asked for. Asked for level 3 it starts at level 2, so a
// later request for level 2 is served by the same card, while one for level 1 draws another that
// starts at level 0.
const CardSampler* TestPatternShader::CardFor(std::size_t level) {
  std::lock_guard lock(mutex_);
  const CardSampler* card = card_.load(std::memory_order_acquire);
  // Looked at again under the mutex: another thread may have drawn a fine enough card while this
  // one waited.
  if (card && card->FirstLevel() <= level) return card;
  // A level finer than asked for: the footprints of neighbouring samples differ a little.
  const std::size_t first = level > 0 ? level - 1 : 0;
  try {
    // With room made first, push_back cannot fail after the costly drawing. Growing the vector
    // moves the shared pointers but not the cards, so pointers already given to sampling threads
    // stay valid.
    drawn_.reserve(drawn_.size() + 1);
    std::shared_ptr<const CardSampler> drawn = PrepareCard(settings_, 1.0, first);
    drawn_.push_back(std::move(drawn));
  } catch (const std::bad_alloc&) {
    return card;  // the coarser card, or none
  }
  card = drawn_.back().get();
  card_.store(card, std::memory_order_release);
  return card;
}

Vector TestPatternShader::Output(BaseShader*, ChannelData* cd) {
  if (!cd || !ready_.load(std::memory_order_acquire)) return {};
  const CardSampler* card = card_.load(std::memory_order_acquire);
  // Before the first card is drawn its size comes from size_, with the picture's scale divided
  // out, so that filter is in card pixels either way: d.x = 2 / 1920 on a card 1920 wide gives 2.
  const double w = card ? card->CardWidth() : size_.width / size_.scale;
  const double h = card ? card->CardHeight() : size_.height / size_.scale;
  const double filter = std::max(std::abs(cd->d.x) * w, std::abs(cd->d.y) * h);
  // A card that starts at level 0 serves any footprint, so the level need not be worked out.
  if (!card || card->FirstLevel() > 0) {
    const std::size_t level = common_drave::mire::CardSampleLevel(size_, filter);
    if (!card || card->FirstLevel() > level) card = CardFor(level);
    if (!card) return {};
  }
  const std::array<float, 3> c = card->Sample(cd->p.x * w, cd->p.y * h, filter);
  if (!linear_) return {c[0], c[1], c[2]};
  return {SRGBToLinear(c[0]), SRGBToLinear(c[1]), SRGBToLinear(c[2])};
}

bool TestPatternShader::GetGLImageSize(BaseShader* sh, Int32 exponent, bool no_scale, Int32* width, Int32* height) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  if (!bc || !width || !height) return false;
  const double edge = exponent >= 1 && exponent <= 14 ? double(Int32(1) << exponent) : 4096.0;
  const double w = std::max(bc->GetInt32(kCardDisplayWidth, 1920), 1);
  // Stored sizes below 1 count as 1, which keeps the divisions by the longer side defined.
  const double h = std::max(bc->GetInt32(kCardDisplayHeight, 1080), 1);
  const double longer = std::max(w, h);
  if (no_scale && longer <= edge) {
    *width = Int32(w);
    *height = Int32(h);
  } else {
    *width = std::max<Int32>(1, Int32(std::lround(w * edge / longer)));
    *height = std::max<Int32>(1, Int32(std::lround(h * edge / longer)));
  }
  return true;
}

bool TestPatternShader::InitGLImage(BaseShader* sh, BaseDocument*, BaseBitmap* bmp, bool linear) {
  CardSettings settings;
  if (!bmp || bmp->GetBw() <= 0 || bmp->GetBh() <= 0 || !ReadTestPatternSettings(sh, settings)) return false;
  const Int32 bw = bmp->GetBw(), bh = bmp->GetBh();
  // A picture at most a quarter of the card's size is sampled from the card drawn at twice its
  // size, not from the whole card.
  const double fit = std::max(double(bw) / std::max(settings.disp_w, 1), double(bh) / std::max(settings.disp_h, 1));
  std::shared_ptr<const CardSampler> card;
  try {
    // An 80 by 45 bitmap of a 1920 by 1080 card has a fit of 1/24, so its card is drawn at scale
    // 1/12, that is 160 by 90.
    card = PrepareCard(settings, fit <= kSmallViewportImage ? 2 * fit : 1.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const double sx = card->CardWidth() / bw, sy = card->CardHeight() / bh;
  // Both ways end in sRGB bytes; the linear one goes through linear light and back, which can cost
  // a step of rounding.
  auto encode = [linear](float v) {
    return linear ? Int32(LinearToSRGBByte(SRGBToLinear(v))) : RoundHalfUp(std::clamp(v, 0.0f, 1.0f) * 255.0f);
  };
  // The footprint is the same for the whole bitmap, so it is worked out once, from the coarser of
  // the two directions.
  const CardSampler::Footprint footprint = card->FootprintOf(std::max(sx, sy));
  ForRows(bh, bw, [&](Int32 y0, Int32 y1) {
    for (Int32 y = y0; y < y1; ++y)
      for (Int32 x = 0; x < bw; ++x) {
        const std::array<float, 3> c = card->Sample(footprint, (x + 0.5) * sx, (y + 0.5) * sy);
        bmp->SetPixel(x, y, encode(c[0]), encode(c[1]), encode(c[2]));
      }
  });
  return true;
}

// The shader's type is not checked here; callers that accept any shader ask IsTestPattern first.
bool ReadTestPatternSettings(const BaseShader* shader, CardSettings& settings) {
  const BaseContainer* bc = shader ? shader->GetDataInstance() : nullptr;
  if (!bc) return false;
  settings = CardSettingsOf(*bc);
  return true;
}

bool CardParams(const BaseShader* shader, common_drave::mire::CardLayout& layout) {
  CardSettings settings;
  if (!IsTestPattern(shader) || !ReadTestPatternSettings(shader, settings)) return false;
  layout = common_drave::mire::MakeCardLayout(settings);
  return true;
}

bool CardBakeSize(BaseShader* shader, Int32 exponent, bool no_scale, Int32* width, Int32* height) {
  return IsTestPattern(shader) && shader->GetGLImageSize(exponent, no_scale, width, height);
}

bool CardSamples(BaseShader* shader, std::span<const CardPoint> points, bool through_output,
                 std::vector<std::array<double, 3>>& colours) {
  CardSettings settings;
  if (!IsTestPattern(shader) || !ReadTestPatternSettings(shader, settings)) return false;
  colours.clear();
  colours.reserve(points.size());
  if (!through_output) {
    std::shared_ptr<const CardSampler> card;
    try {
      card = PrepareCard(settings);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (const CardPoint& p : points) {
      const std::array<float, 3> c = card->Sample(p.x, p.y, p.filter);
      colours.push_back({c[0], c[1], c[2]});
    }
    return true;
  }
  InitRenderStruct irs;
  // Output decodes to linear colour and the loop below encodes it again, so both ways return
  // display values that can be compared.
  irs.linear_workflow = true;
  if (shader->InitRender(irs) != kInitRenderOk) {
    shader->FreeRender();
    return false;
  }
  // Output multiplies by the card's size again: on a card 1920 wide, x = 960 becomes u = 0.5 and a
  // filter of 3 becomes 3 / 1920, which it turns back into 3 pixels.
  const double sx = 1.0 / std::max(settings.disp_w, 1), sy = 1.0 / std::max(settings.disp_h, 1);
  ChannelData cd;
  for (const CardPoint& p : points) {
    cd.p = {p.x * sx, p.y * sy, 0};
    cd.d = {p.filter * sx, p.filter * sy, 0};
    const Vector c = shader->Sample(&cd);
    using common_drave::mire::LinearToSRGB;
    colours.push_back({LinearToSRGB(c.x), LinearToSRGB(c.y), LinearToSRGB(c.z)});
  }
  shader->FreeRender();
  return true;
}

bool TestPatternBakeRegion(BaseShader* shader, BaseBitmap* bmp, double umin, double vmin, double umax, double vmax) {
  if (!IsTestPattern(shader) || !bmp || bmp->GetBw() <= 0 || bmp->GetBh() <= 0) return false;
  InitRenderStruct irs;
  irs.linear_workflow = true;
  if (shader->InitRender(irs) != kInitRenderOk) {
    shader->FreeRender();
    return false;
  }
  const Int32 bw = bmp->GetBw(), bh = bmp->GetBh();
  const double du = (umax - umin) / bw, dv = (vmax - vmin) / bh;
  ForRows(bh, bw, [&](Int32 y0, Int32 y1) {
    // Declared inside the band, so threads do not share the position they write for each pixel.
    ChannelData cd;
    cd.d = {du, dv, 0};
    for (Int32 y = y0; y < y1; ++y)
      for (Int32 x = 0; x < bw; ++x) {
        // Samples lie at pixel centres: for u from 0.5 to 0.75 over 80 pixels, du is 0.003125 and
        // the first u is 0.5015625, which is 160.5 on a card 320 wide.
        cd.p = {umin + (x + 0.5) * du, vmin + (y + 0.5) * dv, 0};
        const Vector c = shader->Sample(&cd);
        bmp->SetPixel(x, y, LinearToSRGBByte(c.x), LinearToSRGBByte(c.y), LinearToSRGBByte(c.z));
      }
  });
  shader->FreeRender();
  return true;
}

bool TestPatternInitGLImage(BaseShader* shader, BaseBitmap* bmp, bool linear) {
  return IsTestPattern(shader) && bmp && shader->InitGLImage(shader->GetDocument(), bmp, linear);
}

}  // namespace talvo
