#include "material_viewport_image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <system_error>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "cinema/node_data.h"
#include "cinema/plugins.h"
#include "picture_read.h"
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

// A bitmap shader's picture file, at most the largest texture a side.
std::shared_ptr<const BaseBitmap> BitmapShaderImage(const BaseShader& sh, const BaseDocument* doc) {
  const Filename file = sh.GetDataInstance()->GetFilename(render::kBitmapShaderFile);
  BaseBitmap* bmp = file.IsPopulated() ? BaseBitmap::Alloc() : nullptr;
  if (!bmp) return nullptr;
  std::shared_ptr<BaseBitmap> out(bmp, FreeBitmap{});
  if (LoadPictureAtMost(render::TexturePath(file, doc), kMaxPictureSide, bmp, nullptr) != kImageOk) return nullptr;
  return out;
}

// The size of a plug-in shader's viewport image: the size it asks for, or with a need the
// smallest of its sizes from 2^kSmallestViewportImageExponent up that meets the need.
bool PluginShaderImageSize(BaseShader& sh, const PictureNeed* need, Int32* w, Int32* h) {
  if (!sh.GetGLImageSize(kDefaultViewportImageExponent, false, w, h) || *w <= 0 || *h <= 0) return false;
  auto* data = sh.GetNodeData<ShaderData>();
  if (!need || !data) return true;
  for (Int32 e = kSmallestViewportImageExponent; e <= 14; ++e) {
    Int32 ew = 0, eh = 0;
    if (!data->GetGLImageSize(&sh, e, false, &ew, &eh) || ew <= 0 || eh <= 0) return true;
    if (ew >= *w && eh >= *h) return true;  // no smaller than the size it asks for
    if (ew >= need->width && eh >= need->height) {
      *w = ew, *h = eh;
      return true;
    }
  }
  return true;
}

