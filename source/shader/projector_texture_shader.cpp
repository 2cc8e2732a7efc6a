/*
 * Gives a projector surface its colour from a picture chosen once per render. InitRender stores a
 * sampler, the combined colour and the colour-space flag; Output reads these for each sample, and
 * FreeRender lets go of the sampler. Casing dimensions take precedence over a database texture,
 * and with neither the colour stands alone. Casing samplers are shared through a locked list,
 * while a database texture is decoded anew at each InitRender.
 */
#include "shader/projector_texture_shader.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "cinema/console.h"
#include "cinema/memory.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "geometry/casing_texture.h"
#include "mire/card_image.h"
#include "mire/srgb_table.h"

namespace talvo {

using namespace cinema;
using common_drave::mire::CardPicture;
using common_drave::mire::CardSampler;

namespace {

constexpr Int32 kCasingLongSide = 2048;

// Decides between the two modes. One dimension that is zero, negative or missing is enough to fall
// back to the database texture.
bool HasCasing(const BaseContainer& bc) {
  return bc.GetFloat(kDbTextureCasingWidth) > 0 && bc.GetFloat(kDbTextureCasingHeight) > 0 &&
         bc.GetFloat(kDbTextureCasingDepth) > 0;
}

// Spreads one grey byte over red, green and blue with full alpha: grey pixel 3 of value 200 fills
// bytes 12 to 14 with 200 and byte 15 with 255.
CardPicture GreyPicture(const common_drave::ByteImage& grey) {
  CardPicture p;
  if (grey.width <= 0 || grey.height <= 0) return p;
  p.width = grey.width;
  p.height = grey.height;
  p.rgba.resize(grey.pixels.size() * 4);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
    p.rgba[i * 4] = p.rgba[i * 4 + 1] = p.rgba[i * 4 + 2] = grey.pixels[i];
    p.rgba[i * 4 + 3] = 255;
  }
  return p;
}

// The database texture of the id, decoded with the pixel cap; empty when there is none or it
// does not decode.
CardPicture DatabaseTexture(Int32 id) {
  const auto db = AcquireSharedProjectorDatabase().database;
  common_drave::TextureBlob blob;
  // No database or no such texture gives an empty picture without a message; a failed decode is
  // the case that prints.
  if (!db || !db->ReadTexture(id, blob)) return {};
  common_drave::mire::CardImage image = common_drave::mire::DecodeCardImage(blob.FileData);
  if (image.Empty()) {
    ApplicationOutput("[Projector] cannot decode texture @", id);
    return {};
  }
  CardPicture p;
  p.width = image.width;
  p.height = image.height;
  p.rgba = std::move(image.rgba);
  return p;
}

Vector Mul(Vector a, Vector b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The casing's picture, prepared for sampling, shared by the shaders of every projector of that
// body: the last kCachedCasings are kept.
constexpr std::size_t kCachedCasings = 4;

// The key holds the raw bytes of the parameters ProjectorCasingPicture reads, so a parameter added
// there must be added here too, or different casings would share a picture. Colour and tint stay
// out because Output applies them after sampling.
std::shared_ptr<const CardSampler> CasingSampler(const BaseContainer& bc) {
  static std::mutex mutex;
  static std::list<std::pair<std::string, std::shared_ptr<const CardSampler>>> cache;  // most recent first
  std::string key;
  auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  for (Int32 id : {kDbTextureCasingWidth, kDbTextureCasingHeight, kDbTextureCasingDepth, kDbTextureMountX,
                   kDbTextureMountY, kDbTextureLensDiameter})
    add(bc.GetFloat(id));
  add(bc.GetBool(kDbTextureUnbranded));
  {
    // Held for the search alone, so that drawing a casing does not block other threads. Two
    // threads missing the same key may therefore both draw it.
    std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->first == key) {
        // Splicing relinks the node without invalidating the iterator, so it can still be read on
        // the next line.
        cache.splice(cache.begin(), cache, it);
        return it->second;
      }
  }
  auto sampler = std::make_shared<const CardSampler>(GreyPicture(ProjectorCasingPicture(bc)));
  std::lock_guard lock(mutex);
  cache.emplace_front(std::move(key), sampler);
  // A call adds one entry, so dropping one restores the limit. Shaders still holding the dropped
  // sampler keep it alive.
  if (cache.size() > kCachedCasings) cache.pop_back();
  return sampler;
}

}  // namespace

