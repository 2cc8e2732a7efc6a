#include "cinema/view_drawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cinema/document.h"
#include "cinema/gl_backend.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "camera_projection.h"
#include "gl_picture_textures.h"
#include "host_state.h"
#include "material_viewport_image.h"
#include "mesh_projection.h"
#include "node_walk.h"
#include "render_scene.h"
#include "worker_pool.h"

namespace cinema {

namespace {

template <class Fn>
void ForEachShownPolygonObject(BaseObject* op, Fn&& fn);

// Every object of a tree (a cache) and its siblings, depth first, by what it shows.
template <class Fn>
void ForEachShownInTree(BaseObject* first, Fn&& fn) {
  for (BaseObject* c = first; c; c = c->GetNext()) {
    ForEachShownPolygonObject(c, fn);
    ForEachShownInTree(c->GetDown(), fn);
  }
}

// The polygon objects that op shows: those of its deform cache, else of its cache (whose
// generators show their own caches), else op itself.
template <class Fn>
void ForEachShownPolygonObject(BaseObject* op, Fn&& fn) {
  if (BaseObject* shown = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
    ForEachShownInTree(shown, fn);
    return;
  }
  if (op->GetType() == kObjectPolygon) fn(static_cast<PolygonObject*>(op));
}

constexpr Vector kNoMaterialColour{0.6, 0.6, 0.6};

// The colour of a material's colour channel: its colour shader's, else its colour; white
// when the channel is off (the viewport leaves pictures out).
Vector MaterialColour(const BaseMaterial& mat) {
  const BaseContainer& bc = *mat.GetDataInstance();
  if (!mat.GetChannelState(render::kChannelColor)) return {1, 1, 1};
  if (const GeData* link = bc.GetData(render::kMaterialColorShader)) {
    const UInt64 guid = link->GetBaseLink().GetGuid();
    for (const BaseShader* sh = mat.GetFirstShader(); sh; sh = sh->GetNext())
      if (sh->GetGUID() == guid && sh->GetType() == kShaderColor) {
        const BaseContainer& c = *sh->GetDataInstance();
        return c.GetVector(render::kColorShaderColor, {1, 1, 1}) * c.GetFloat(render::kColorShaderBrightness, 1.0);
      }
  }
  return bc.GetVector(render::kMaterialColor, {0.8, 0.8, 0.8});
}

// The document's materials by identifier, the last of the list where several share one: what
// the walk over the list finds for a link.
using MaterialsById = std::unordered_map<UInt64, const BaseMaterial*>;

// The map of the document's materials, kept while the list holds the same materials with the
// same identifiers in the same order.
struct KeptMaterials {
  std::vector<std::pair<const BaseMaterial*, UInt64>> list;
  MaterialsById by_id;
};

const MaterialsById& MaterialsOf(const BaseDocument* doc, KeptMaterials& kept) {
  std::size_t n = 0;
  bool same = true;
  if (doc)
    for (const BaseMaterial* m = doc->GetFirstMaterial(); m && same; m = m->GetNext(), ++n)
      same = n < kept.list.size() && kept.list[n].first == m && kept.list[n].second == m->GetGUID();
  if (same && n == kept.list.size()) return kept.by_id;
  kept.list.clear();
  kept.by_id.clear();
  if (doc)
    for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
      kept.list.push_back({m, m->GetGUID()});
      kept.by_id[m->GetGUID()] = m;
    }
  return kept.by_id;
}

// The material a viewport shows an object in: that of the last texture tag of the object or
// of the nearest parent with one (through the generator whose cache holds it); null for none.
// materials (null: the document's list is walked) are the document's.
// The material of the last texture tag of the object alone (what ViewportMaterial finds there);
// camera-projection tags are listed in projection_tags (may be null).
const BaseMaterial* OwnMaterial(const BaseDocument* doc, const BaseObject* o, const MaterialsById* materials,
                                std::vector<const BaseTag*>* projection_tags = nullptr) {
  const BaseMaterial* mat = nullptr;
  for (const BaseTag* tag = o->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (tag->GetType() != kTagTexture) continue;
    // A camera projection covers only what its camera sees (see the mesh's projections).
    if (internal::IsCameraProjectionTag(*tag)) {
      if (projection_tags) projection_tags->push_back(tag);
      continue;
    }
    const GeData* link = tag->GetDataInstance()->GetData(render::kTextureTagMaterial);
    if (!link) continue;
    const UInt64 guid = link->GetBaseLink().GetGuid();
    if (materials) {
      if (const auto it = materials->find(guid); it != materials->end()) mat = it->second;
      continue;
    }
    for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
      if (m->GetGUID() == guid) mat = m;
  }
  return mat;
}

// The object above o in what a viewport shows: its parent, or the generator whose cache it heads.
const BaseObject* Above(const BaseObject* o) { return o->GetUp() ? o->GetUp() : o->GetCacheParent(); }

const BaseMaterial* ViewportMaterial(const BaseDocument* doc, const BaseObject* op, const MaterialsById* materials) {
  if (!doc) return nullptr;
  for (const BaseObject* o = op; o; o = Above(o))
    if (const BaseMaterial* mat = OwnMaterial(doc, o, materials)) return mat;
  return nullptr;
}

bool DisplayColourOn(const BaseObject* op) {
  return op->GetDataInstance()->GetInt32(kObjectDisplayColourMode) == kObjectDisplayColourOn;
}

// The material a viewport shows an object's polygons in (their colour, and their picture where
// they have UVW coordinates): none while the display colour is on.
const BaseMaterial* ShownMaterial(const BaseDocument* doc, const BaseObject* op, const MaterialsById* materials) {
  return DisplayColourOn(op) ? nullptr : ViewportMaterial(doc, op, materials);
}

// What a viewport shows an object in: its display colour when that is on; else its viewport
// material's colour (shown: ShownMaterial's); else grey.
Vector ViewportColour(const BaseObject* op, const BaseMaterial* shown) {
  if (DisplayColourOn(op)) return op->GetDataInstance()->GetVector(kObjectDisplayColour, kNoMaterialColour);
  return shown ? MaterialColour(*shown) : kNoMaterialColour;
}

// A picture still to be made: its mesh and the camera projection there (kUvPicture: the
// mesh's own picture through its UVW coordinates), and its material.
constexpr std::size_t kUvPicture = ~std::size_t(0);
struct PendingPicture {
  std::size_t mesh = 0, projection = 0;
  const BaseMaterial* material = nullptr;
  internal::ProjectionOutline outline;  // what the projection's need is measured on
  // Names the points the need is measured on (the mesh's, or the projection's), kept while
  // they stay (a revision no points carried before).
  UInt64 points = 0;
};

// A camera projection laid over a mesh at the view's last drawing: the camera's projection it
// was made for, where it went in the mesh's projections (none: it covered nothing) and its
// outline, and the name of its points. Over the same points, the same camera's projection lays
// the same pieces.
struct KeptProjection {
  internal::CameraProjection camera;
  std::size_t index = 0;
  bool covers = false;
  internal::ProjectionOutline outline;
  UInt64 points = 0;
};

bool SameCameraProjection(const internal::CameraProjection& a, const internal::CameraProjection& b) {
  static_assert(sizeof(internal::CameraProjection) == sizeof(Matrix) + 4 * sizeof(Float));
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A camera-projection texture tag (1004 = 8) over a mesh, resolved: the material whose viewport
// picture it lays over the mesh from the camera linked by 1017, at the aspect 1018.
struct ProjectionTag {
  const BaseTag* tag = nullptr;
  const BaseMaterial* material = nullptr;
  const BaseObject* camera = nullptr;
  internal::CameraProjection camera_projection;
  bool usable = false;  // a material and a camera with a usable lens
};

// The camera-projection tags of the object and of the objects above it (through the generator
// whose cache holds it), in order; not resolved yet.
void CameraProjectionTags(const BaseObject* op, std::vector<const BaseTag*>& out) {
  for (const BaseObject* o = op; o; o = Above(o))
    for (const BaseTag* tag = o->GetFirstTag(); tag; tag = tag->GetNext())
      if (internal::IsCameraProjectionTag(*tag)) out.push_back(tag);
}

// What an object of the walk hands down to those above which it stands (Above): its global
// matrix (each made from the one above as GetMg makes it, the same products in the same order),
// the material the viewport shows it in (ViewportMaterial's) and its camera-projection tags, then
// those above it.
struct Inherited {
  Matrix mg;
  const BaseMaterial* material = nullptr;
  std::vector<const BaseTag*> own_tags;
  const Inherited* above = nullptr;
};

// An object's, found by walking up from it.
Inherited InheritedOf(const BaseDocument* doc, const BaseObject* op, const MaterialsById* materials) {
  Inherited at;
  at.mg = op->GetMg();
  at.material = ViewportMaterial(doc, op, materials);
  CameraProjectionTags(op, at.own_tags);
  return at;
}

template <class Fn>
void ForEachShownWith(const BaseDocument* doc, BaseObject* op, const Inherited& at, const MaterialsById* materials,
                      Fn&& fn);

// Every object of a tree (a cache) and its siblings, depth first, by what it shows, each with what
// it inherits from above (the object above the tree: top, with its own, top_at).
template <class Fn>
void ForEachShownInTreeWith(const BaseDocument* doc, BaseObject* first, const BaseObject* top, const Inherited& top_at,
                            const MaterialsById* materials, Fn&& fn) {
  for (BaseObject* c = first; c; c = c->GetNext()) {
    const BaseObject* above = Above(c);
    Inherited at;
    if (above && above != top) {
      at = InheritedOf(doc, c, materials);  // not the walk's: found from c itself
    } else {
      const Inherited* from = above ? &top_at : nullptr;
      at.mg = (from ? from->mg : Matrix{}) * c->GetMl();
      const BaseMaterial* own = OwnMaterial(doc, c, materials, &at.own_tags);
      at.material = own ? own : from ? from->material : nullptr;
      at.above = from;
    }
    ForEachShownWith(doc, c, at, materials, fn);
    ForEachShownInTreeWith(doc, c->GetDown(), c, at, materials, fn);
  }
}

// ForEachShownPolygonObject with what each polygon object inherits (op's: at).
template <class Fn>
void ForEachShownWith(const BaseDocument* doc, BaseObject* op, const Inherited& at, const MaterialsById* materials,
                      Fn&& fn) {
  if (BaseObject* shown = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache()) {
    ForEachShownInTreeWith(doc, shown, op, at, materials, fn);
    return;
  }
  if (op->GetType() == kObjectPolygon) fn(static_cast<PolygonObject*>(op), at);
}

// A polygon object the view shows, with its global matrix, the material it is shown in
// (ShownMaterial's) and its camera-projection tags with those above it, in ViewportMaterial's
// and CameraProjectionTags' order.
struct ShownPolygon {
  PolygonObject* poly = nullptr;
  Matrix mg;
  const BaseMaterial* material = nullptr;
  std::vector<const BaseTag*> projection_tags;
};

void ResolveProjectionTag(const BaseDocument* doc, ProjectionTag& t) {
  t.material = dynamic_cast<const BaseMaterial*>(t.tag->GetDataInstance()->GetLink(render::kTextureTagMaterial, doc));
  t.usable = t.material && internal::CameraProjectionOf(*t.tag, doc, &t.camera_projection, &t.camera);
}

// The projections a mesh's tags lay, each camera and material once (the first tag of a pair):
// the n-th is taken from the n-th of the mesh's last drawing (kept) when its points are the
// same and its camera's projection is the same bit for bit, else laid anew.
struct LaidProjection {
  std::size_t tag = 0;
  bool kept = false;
  MeshProjection projection;
  internal::ProjectionOutline outline;
  UInt64 points = 0;  // names the projection's points (KeptProjection::points)
};

// Picks the tags that lay a projection (tags resolved), in order, and whether each is kept from
// last_made (null: none kept); true when one is laid anew.
bool PlanProjections(const std::vector<ProjectionTag>& tags, const std::vector<KeptProjection>* last_made,
                     std::size_t last_count, std::vector<LaidProjection>& laid) {
  laid.clear();
  // Small lists are searched; a screen under a show has a tag per projector.
  constexpr std::size_t kSearched = 16;
  std::vector<std::pair<const BaseObject*, const BaseMaterial*>> seen;
  struct PairHash {
    std::size_t operator()(const std::pair<const BaseObject*, const BaseMaterial*>& p) const {
      return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
  };
  std::unordered_set<std::pair<const BaseObject*, const BaseMaterial*>, PairHash> seen_set;
  bool anew = false;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const ProjectionTag& t = tags[i];
    if (!t.usable) continue;
    const std::pair pair{t.camera, t.material};
    if (tags.size() <= kSearched) {
      if (std::find(seen.begin(), seen.end(), pair) != seen.end()) continue;
      seen.push_back(pair);
    } else if (!seen_set.insert(pair).second) {
      continue;
    }
    const std::size_t n = laid.size();
    const KeptProjection* was = last_made && n < last_made->size() ? &(*last_made)[n] : nullptr;
    const bool kept = was && SameCameraProjection(was->camera, t.camera_projection) && (!was->covers || was->index < last_count);
    laid.push_back({i, kept, {}, {}, 0});
    anew = anew || !kept;
  }
  return anew;
}

// The pixels all pictures of a view may hold together, per pixel of its frame: 8 layers of the
// frame (at 1920 x 1080 about 16.6 million pixels, some 140 MB with their textures).
constexpr Float kPictureBudgetPerFramePixel = 8;
// ... and at least this many, whatever the frame.
constexpr Float kSmallestPictureBudget = 4 << 20;

// Keeps the view's pictures within their budget: while the sizes the needs ask for hold more
// pixels than the budget, every need is halved (each picture at most one size coarser per
// halving), so that a picture large on screen stays finer than one small on screen.
// sizes: each material's candidate sizes (ViewportImageSizes; empty: not the view's to choose).
using PictureSizes = std::vector<std::pair<Int32, Int32>>;
void FitPictureBudget(const ViewProjection& view, const std::vector<const BaseMaterial*>& materials,
                      const std::vector<PictureSizes>& sizes,
                      std::unordered_map<const BaseMaterial*, internal::PictureNeed>& needs) {
  const Float budget = std::max(kSmallestPictureBudget, kPictureBudgetPerFramePixel * Float(view.width) * Float(view.height));
  // Each halving's sizes read from each material's.
  struct Sizes {
    const internal::PictureNeed* need;
    const PictureSizes* sizes;
  };
  std::vector<Sizes> of(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) of[i] = {&needs.at(materials[i]), &sizes[i]};
  auto pixels = [&](Float scale) {
    Float total = 0;
    for (const Sizes& m : of) {
      if (m.sizes->empty()) continue;
      const Float w = m.need->width * scale, h = m.need->height * scale;
      auto size = m.sizes->begin();
      while (size + 1 != m.sizes->end() && !(size->first >= w && size->second >= h)) ++size;
      total += Float(size->first) * Float(size->second);
    }
    return total;
  };
  Float most = 0;
  for (const auto& [mat, need] : needs) most = std::max({most, need.width, need.height});
  Float scale = 1, total = pixels(scale);
  while (total > budget && most * scale >= 1) total = pixels(scale *= 0.5);  // else all at their smallest
  if (scale < 1)
    for (auto& [mat, need] : needs) need.width *= scale, need.height *= scale;
}

bool SameView(const ViewProjection& a, const ViewProjection& b) {
  return a.camera == b.camera && a.width == b.width && a.height == b.height && a.projection == b.projection &&
         a.focal_length == b.focal_length && a.aperture == b.aperture && a.film_offset_x == b.film_offset_x &&
         a.film_offset_y == b.film_offset_y && a.parallel_scale == b.parallel_scale;
}

// The needs of a view's last drawing by the points they were measured on (PendingPicture::points):
// in the same view, a picture over the same points needs what it needed; and what it kept of the
// looks of the materials it showed.
struct KeptNeeds {
  bool valid = false;
  ViewProjection view;
  std::unordered_map<UInt64, internal::PictureNeed> needs;
  std::unordered_map<const BaseMaterial*, internal::KeptViewportLook> looks;
};

// Makes the pictures of the pending projections: one per material, at the largest size any of
// its projections needs in the view. kept (may be null) holds the needs of the last drawing and
// is given this one's.
void MakePendingPictures(const BaseDocument* doc, const ViewProjection& view, std::vector<MeshOp>& meshes,
                         const std::vector<PendingPicture>& pending, KeptNeeds* kept = nullptr) {
  const Matrix to_view = Inverse(view.camera);
  // Each projection's need on the host's workers, then each material's the largest of its
  // projections' (the same maxima as one pass over them all).
  std::vector<internal::PictureNeed> each(pending.size());
  std::vector<char> known(pending.size(), 0);
  if (kept && kept->valid && SameView(kept->view, view))
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!pending[i].points) continue;
      if (const auto it = kept->needs.find(pending[i].points); it != kept->needs.end()) each[i] = it->second, known[i] = 1;
    }
  internal::RunOnWorkers(Int32(pending.size()), 1, [&](Int32 i) {
    if (known[std::size_t(i)]) return;
    const PendingPicture& p = pending[std::size_t(i)];
    const MeshOp& mesh = meshes[p.mesh];
    if (p.projection != kUvPicture) {
      const MeshProjection& projection = mesh.projections[p.projection];
      internal::AddProjectionNeed(view, to_view, projection, p.outline, each[std::size_t(i)]);
      return;
    }
    std::vector<Vector> uvs;
    uvs.reserve(mesh.uvs.size());
    for (const Vector& uv : mesh.uvs) uvs.push_back({uv.x, uv.y, 1});
    internal::AddPictureNeed(view, to_view, mesh.triangles, uvs, each[std::size_t(i)]);
  });
  if (kept) {
    kept->valid = true;
    kept->view = view;
    kept->needs.clear();
    for (std::size_t i = 0; i < pending.size(); ++i)
      if (pending[i].points) kept->needs[pending[i].points] = each[i];
  }
  std::unordered_map<const BaseMaterial*, internal::PictureNeed> needs;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    internal::PictureNeed& need = needs[pending[i].material];
    need.width = std::max(need.width, each[i].width);
    need.height = std::max(need.height, each[i].height);
  }
  // The materials' looks, made on the host's workers (a show has a picture per projector), each
  // from what the view kept of it while that stands.
  std::unordered_map<const BaseMaterial*, internal::MaterialViewportImage> looks;
  std::vector<const BaseMaterial*> materials;
  for (const PendingPicture& p : pending)
    if (looks.emplace(p.material, internal::MaterialViewportImage{}).second) materials.push_back(p.material);
  std::unordered_map<const BaseMaterial*, internal::KeptViewportLook> unkept;
  auto& store = kept ? kept->looks : unkept;
  std::erase_if(store, [&](const auto& entry) { return !looks.contains(entry.first); });  // those not shown now
  std::vector<internal::KeptViewportLook*> kept_looks(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) kept_looks[i] = &store[materials[i]];
  std::vector<PictureSizes> sizes(materials.size());
  internal::RunOnWorkers(Int32(materials.size()), 4, [&](Int32 i) {
    const BaseMaterial& mat = *materials[std::size_t(i)];
    internal::KeptViewportLook& look = *kept_looks[std::size_t(i)];
    try {
      internal::CheckKeptViewportLook(mat, look);
    } catch (const std::bad_alloc&) {
      look = {};  // short of memory the look is made unkept
    }
    if (!internal::ViewportImageSizes(mat, &sizes[std::size_t(i)], look)) sizes[std::size_t(i)].clear();
  });
  FitPictureBudget(view, materials, sizes, needs);
  // The calling thread makes the backend's textures of the pictures made so far before each
  // picture it makes itself, and of the rest at the end, while the workers make pictures.
  std::unordered_map<const BaseMaterial*, internal::ViewPicture> shown;  // how its meshes show each
  for (const PendingPicture& p : pending)
    (p.projection == kUvPicture ? shown[p.material].through_uvs : shown[p.material].projected) = true;
  std::mutex ready_mutex;
  std::vector<internal::ViewPicture> ready;  // made, their textures not yet
  std::atomic<bool> any_ready{false};
  auto hand_over = [&](const BaseMaterial& mat, const std::shared_ptr<const BaseBitmap>& image) {
    try {
      std::lock_guard lock(ready_mutex);
      internal::ViewPicture picture = shown.at(&mat);
      picture.picture = image;
      ready.push_back(std::move(picture));
      any_ready = true;
    } catch (const std::bad_alloc&) {
      // the drawing makes its texture
    }
  };
  // Those the view kept answered here; the others made on the workers.
  std::vector<internal::MaterialViewportImage> made(materials.size());
  std::vector<std::size_t> to_make;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (const internal::MaterialViewportImage* look = internal::KeptViewportLookFor(*kept_looks[i], &needs.at(materials[i]))) {
      made[i] = *look;
      if (look->image) hand_over(*materials[i], look->image);
    } else {
      to_make.push_back(i);
    }
  }
  const std::thread::id caller = std::this_thread::get_id();
  // Between its pictures it also fills the vertex buffers of the meshes that show none, a few
  // at a time (those left are filled by the drawing).
  std::vector<char> pictured(meshes.size(), 0);
  for (const PendingPicture& p : pending) pictured[p.mesh] = 1;
  std::vector<const MeshOp*> plain;
  for (std::size_t i = 0; i < meshes.size(); ++i)
    if (!pictured[i]) plain.push_back(&meshes[i]);
  constexpr std::size_t kMeshesAtOnce = 64;
  std::size_t next_plain = 0;
  // Short of memory, what is not made here is made by the drawing.
  auto make_textures = [&](bool meshes_too) {
    try {
      if (any_ready.exchange(false)) {
        std::vector<internal::ViewPicture> batch;
        {
          std::lock_guard lock(ready_mutex);
          batch.swap(ready);
        }
        internal::MakePictureTextures(batch, view);
      }
      if (!meshes_too || next_plain >= plain.size()) return;
      const std::size_t end = std::min(plain.size(), next_plain + kMeshesAtOnce);
      const std::size_t from = std::exchange(next_plain, end);
      internal::MakeMeshBuffers({plain.begin() + std::ptrdiff_t(from), plain.begin() + std::ptrdiff_t(end)}, view);
    } catch (const std::bad_alloc&) {
    }
  };
  internal::RunOnWorkers(Int32(to_make.size()), 1, [&](Int32 n) {
    if (std::this_thread::get_id() == caller) make_textures(true);
    const std::size_t i = to_make[std::size_t(n)];
    const BaseMaterial& mat = *materials[i];
    internal::KeptViewportLook& kept_look = *kept_looks[i];
    internal::MaterialViewportImage& look = made[i];
    // Short of memory, the picture is made at its smallest size, else the colour shows alone.
    try {
      look = internal::ViewportImageOf(mat, doc, &needs.at(&mat), kept_look);
    } catch (const std::bad_alloc&) {
      try {
        const internal::PictureNeed smallest;
        look = internal::ViewportImageOf(mat, doc, &smallest, kept_look);
      } catch (const std::bad_alloc&) {
        look = {};
      }
    }
    if (look.image) hand_over(mat, look.image);
  });
  make_textures(false);
  for (std::size_t i = 0; i < materials.size(); ++i) looks[materials[i]] = std::move(made[i]);
  for (const PendingPicture& p : pending) {
    const auto it = looks.find(p.material);
    if (p.projection == kUvPicture) {
      MeshOp& mesh = meshes[p.mesh];
      // Without a picture the colour shows alone (the backend leaves the UVW coordinates aside).
      if ((mesh.image = it->second.image)) mesh.image_lit = !it->second.self_lit;
      continue;
    }
    MeshProjection& projection = meshes[p.mesh].projections[p.projection];
    projection.image = it->second.image;
    projection.colour = it->second.colour;
    projection.lit = !it->second.self_lit;
  }
}