// A plug-in shader's viewport image at that size.
std::shared_ptr<const BaseBitmap> PluginShaderImage(BaseShader& sh, const BaseDocument* doc, Int32 w, Int32 h) {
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

// Pictures already made, most recently used first, found by shader and size. A picture stands
// while its shader's and its material's containers, and a bitmap shader's file, are what they
// were when it was made.
struct MadeImage {
  BaseContainer shader_data, material_data;
  PictureFile file;
  std::shared_ptr<const BaseBitmap> image;
};
struct CachedImage {
  UInt64 shader = 0;
  Int32 width = 0, height = 0;  // the size asked for (0 for a bitmap shader's file)
  std::shared_ptr<const MadeImage> made;  // never changed once made: compared outside the lock
  UInt64 drawing = 0;  // the last drawing that used it
};

struct ImageKey {
  UInt64 shader;
  Int32 width, height;
  friend bool operator==(const ImageKey&, const ImageKey&) = default;
};
struct ImageKeyHash {
  std::size_t operator()(const ImageKey& k) const {
    return std::hash<UInt64>()(k.shader ^ (UInt64(UInt32(k.width)) << 32 | UInt32(k.height)) * 0x9e3779b97f4a7c15ull);
  }
};

struct ImageCache {
  std::mutex mutex;
  std::list<CachedImage> images;
  std::unordered_map<ImageKey, std::list<CachedImage>::iterator, ImageKeyHash> index;
  UInt64 drawing = 1;
};

ImageCache& Cache() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<const BaseBitmap> ShaderImage(const BaseMaterial& mat, BaseShader& sh, const BaseDocument* doc,
                                              const PictureNeed* need) {
  const bool plugin = sh.GetNodeData<ShaderData>() != nullptr;
  if (!plugin && sh.GetType() != kShaderBitmap) return nullptr;
  Int32 w = 0, h = 0;
  if (plugin && !PluginShaderImageSize(sh, need, &w, &h)) return nullptr;
  const PictureFile file = PictureFileOf(sh, doc);
  const ImageKey key{sh.GetGUID(), w, h};
  ImageCache& cache = Cache();
  // What the cache holds for the key; under the lock.
  auto held = [&]() -> std::shared_ptr<const MadeImage> {
    const auto found = cache.index.find(key);
    return found == cache.index.end() ? nullptr : found->second->made;
  };
  // Whether it still stands for the shader and the material as they are now.
  auto stands = [&](const MadeImage& m) {
    return m.shader_data == *sh.GetDataInstance() && m.material_data == *mat.GetDataInstance() && m.file == file;
  };
  // Marks it used while the cache holds it; under the lock.
  auto use = [&](const std::shared_ptr<const MadeImage>& m) {
    const auto found = cache.index.find(key);
    if (found == cache.index.end() || found->second->made != m) return;
    cache.images.splice(cache.images.begin(), cache.images, found->second);
    found->second->drawing = cache.drawing;
  };
  // Compared outside the lock, so that several threads find their pictures at once.
  std::shared_ptr<const MadeImage> kept;
  {
    std::lock_guard lock(cache.mutex);
    kept = held();
  }
  if (kept && stands(*kept)) {
    std::lock_guard lock(cache.mutex);
    use(kept);
    return kept->image;
  }
  // Made outside the lock, so that several threads make their pictures at once.
  std::shared_ptr<const BaseBitmap> image = plugin ? PluginShaderImage(sh, doc, w, h) : BitmapShaderImage(sh, doc);
  auto made = std::make_shared<const MadeImage>(MadeImage{*sh.GetDataInstance(), *mat.GetDataInstance(), file, image});
  std::lock_guard lock(cache.mutex);
  if (auto other = held(); other && other != kept && stands(*other)) {  // another thread made it meanwhile
    use(other);
    return other->image;
  }
  if (auto found = cache.index.find(key); found != cache.index.end()) {
    cache.images.erase(found->second);
    cache.index.erase(found);
  }
  cache.images.push_front({sh.GetGUID(), w, h, std::move(made), cache.drawing});
  cache.index[key] = cache.images.begin();
  return image;
}

// The shader whose picture the material shows (luminance when that is on, else colour); null
// when neither channel is on or the channel has no shader.
BaseShader* ShownShader(const BaseMaterial& mat) {
  const bool self_lit = mat.GetChannelState(render::kChannelLuminance);
  if (!self_lit && !mat.GetChannelState(render::kChannelColor)) return nullptr;
  const GeData* link = mat.GetDataInstance()->GetData(self_lit ? render::kMaterialLuminanceShader : render::kMaterialColorShader);
  return const_cast<BaseShader*>(link ? FindShader(mat.GetFirstShader(), link->GetBaseLink().GetGuid()) : nullptr);
}

// The drawings begun (BeginViewportImageDrawing): the plug-ins' data types stay registered as
// they are through a drawing.
std::atomic<UInt64> drawings{0};

// The class of a plug-in data type, looked up once per drawing and thread (the registry's lookup
// takes a lock every thread waits on).
const CustomDataTypeClass* CustomClassOf(Int32 type) {
  thread_local UInt64 drawing = 0;
  thread_local std::vector<std::pair<Int32, const CustomDataTypeClass*>> classes;
  const UInt64 now = drawings.load(std::memory_order_relaxed);
  if (drawing != now) drawing = now, classes.clear();
  for (const auto& [id, cls] : classes)
    if (id == type) return cls;
  const CustomDataTypeClass* cls = FindCustomDataTypePlugin(type);
  classes.push_back({type, cls});
  return cls;
}

// Whether the containers are equal (as operator== compares them, custom values through their
// classes), within a drawing.
bool SameContainer(const BaseContainer& a, const BaseContainer& b) {
  if (a.GetId() != b.GetId() || a.Entries().size() != b.Entries().size()) return false;
  for (std::size_t i = 0; i < a.Entries().size(); ++i) {
    const auto& [ida, da] = a.Entries()[i];
    const auto& [idb, db] = b.Entries()[i];
    if (ida != idb) return false;
    const Int32 type = da.GetType();
    if (type != db.GetType()) return false;
    switch (DataType(type)) {
      case DataType::None:
      case DataType::Int32:
      case DataType::Int64:
      case DataType::Float:
      case DataType::Vector:
      case DataType::Matrix:
      case DataType::String:
      case DataType::Link:
      case DataType::Filename:
        if (!(da == db)) return false;  // (a custom value of such a type number compares as operator== does)
        continue;
      default:
        break;
    }
    if (const CustomDataType* ca = da.GetCustomDataType(type)) {
      const CustomDataType* cb = db.GetCustomDataType(type);
      if (!cb) return false;
      const CustomDataTypeClass* cls = CustomClassOf(type);
      if (cls ? cls->Compare(ca, cb) != 0 : !ca->Equals(*cb)) return false;
      continue;
    }
    if (const BaseContainer* sa = da.GetContainer()) {
      const BaseContainer* sb = db.GetContainer();
      if (!sb || !SameContainer(*sa, *sb)) return false;
      continue;
    }
    if (!(da == db)) return false;
  }
  return true;
}

}  // namespace

bool ViewportImageSize(const BaseMaterial& mat, const PictureNeed* need, Int32* w, Int32* h) {
  BaseShader* sh = ShownShader(mat);
  if (!sh || !sh->GetNodeData<ShaderData>()) return false;
  return PluginShaderImageSize(*sh, need, w, h);
}

