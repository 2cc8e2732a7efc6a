#include "material_viewport_image.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <system_error>
#include <mutex>
#include <utility>

#include "cinema/node_data.h"
#include "render_scene.h"

namespace cinema::internal {

namespace {

const BaseShader* FindShader(const BaseShader* sh, UInt64 guid) {
  for (; sh; sh = sh->GetNext()) {
    if (sh->GetGUID() == guid) return sh;
    if (const BaseShader* in = FindShader(sh->GetDown(), guid)) return in;
  }
  return nullptr;
}

struct FreeBitmap {
  void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
};

std::shared_ptr<const BaseBitmap> NewBitmap(Int32 w, Int32 h) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return nullptr;
  std::shared_ptr<BaseBitmap> out(bmp, FreeBitmap{});
  if (bmp->Init(w, h, 24) != kImageOk) return nullptr;
  return out;
}

// A bitmap shader's picture file.
std::shared_ptr<const BaseBitmap> BitmapShaderImage(const BaseShader& sh, const BaseDocument* doc) {
  const Filename file = sh.GetDataInstance()->GetFilename(render::kBitmapShaderFile);
  BaseBitmap* bmp = file.IsPopulated() ? BaseBitmap::Alloc() : nullptr;
  if (!bmp) return nullptr;
  std::shared_ptr<BaseBitmap> out(bmp, FreeBitmap{});
  if (bmp->Init(Filename(render::TexturePath(file, doc))) != kImageOk) return nullptr;
  return out;
}

// A plug-in shader's viewport image at the size it asks for.
std::shared_ptr<const BaseBitmap> PluginShaderImage(BaseShader& sh, const BaseDocument* doc) {
  Int32 w = 0, h = 0;
  if (!sh.GetGLImageSize(kDefaultViewportImageExponent, false, &w, &h) || w <= 0 || h <= 0) return nullptr;
  std::shared_ptr<const BaseBitmap> out = NewBitmap(w, h);
  if (!out) return nullptr;
  if (!sh.InitGLImage(const_cast<BaseDocument*>(doc), const_cast<BaseBitmap*>(out.get()), false)) return nullptr;
  return out;
}

// What a bitmap shader's picture was read from: the file, its size and its last change; empty
// for other shaders.
struct PictureFile {
  std::filesystem::path path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  friend bool operator==(const PictureFile&, const PictureFile&) = default;
};

PictureFile PictureFileOf(const BaseShader& sh, const BaseDocument* doc) {
  PictureFile out;
  if (sh.GetType() != kShaderBitmap) return out;
  out.path = render::TexturePath(sh.GetDataInstance()->GetFilename(render::kBitmapShaderFile), doc);
  std::error_code ec;
  out.size = std::filesystem::file_size(out.path, ec);
  if (ec) out.size = 0;
  out.time = std::filesystem::last_write_time(out.path, ec);
  if (ec) out.time = {};
  return out;
}

// Pictures already made, most recent first. A picture stands while its shader's and its
// material's containers, and a bitmap shader's file, are what they were when it was made.
struct CachedImage {
  UInt64 shader = 0;
  BaseContainer shader_data, material_data;
  PictureFile file;
  std::shared_ptr<const BaseBitmap> image;
};
constexpr std::size_t kCachedImages = 16;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::list<CachedImage>& Cache() {
  static std::list<CachedImage> cache;
  return cache;
}

std::shared_ptr<const BaseBitmap> ShaderImage(const BaseMaterial& mat, BaseShader& sh, const BaseDocument* doc) {
  const bool plugin = sh.GetNodeData<ShaderData>() != nullptr;
  if (!plugin && sh.GetType() != kShaderBitmap) return nullptr;
  const PictureFile file = PictureFileOf(sh, doc);
  std::lock_guard lock(CacheMutex());
  std::list<CachedImage>& cache = Cache();
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->shader == sh.GetGUID() && it->shader_data == *sh.GetDataInstance() &&
        it->material_data == *mat.GetDataInstance() && it->file == file) {
      cache.splice(cache.begin(), cache, it);
      return it->image;
    }
  CachedImage entry{sh.GetGUID(), *sh.GetDataInstance(), *mat.GetDataInstance(), file,
                    plugin ? PluginShaderImage(sh, doc) : BitmapShaderImage(sh, doc)};
  cache.push_front(std::move(entry));
  if (cache.size() > kCachedImages) cache.pop_back();
  return cache.front().image;
}

}  // namespace

MaterialViewportImage ViewportImageOf(const BaseMaterial& mat, const BaseDocument* doc) {
  const BaseContainer& bc = *mat.GetDataInstance();
  MaterialViewportImage out;
  out.self_lit = mat.GetChannelState(render::kChannelLuminance);
  const bool colour_on = mat.GetChannelState(render::kChannelColor);
  if (!out.self_lit && !colour_on) return out;  // nothing shows: white, as the viewport leaves pictures out
  const Int32 shader_id = out.self_lit ? render::kMaterialLuminanceShader : render::kMaterialColorShader;
  out.colour = out.self_lit ? bc.GetVector(render::kMaterialLuminanceColor, {1, 1, 1}) *
                                  bc.GetFloat(render::kMaterialLuminanceBrightness, 1.0)
                            : bc.GetVector(render::kMaterialColor, {0.8, 0.8, 0.8});
  const GeData* link = bc.GetData(shader_id);
  auto* sh = const_cast<BaseShader*>(link ? FindShader(mat.GetFirstShader(), link->GetBaseLink().GetGuid()) : nullptr);
  if (!sh) return out;
  if (sh->GetType() == kShaderColor) {
    const BaseContainer& c = *sh->GetDataInstance();
    out.colour = c.GetVector(render::kColorShaderColor, {1, 1, 1}) * c.GetFloat(render::kColorShaderBrightness, 1.0);
    return out;
  }
  if ((out.image = ShaderImage(mat, *sh, doc))) out.colour = {1, 1, 1};
  return out;
}

}  // namespace cinema::internal