// The UVW tag of a polygon object; null when it has none.
const UVWTag* UvwTagOf(const PolygonObject* poly) {
  for (const BaseTag* tag = poly->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == kTagUvw) return static_cast<const UVWTag*>(tag);
  return nullptr;
}

// The mesh's triangles and edges in world space (mg: the object's global matrix) and, with
// uvs, the UVW coordinates of the triangles' points.
void MakeMeshPoints(const PolygonObject* poly, const Matrix& mg, const UVWTag* uvw, bool uvs, MeshOp& mesh) {
  const Vector* p = poly->GetPointR();
  const Int32 n = poly->GetPointCount();
  std::vector<Vector> world(std::size_t(std::max<Int32>(0, n)));
  for (Int32 i = 0; i < n; ++i) world[std::size_t(i)] = mg * p[i];
  auto point = [&](Int32 i) { return world[std::size_t(i)]; };
  // The sizes first, then each point written in its place.
  const CPolygon* polygons = poly->GetPolygonR();
  const Int32 count = poly->GetPolygonCount();
  auto valid = [&](const CPolygon& q) {
    return !(q.a < 0 || q.b < 0 || q.c < 0 || q.d < 0 || q.a >= n || q.b >= n || q.c >= n || q.d >= n);
  };
  std::size_t triangles = 0, edges = 0;
  for (Int32 i = 0; i < count; ++i)
    if (valid(polygons[i])) {
      const bool quad = polygons[i].d != polygons[i].c;
      triangles += quad ? 6 : 3;
      edges += quad ? 8 : 6;
    }
  mesh.triangles.resize(triangles);
  mesh.edges.resize(edges);
  if (uvs) mesh.uvs.resize(triangles);
  Vector* t = mesh.triangles.data();
  Vector* e = mesh.edges.data();
  Vector* uv = mesh.uvs.data();
  for (Int32 i = 0; i < count; ++i) {
    const CPolygon& q = polygons[i];
    if (!valid(q)) continue;
    const bool quad = q.d != q.c;
    *t++ = point(q.a), *t++ = point(q.b), *t++ = point(q.c);
    if (quad) *t++ = point(q.a), *t++ = point(q.c), *t++ = point(q.d);
    if (uvs) {
      const UVWStruct w = uvw->GetSlow(i);
      *uv++ = w.a, *uv++ = w.b, *uv++ = w.c;
      if (quad) *uv++ = w.a, *uv++ = w.c, *uv++ = w.d;
    }
    const Int32 corners[4] = {q.a, q.b, q.c, q.d};
    const Int32 sides = quad ? 4 : 3;
    for (Int32 k = 0; k < sides; ++k) *e++ = point(corners[k]), *e++ = point(corners[(k + 1) % sides]);
  }
}