bool ViewportImageSizes(const BaseMaterial& mat, std::vector<std::pair<Int32, Int32>>* sizes) {
  sizes->clear();
  BaseShader* sh = ShownShader(mat);
  if (!sh || !sh->GetNodeData<ShaderData>()) return false;
  Int32 w = 0, h = 0;
  if (!sh->GetGLImageSize(kDefaultViewportImageExponent, false, &w, &h) || w <= 0 || h <= 0) return false;
  // The sizes PluginShaderImageSize goes through, in its order, before it settles on the one asked for.
  auto* data = sh->GetNodeData<ShaderData>();
  for (Int32 e = kSmallestViewportImageExponent; e <= 14; ++e) {
    Int32 ew = 0, eh = 0;
    if (!data->GetGLImageSize(sh, e, false, &ew, &eh) || ew <= 0 || eh <= 0 || (ew >= w && eh >= h)) break;
    sizes->push_back({ew, eh});
  }
  sizes->push_back({w, h});
  return true;
}

MaterialViewportImage ViewportImageOf(const BaseMaterial& mat, const BaseDocument* doc, const PictureNeed* need) {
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
  if ((out.image = ShaderImage(mat, *sh, doc, need))) out.colour = {1, 1, 1};
  return out;
}

void CheckKeptViewportLook(const BaseMaterial& mat, KeptViewportLook& kept) {
  const BaseShader* sh = ShownShader(mat);
  const void* plugin = sh ? sh->GetNodeData<ShaderData>() : nullptr;
  if (!plugin) {
    kept = {};
    return;
  }
  if (kept.shader == sh && kept.shader_guid == sh->GetGUID() && kept.shader_plugin == plugin &&
      SameContainer(kept.shader_data, *sh->GetDataInstance()) && SameContainer(kept.material_data, *mat.GetDataInstance()))
    return;
  kept = {};
  kept.material_data = *mat.GetDataInstance();
  kept.shader_data = *sh->GetDataInstance();
  kept.shader = sh;
  kept.shader_guid = sh->GetGUID();
  kept.shader_plugin = plugin;
}

bool ViewportImageSizes(const BaseMaterial& mat, std::vector<std::pair<Int32, Int32>>* sizes, KeptViewportLook& kept) {
  if (!kept.shader) return ViewportImageSizes(mat, sizes);
  if (!kept.sized) {
    kept.sizes_ok = ViewportImageSizes(mat, &kept.sizes);
    kept.sized = true;
  }
  *sizes = kept.sizes;
  return kept.sizes_ok;
}

namespace {

// The size PluginShaderImageSize settles on among the sizes: the first that meets the need, else
// the one asked for (the last).
std::pair<Int32, Int32> SizeFor(const std::vector<std::pair<Int32, Int32>>& sizes, const PictureNeed* need) {
  auto size = sizes.begin();
  if (!need) return sizes.back();
  while (size + 1 != sizes.end() && !(size->first >= need->width && size->second >= need->height)) ++size;
  return *size;
}

}  // namespace

const MaterialViewportImage* KeptViewportLookFor(const KeptViewportLook& kept, const PictureNeed* need) {
  if (!kept.shader || !kept.sized || !kept.sizes_ok || !kept.made || kept.sizes.empty()) return nullptr;
  return SizeFor(kept.sizes, need) == kept.made_size ? &kept.look : nullptr;
}

MaterialViewportImage ViewportImageOf(const BaseMaterial& mat, const BaseDocument* doc, const PictureNeed* need,
                                      KeptViewportLook& kept) {
  if (!kept.shader) return ViewportImageOf(mat, doc, need);
  std::vector<std::pair<Int32, Int32>> sizes;
  if (!ViewportImageSizes(mat, &sizes, kept) || sizes.empty()) return ViewportImageOf(mat, doc, need);
  const std::pair<Int32, Int32> size = SizeFor(sizes, need);
  if (kept.made && kept.made_size == size) return kept.look;
  kept.made = false;
  kept.look = ViewportImageOf(mat, doc, need);
  kept.made_size = size;
  kept.made = true;
  return kept.look;
}

void BeginViewportImageDrawing() {
  drawings.fetch_add(1, std::memory_order_relaxed);
  ImageCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  ++cache.drawing;
  while (cache.images.size() > kCachedViewportImages && cache.images.back().drawing + 2 <= cache.drawing) {
    const CachedImage& last = cache.images.back();
    cache.index.erase({last.shader, last.width, last.height});
    cache.images.pop_back();
  }
}

}  // namespace cinema::internal