common_drave::ByteImage ProjectorCasingPicture(const BaseContainer& bc) {
  if (!HasCasing(bc)) return {};
  const common_drave::BodyPreset body{bc.GetFloat(kDbTextureCasingWidth), bc.GetFloat(kDbTextureCasingHeight),
                                      bc.GetFloat(kDbTextureCasingDepth), bc.GetFloat(kDbTextureMountX),
                                      bc.GetFloat(kDbTextureMountY)};
  // The flag is negated: a container without it counts as branded.
  return common_drave::RenderCasingTexture(body, bc.GetFloat(kDbTextureLensDiameter), kCasingLongSide,
                                           !bc.GetBool(kDbTextureUnbranded));
}

NodeData* ProjectorTextureShader::Alloc(GeListNode*) { return NewObjClear<ProjectorTextureShader>(); }

bool ProjectorTextureShader::Init(GeListNode* node, bool) {
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc) return false;
  // Id 0 selects no texture and no casing size is set, so a new shader gives plain white.
  bc->SetInt32(kDbTextureId, 0);
  bc->SetVector(kDbTextureColour, Vector{1, 1, 1});
  bc->SetVector(kDbTextureTint, Vector{1, 1, 1});
  return true;
}

Int32 ProjectorTextureShader::InitRender(BaseShader* sh, const InitRenderStruct& irs) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  if (!bc) return kInitRenderFailed;
  try {
    if (HasCasing(*bc)) {
      picture_ = CasingSampler(*bc);
      // Output tests the pointer, not the size, so an empty picture must become null here and
      // below.
      if (picture_->CardWidth() <= 0) picture_.reset();
    } else {
      CardPicture picture = bc->GetInt32(kDbTextureId) > 0 ? DatabaseTexture(bc->GetInt32(kDbTextureId)) : CardPicture{};
      picture_ = picture.width > 0 ? std::make_shared<const CardSampler>(std::move(picture)) : nullptr;
    }
  } catch (const std::bad_alloc&) {
    picture_.reset();
    return kInitRenderOutOfMemory;
  }
  // Combined once here rather than per sample: colour (1, 0.5, 0.5) and tint (0.5, 0.5, 1) give
  // (0.5, 0.25, 0.5).
  colour_ = Mul(bc->GetVector(kDbTextureColour, {1, 1, 1}), bc->GetVector(kDbTextureTint, {1, 1, 1}));
  linear_ = irs.linear_workflow;
  return kInitRenderOk;
}

void ProjectorTextureShader::FreeRender(BaseShader*) { picture_.reset(); }

Vector ProjectorTextureShader::Output(BaseShader*, ChannelData* cd) {
  if (!cd) return {};
  if (!picture_) return colour_;
  const double w = picture_->CardWidth(), h = picture_->CardHeight();
  // Subtracting the floor also wraps negative coordinates: -0.25 becomes 0.75, and 2.25 becomes
  // 0.25.
  const double u = cd->p.x - std::floor(cd->p.x), v = cd->p.y - std::floor(cd->p.y);  // the texture repeats
  // The last argument is the sample's extent in picture pixels, the larger of both axes: d of 0.01
  // each way on 2048 by 1024 gives 20.48.
  const std::array<float, 3> c =
      picture_->Sample(u * w, v * h, std::max(std::abs(cd->d.x) * w, std::abs(cd->d.y) * h));
  // The picture's values are converted before the multiplication; colour_ is used as it stands.
  const Vector t = linear_ ? Vector{common_drave::mire::SRGBToLinear(c[0]), common_drave::mire::SRGBToLinear(c[1]),
                                    common_drave::mire::SRGBToLinear(c[2])}
                           : Vector{c[0], c[1], c[2]};
  return Mul(t, colour_);
}

bool GetProjectorTextureRgb(const BaseContainer& casing, std::vector<uint8_t>& rgb, Int32& width, Int32& height) {
  BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
  if (!shader) return false;
  BaseContainer* bc = shader->GetDataInstance();
  // Relies on the casing ids being consecutive, 1003 to 1009.
  for (Int32 id = kDbTextureCasingWidth; id <= kDbTextureUnbranded; ++id)
    if (const GeData* d = casing.GetData(id)) bc->SetData(id, *d);
  // The picture is a value of its own, so the shader can be freed before the checks and no return
  // path has to do it. The outputs are left untouched on failure.
  const common_drave::RgbaImage picture = common_drave::GrayToRgbImage(ProjectorCasingPicture(*bc), 3, false);
  BaseShader::Free(shader);
  if (picture.width <= 0 || picture.height <= 0 || picture.pixels.empty()) return false;
  rgb = picture.pixels;
  width = picture.width;
  height = picture.height;
  return true;
}

}  // namespace talvo