// The mesh of a polygon object, without pictures (what picking tests).
MeshOp MakeMesh(const BaseDocument* doc, PolygonObject* poly) {
  MeshOp mesh;
  mesh.object = poly->GetGUID();
  mesh.colour = ViewportColour(poly, ShownMaterial(doc, poly, nullptr));
  MakeMeshPoints(poly, poly->GetMg(), nullptr, false, mesh);
  return mesh;
}

template <class T>
bool SameBytes(const T* a, const T* b, std::size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(T)) == 0;
}

// What a mesh kept from a view's last drawing was made from: the object's points, polygons,
// global matrix and UVW coordinates as they were (compared whole, bit for bit, so that any
// change shows whether or not it was told).
struct MeshSource {
  const PolygonObject* poly = nullptr;
  Matrix mg;
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  bool uvs = false;
  std::vector<UVWStruct> uvw;  // one per polygon, as read
  UInt64 points_name = 0;  // names the mesh's points (its revision when made)
  std::vector<KeptProjection> projections;  // the camera projections laid over these points
  std::shared_ptr<const internal::ProjectionReceiver> receiver;  // these points shared, once made

  MeshSource() = default;
  MeshSource(const PolygonObject* o, const Matrix& m, const UVWTag* tag, bool with_uvs) : poly(o), mg(m), uvs(with_uvs) {
    points.assign(o->GetPointR(), o->GetPointR() + std::max<Int32>(0, o->GetPointCount()));
    polygons.assign(o->GetPolygonR(), o->GetPolygonR() + std::max<Int32>(0, o->GetPolygonCount()));
    if (uvs)
      for (Int32 i = 0; i < o->GetPolygonCount(); ++i) uvw.push_back(tag->GetSlow(i));
  }

  // Whether the object would make the same points now.
  bool Same(const PolygonObject* o, const Matrix& m, const UVWTag* tag, bool with_uvs) const {
    if (o != poly || with_uvs != uvs || !SameBytes(&m, &mg, 1) || std::size_t(std::max<Int32>(0, o->GetPointCount())) != points.size() ||
        std::size_t(std::max<Int32>(0, o->GetPolygonCount())) != polygons.size() ||
        !SameBytes(o->GetPointR(), points.data(), points.size()) ||
        !SameBytes(o->GetPolygonR(), polygons.data(), polygons.size()))
      return false;
    for (std::size_t i = 0; uvs && i < uvw.size(); ++i) {
      const UVWStruct t = tag->GetSlow(Int32(i));
      if (!SameBytes(&t, &uvw[i], 1)) return false;
    }
    return true;
  }
};

// The view's meshes kept between its drawings: the sources of the last drawing's meshes, in
// the list's order (the meshes themselves are taken back from the list).
struct ViewMeshCache {
  std::vector<MeshSource> sources;
  KeptNeeds needs;
  KeptMaterials materials;
};

// The meshes of the document's polygon objects, each with its projections listed in pending:
// a mesh whose object makes the same points as at the view's last drawing keeps them (and its
// revision, while its projections land as they did); the others are made anew. The meshes, then
// their projection tags, then the projections are each shared out over the host's workers (a
// screen under a show has a projection per projector).
std::vector<MeshOp> MakeMeshes(BaseDocument* doc, BaseDraw* bd, std::vector<MeshOp> last, std::vector<PendingPicture>& pending) {
  std::shared_ptr<void>& slot = bd->DrawingCacheInternal();
  if (!slot) slot = std::make_shared<ViewMeshCache>();
  ViewMeshCache& cache = *std::static_pointer_cast<ViewMeshCache>(slot);
  std::vector<MeshSource> last_sources = std::move(cache.sources);
  cache.sources.clear();
  if (last_sources.size() != last.size()) last_sources.clear(), last.clear();
  const MaterialsById& materials = MaterialsOf(doc, cache.materials);
  // The document's objects in order, then the polygon objects each shows (through its caches)
  // on the host's workers, in the same order.
  std::vector<BaseObject*> objects;
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) { objects.push_back(op); });
  std::vector<std::vector<ShownPolygon>> shown_by(objects.size());
  internal::RunOnWorkers(Int32(objects.size()), 16, [&](Int32 i) {
    BaseObject* op = objects[std::size_t(i)];
    const Inherited at = InheritedOf(doc, op, &materials);
    ForEachShownWith(doc, op, at, &materials, [&](PolygonObject* poly, const Inherited& with) {
      ShownPolygon& shown = shown_by[std::size_t(i)].emplace_back();
      shown.poly = poly;
      shown.mg = with.mg;
      shown.material = DisplayColourOn(poly) ? nullptr : with.material;
      for (const Inherited* a = &with; a; a = a->above)
        shown.projection_tags.insert(shown.projection_tags.end(), a->own_tags.begin(), a->own_tags.end());
    });
  });
  std::vector<ShownPolygon> shown_polys;
  for (std::vector<ShownPolygon>& shown : shown_by)
    shown_polys.insert(shown_polys.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
  std::vector<PolygonObject*> polys;
  for (const ShownPolygon& shown : shown_polys) polys.push_back(shown.poly);
  // The last drawing's mesh each may keep: that of its object, for the first mesh of the walk
  // that shows the object.
  // (Where the walk shows the same objects in the same order, each its own.)
  constexpr std::size_t kNone = ~std::size_t(0);
  std::vector<std::size_t> from(polys.size(), kNone);
  bool in_order = polys.size() == last_sources.size();
  for (std::size_t i = 0; in_order && i < polys.size(); ++i) in_order = polys[i] == last_sources[i].poly;
  if (in_order) {
    for (std::size_t i = 0; i < polys.size(); ++i) from[i] = i;
  } else {
    std::unordered_map<const PolygonObject*, std::size_t> last_of;
    for (std::size_t i = 0; i < last_sources.size(); ++i) last_of.emplace(last_sources[i].poly, i);
    for (std::size_t i = 0; i < polys.size(); ++i)
      if (const auto found = last_of.find(polys[i]); found != last_of.end()) from[i] = found->second, last_of.erase(found);
  }
  // What each mesh lays over it: its tags, what its points had at the last drawing, and its
  // projections.
  struct Work {
    bool kept = false;
    std::vector<ProjectionTag> tags;
    std::vector<MeshProjection> last_projections;
    std::vector<KeptProjection> last_made;
    std::vector<LaidProjection> laid;
  };
  std::vector<MeshOp> meshes(polys.size());
  std::vector<Work> work(polys.size());
  cache.sources.resize(polys.size());
  std::vector<std::vector<PendingPicture>> pictures(polys.size());
  internal::RunOnWorkers(Int32(polys.size()), 4, [&](Int32 n) {
    const std::size_t index = std::size_t(n), k = from[index];
    PolygonObject* poly = polys[index];
    const Matrix& mg = shown_polys[index].mg;
    const UVWTag* uvw = UvwTagOf(poly);
    // The material once, for the picture through the UVW coordinates and the colour.
    const BaseMaterial* shown = shown_polys[index].material;
    const BaseMaterial* uv_material = uvw ? shown : nullptr;
    Work& w = work[index];
    w.kept = k != kNone && last_sources[k].Same(poly, mg, uvw, uv_material != nullptr);
    MeshOp& mesh = meshes[index];
    MeshSource& source = cache.sources[index];
    if (w.kept) {
      mesh = std::move(last[k]);
      w.last_projections = std::move(mesh.projections);
      mesh.projections.clear();
      mesh.image = nullptr;
      mesh.image_lit = true;
      source = std::move(last_sources[k]);
      w.last_made = std::move(source.projections);
    } else {
      MakeMeshPoints(poly, mg, uvw, uv_material != nullptr, mesh);
      mesh.revision = NewMeshRevision();
      source = MeshSource(poly, mg, uvw, uv_material != nullptr);
      source.points_name = mesh.revision;
    }
    source.projections.clear();
    mesh.object = poly->GetGUID();
    mesh.colour = ViewportColour(poly, shown);
    if (uv_material) pictures[index].push_back({index, kUvPicture, uv_material, {}, source.points_name});
    for (const BaseTag* tag : shown_polys[index].projection_tags) w.tags.push_back({tag, nullptr, nullptr, {}, false});
  });
  // Every mesh's tags resolved at once.
  std::vector<ProjectionTag*> tags;
  for (Work& w : work)
    for (ProjectionTag& t : w.tags) tags.push_back(&t);
  internal::RunOnWorkers(Int32(tags.size()), 8, [&](Int32 i) { ResolveProjectionTag(doc, *tags[std::size_t(i)]); });
  // Each mesh's projections chosen, with the shared points of its own for those laid anew
  // (kept with its source while its points stay).
  std::vector<std::shared_ptr<const internal::ProjectionReceiver>> receivers(polys.size());
  internal::RunOnWorkers(Int32(polys.size()), 4, [&](Int32 n) {
    const std::size_t index = std::size_t(n);
    Work& w = work[index];
    if (w.tags.empty()) return;
    if (!PlanProjections(w.tags, w.kept ? &w.last_made : nullptr, w.last_projections.size(), w.laid)) return;
    std::shared_ptr<const internal::ProjectionReceiver>& receiver = cache.sources[index].receiver;
    if (!receiver) receiver = std::make_shared<const internal::ProjectionReceiver>(meshes[index].triangles);
    receivers[index] = receiver;
  });
  // Every projection taken from the last drawing or laid anew, at once.
  std::vector<std::pair<std::size_t, std::size_t>> laid;  // mesh, projection
  for (std::size_t m = 0; m < work.size(); ++m)
    for (std::size_t j = 0; j < work[m].laid.size(); ++j) laid.push_back({m, j});
  internal::RunOnWorkers(Int32(laid.size()), 4, [&](Int32 i) {
    const auto [m, j] = laid[std::size_t(i)];
    Work& w = work[m];
    LaidProjection& l = w.laid[j];
    if (l.kept) {
      KeptProjection& was = w.last_made[j];
      l.points = was.points;
      if (was.covers) {
        MeshProjection& last_projection = w.last_projections[was.index];
        l.projection.triangles = std::move(last_projection.triangles);
        l.projection.coords = std::move(last_projection.coords);
        l.outline = std::move(was.outline);
      }
      return;
    }
    internal::ProjectOnto(*receivers[m], w.tags[l.tag].camera_projection, l.projection, &l.outline);
    l.points = NewMeshRevision();
  });
  // Each mesh's projections in order, listed in pending; a mesh keeps its revision while every
  // projection lands as it did.
  internal::RunOnWorkers(Int32(polys.size()), 4, [&](Int32 n) {
    const std::size_t index = std::size_t(n);
    Work& w = work[index];
    MeshOp& mesh = meshes[index];
    MeshSource& source = cache.sources[index];
    bool as_before = true;
    for (LaidProjection& l : w.laid) {
      const ProjectionTag& t = w.tags[l.tag];
      const bool covers = !l.projection.triangles.empty();
      as_before = as_before && l.kept;
      source.projections.push_back({t.camera_projection, mesh.projections.size(), covers, l.outline, l.points});
      if (!covers) continue;
      pictures[index].push_back({index, mesh.projections.size(), t.material, std::move(l.outline), l.points});
      mesh.projections.push_back(std::move(l.projection));
    }
    if (w.kept && !(as_before && mesh.projections.size() == w.last_projections.size())) mesh.revision = NewMeshRevision();
    w = Work{};
  });
  for (std::vector<PendingPicture>& here : pictures)
    pending.insert(pending.end(), std::make_move_iterator(here.begin()), std::make_move_iterator(here.end()));
  return meshes;
}

void DrawViewNow(BaseDocument* doc, BaseDraw* bd) {
  std::vector<MeshOp> last = bd->TakeMeshesInternal();
  bd->BeginDrawingInternal();
  internal::BeginViewportImageDrawing();
  BaseDrawHelp bh(doc, bd);
  std::vector<PendingPicture> pending;
  std::vector<MeshOp> meshes = MakeMeshes(doc, bd, std::move(last), pending);
  MakePendingPictures(doc, bd->GetDrawList().view, meshes, pending,
                      &std::static_pointer_cast<ViewMeshCache>(bd->DrawingCacheInternal())->needs);
  for (MeshOp& mesh : meshes) bd->AddMeshInternal(std::move(mesh));
  std::vector<std::pair<BaseObject*, ObjectData*>> drawn;
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    if (auto* data = op->GetNodeData<ObjectData>()) drawn.push_back({op, data});
  });
  for (auto [op, data] : drawn) {
    bd->BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassObject);
    internal::RunGuarded([&] { data->Draw(op, kDrawPassObject, bd, &bh); });
  }
  for (auto [op, data] : drawn) {
    if (!op->GetBit(kBitActive)) continue;
    bd->BeginPassInternal(DrawPassKind::Object, op->GetGUID(), kDrawPassHandles);
    internal::RunGuarded([&] { data->Draw(op, kDrawPassHandles, bd, &bh); });
  }
  internal::RunGuarded([&] { doc->DrawSceneHooks(bd, &bh, nullptr, kDrawFlagsDrawPass); });
  if (ToolData* tool = GetActiveTool(doc)) {
    const Int32 id = GetActiveToolId(doc);
    bd->BeginPassInternal(DrawPassKind::Tool, UInt64(id), 0);
    if (BaseContainer* settings = GetToolData(doc, id))
      internal::RunGuarded([&] { tool->Draw(doc, *settings, bd, &bh, nullptr, 0); });
  }
  bd->EndDrawingInternal();
}

void Include(Vector* min, Vector* max, const Vector& p) {
  *min = {std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z)};
  *max = {std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z)};
}

}  // namespace

const DrawList& DrawView(BaseDocument* doc, BaseDraw* bd) {
  static const DrawList empty;
  if (!doc || !bd) return empty;
  internal::RunPass([&] { DrawViewNow(doc, bd); });
  return bd->GetDrawList();
}

bool RenderView(BaseDocument* doc, BaseDraw* bd, BaseBitmap* out) {
  if (!doc || !bd || !out) return false;
  return RenderDrawList(DrawView(doc, bd), out);
}

namespace {

// The depth of the nearest triangle of the list that covers the screen point; false when
// none does. Triangles behind a perspective camera do not count.
bool NearestCover(const ViewProjection& v, const std::vector<Vector>& triangles, Float x, Float y, Float* depth) {
  bool hit = false;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector a = v.WS(triangles[i]), b = v.WS(triangles[i + 1]), c = v.WS(triangles[i + 2]);
    if (!v.IsParallel() && (a.z <= 0 || b.z <= 0 || c.z <= 0)) continue;
    const Float d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(d) < 1e-12) continue;
    const Float u = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / d;
    const Float w = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / d;
    const Float t = 1 - u - w;
    if (u < 0 || w < 0 || t < 0) continue;
    const Float z = u * a.z + w * b.z + t * c.z;
    if (!hit || z < *depth) *depth = z;
    hit = true;
  }
  return hit;
}

}  // namespace

std::vector<BaseObject*> PickObjects(BaseDocument* doc, BaseDraw* bd, Int32 x, Int32 y) {
  std::vector<std::pair<Float, BaseObject*>> hits;
  if (!doc || !bd) return {};
  const ViewProjection v = bd->GetViewProjection();
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    bool hit = false;
    Float nearest = 0;
    ForEachShownPolygonObject(op, [&](PolygonObject* poly) {
      Float depth = 0;
      if (NearestCover(v, MakeMesh(doc, poly).triangles, x, y, &depth) && (!hit || depth < nearest)) nearest = depth, hit = true;
    });
    if (hit) hits.push_back({nearest, op});
  });
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BaseObject*> out;
  for (auto& [depth, op] : hits) out.push_back(op);
  return out;
}

namespace {

// Widens the box by the object's position and the points of the polygon objects it shows.
void IncludeObject(BaseObject* op, Vector* min, Vector* max) {
  Include(min, max, op->GetMg().off);
  ForEachShownPolygonObject(op, [&](PolygonObject* poly) {
    const Matrix mg = poly->GetMg();
    for (Int32 i = 0; i < poly->GetPointCount(); ++i) Include(min, max, mg * poly->GetPointR()[i]);
  });
}

}  // namespace

bool GetSceneBounds(BaseDocument* doc, Vector* min, Vector* max) {
  if (!doc || !min || !max) return false;
  bool any = false;
  *min = {1e300, 1e300, 1e300};
  *max = {-1e300, -1e300, -1e300};
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    IncludeObject(op, min, max);
    any = true;
  });
  return any;
}

bool GetObjectsBounds(const std::vector<BaseObject*>& objects, Vector* min, Vector* max) {
  if (!min || !max) return false;
  bool any = false;
  *min = {1e300, 1e300, 1e300};
  *max = {-1e300, -1e300, -1e300};
  for (BaseObject* op : objects) {
    if (!op) continue;
    IncludeObject(op, min, max);
    internal::ForEachObject(op->GetDown(), [&](BaseObject* child) { IncludeObject(child, min, max); });
    any = true;
  }
  return any;
}

}  // namespace cinema
