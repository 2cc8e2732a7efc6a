#include "render_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include <unordered_map>
#include <unordered_set>

#include "cinema/bitmap.h"
#include "cinema/console.h"
#include "cinema/in_exclude.h"
#include "cinema/render.h"
#include "picture_read.h"

namespace cinema::render {
namespace {

Vector Normalised(Vector v, Vector fallback) {
  const Float l = Length(v);
  return l > 1e-12 && std::isfinite(l) ? v * (1.0 / l) : fallback;
}

Vector Mul(Vector a, Vector b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Sets of at least this many camera projections get a grid of where each can cover.
constexpr std::size_t kProjectionGridFrom = 8;
// About this many cells per projection of the set, up to kMaxProjectionGridCells.
constexpr std::size_t kProjectionGridCellsPerProjection = 4;
constexpr std::size_t kMaxProjectionGridCells = std::size_t(1) << 16;

enum class Reach { kNone, kAll, kSome };

// How much of the box lo..hi lies in the projection's picture: none when every corner lies on
// the outside of one of the picture's sides (near side, left, right, top, bottom), all when
// every corner lies inside all of them, by a margin beyond rounding. The sides are planes in
// world space and the box convex: a point of the box lies on the side its corners all lie on.
Reach PictureReach(const internal::CameraProjection& pr, const Vector& lo, const Vector& hi) {
  bool out[5] = {true, true, true, true, true};
  bool inside = true;
  for (int k = 0; k < 8; ++k) {
    const Vector c = pr.Coords({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
    const Float tol = 1e-9 * (std::abs(c.x) + std::abs(c.y) + std::abs(c.z)) + 1e-12;
    const Float side[5] = {c.z - internal::kProjectionNear, c.x, c.z - c.x, c.y, c.z - c.y};
    for (int i = 0; i < 5; ++i) {
      out[i] = out[i] && side[i] < -tol;
      inside = inside && side[i] > tol;
    }
  }
  if (out[0] || out[1] || out[2] || out[3] || out[4]) return Reach::kNone;
  return inside ? Reach::kAll : Reach::kSome;
}

// Adds projection id to the cells of the block [from, to) of the grid that its picture may
// reach: all of them when the picture holds the whole block, else the block halved until
// single cells.
void MarkReachedCells(const ProjectionGrid& grid, const Vector& cell, const internal::CameraProjection& pr,
                      std::uint32_t id, const Int32 (&from)[3], const Int32 (&to)[3],
                      std::vector<std::vector<std::uint32_t>>& cells) {
  const Vector margin = cell * 1e-6;
  const Vector lo{grid.lo.x + from[0] * cell.x - margin.x, grid.lo.y + from[1] * cell.y - margin.y,
                  grid.lo.z + from[2] * cell.z - margin.z};
  const Vector hi{grid.lo.x + to[0] * cell.x + margin.x, grid.lo.y + to[1] * cell.y + margin.y,
                  grid.lo.z + to[2] * cell.z + margin.z};
  const Reach reach = PictureReach(pr, lo, hi);
  if (reach == Reach::kNone) return;
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (to[a] - from[a] > to[axis] - from[axis]) axis = a;
  if (reach == Reach::kAll || to[axis] - from[axis] == 1) {
    for (Int32 k = from[2]; k < to[2]; ++k)
      for (Int32 j = from[1]; j < to[1]; ++j)
        for (Int32 i = from[0]; i < to[0]; ++i)
          cells[(std::size_t(k) * std::size_t(grid.ny) + std::size_t(j)) * std::size_t(grid.nx) + std::size_t(i)]
              .push_back(id);
    return;
  }
  const Int32 mid = (from[axis] + to[axis]) / 2;
  Int32 low_to[3] = {to[0], to[1], to[2]}, high_from[3] = {from[0], from[1], from[2]};
  low_to[axis] = mid;
  high_from[axis] = mid;
  MarkReachedCells(grid, cell, pr, id, from, low_to, cells);
  MarkReachedCells(grid, cell, pr, id, high_from, to, cells);
}

// The grid of a set of projections over the box lo..hi that holds its triangles.
ProjectionGrid MakeProjectionGrid(const Mesh& mesh, const std::vector<std::uint32_t>& ids, Vector lo, Vector hi) {
  ProjectionGrid grid;
  const Float span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!std::isfinite(span)) return grid;
  // The points rays find lie on the triangles up to rounding; points beyond try every projection.
  const Float pad = span * 1e-4 + 1e-3;
  lo = lo - Vector{pad, pad, pad};
  hi = hi + Vector{pad, pad, pad};
  const Vector extent = hi - lo;
  const Float e[3] = {extent.x, extent.y, extent.z};
  // Square cells over the axes the box extends along; a flat axis gets one cell.
  const std::size_t wanted =
      std::clamp(ids.size() * kProjectionGridCellsPerProjection, std::size_t(64), kMaxProjectionGridCells);
  Float volume = 1;
  int dims = 0;
  for (const Float x : e)
    if (x > span * 1e-3) volume *= x, ++dims;
  const Float edge = std::pow(volume / Float(wanted), 1.0 / std::max(dims, 1));
  Int32 n[3];
  for (int a = 0; a < 3; ++a)
    n[a] = e[a] > span * 1e-3 ? Int32(std::clamp(std::ceil(e[a] / edge), 1.0, 1024.0)) : 1;
  grid.lo = lo;
  grid.nx = n[0], grid.ny = n[1], grid.nz = n[2];
  grid.inv_cell = {n[0] / e[0], n[1] / e[1], n[2] / e[2]};
  const Vector cell{e[0] / n[0], e[1] / n[1], e[2] / n[2]};
  std::vector<std::vector<std::uint32_t>> cells(std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]));
  const Int32 from[3] = {0, 0, 0}, to[3] = {n[0], n[1], n[2]};
  for (const std::uint32_t id : ids) MarkReachedCells(grid, cell, mesh.projections[id].projection, id, from, to, cells);
  grid.first.reserve(cells.size() + 1);
  grid.first.push_back(0);
  for (const std::vector<std::uint32_t>& c : cells) {
    grid.ids.insert(grid.ids.end(), c.begin(), c.end());
    grid.first.push_back(std::uint32_t(grid.ids.size()));
  }
  return grid;
}

// A grid for each set of the mesh's projections that has kProjectionGridFrom or more, over the
// bounds of the triangles that set covers.
void BuildProjectionGrids(Mesh& mesh) {
  const std::size_t sets = mesh.projection_sets.size();
  if (std::none_of(mesh.projection_sets.begin(), mesh.projection_sets.end(),
                   [](const std::vector<std::uint32_t>& ids) { return ids.size() >= kProjectionGridFrom; }))
    return;
  constexpr Float inf = std::numeric_limits<Float>::infinity();
  std::vector<Vector> lo(sets, Vector{inf, inf, inf}), hi(sets, Vector{-inf, -inf, -inf});
  for (std::size_t t = 0; t < mesh.triangle_projections.size(); ++t) {
    const std::uint32_t set = mesh.triangle_projections[t];
    if (mesh.projection_sets[set].size() < kProjectionGridFrom) continue;
    for (int k = 0; k < 3; ++k) {
      const float* v = &mesh.vertices[std::size_t(mesh.indices[t * 3 + std::size_t(k)]) * 3];
      lo[set] = {std::min(lo[set].x, Float(v[0])), std::min(lo[set].y, Float(v[1])), std::min(lo[set].z, Float(v[2]))};
      hi[set] = {std::max(hi[set].x, Float(v[0])), std::max(hi[set].y, Float(v[1])), std::max(hi[set].z, Float(v[2]))};
    }
  }
  mesh.projection_grids.resize(sets);
  for (std::size_t set = 0; set < sets; ++set)
    if (mesh.projection_sets[set].size() >= kProjectionGridFrom && lo[set].x <= hi[set].x)
      mesh.projection_grids[set] = MakeProjectionGrid(mesh, mesh.projection_sets[set], lo[set], hi[set]);
}

// The shader of the node's shader tree with the identifier; null when none.
const BaseShader* FindShader(const BaseShader* sh, UInt64 guid) {
  for (; sh; sh = sh->GetNext()) {
    if (sh->GetGUID() == guid) return sh;
    if (const BaseShader* in = FindShader(sh->GetDown(), guid)) return in;
  }
  return nullptr;
}

class SceneBuilder {
 public:
  SceneBuilder(const BaseDocument* doc, Scene& scene) : doc_(doc), scene_(scene) {}

  void Run() {
    scene_.default_material.colour.on = true;
    scene_.default_material.colour.colour = {0.8, 0.8, 0.8};
    wanted_ = GetRenderCamera(doc_);
    Collect(doc_->GetFirstObject(), true, {});
    if (!camera_found_) FrameScene();
    ResolveExclusions();
  }

 private:
  // The tree from op on in the order of WalkDeep. Lights and surfaces hidden from renders are
  // left out: an object's render mode, or when undefined its parent's (a cache's generator's).
  // Any camera serves, hidden or not. Texture tags pass down to the children and to the cache
  // of the object that carries them, as materials do in the application.
  void Collect(BaseObject* op, bool shown_above, const std::vector<const BaseTag*>& inherited) {
    for (; op; op = op->GetNext()) {
      const Int32 mode = op->GetRenderMode();
      const bool shown = mode == kModeUndef ? shown_above : mode == kModeOn;
      switch (op->GetType()) {
        case kObjectLight:
          if (shown && op->GetDeformMode()) AddLight(*op);
          break;
        case kObjectCamera:
          if (!camera_found_ && (!wanted_ || wanted_ == op)) {
            SetCamera(*op);
            camera_found_ = true;
          }
          break;
        case kObjectPolygon:
          if (shown && !op->GetCache() && !op->GetDeformCache())
            AddPolygons(*static_cast<const PolygonObject*>(op), inherited);
          break;
        case kObjectCube:
          if (shown && !op->GetCache() && !op->GetDeformCache()) AddCube(*op, inherited);
          break;
        default: break;
      }
      std::vector<const BaseTag*> passed = inherited;
      for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
        if (tag->GetType() == kTagTexture) passed.push_back(tag);
      Collect(op->GetDeformCache() ? op->GetDeformCache() : op->GetCache(), shown, passed);
      Collect(op->GetDown(), shown, passed);
    }
  }

  void AddLight(const BaseObject& op) {
    const BaseContainer& bc = *op.GetDataInstance();
    const Matrix m = op.GetMg();
    Light l;
    l.type = bc.GetInt32(kLightType, kLightTypeOmni);
    l.position = m.off;
    l.axis = Normalised(m.v3, {0, 0, 1});
    l.x_axis = Normalised(m.v1, {1, 0, 0});
    l.y_axis = Normalised(m.v2, {0, 1, 0});
    l.colour = bc.GetVector(kLightColor, {1, 1, 1}) * bc.GetFloat(kLightBrightness, 1.0);
    l.shadows = bc.GetInt32(kLightShadowType, 0) != 0;
    const Float outer = std::clamp(bc.GetFloat(kLightOuterAngle, 30.0 * M_PI / 180.0), 0.0, M_PI - 1e-6);
    const Float inner = std::clamp(bc.GetFloat(kLightInnerAngle, 0.0), 0.0, outer);
    l.tan_outer = std::tan(outer / 2);
    l.inner_ratio = l.tan_outer > 0 ? std::min(1.0, std::tan(inner / 2) / l.tan_outer) : 1.0;
    l.falloff_scale = l.inner_ratio < 1 ? 1.0 / (1.0 - l.inner_ratio) : 0.0;
    l.aspect = bc.GetFloat(kLightAspectRatio, 1.0);
    if (!(l.aspect > 0) || !std::isfinite(l.aspect)) l.aspect = 1.0;
    if (l.tan_outer > 0) {
      l.inv_tan_x = 1.0 / l.tan_outer;
      l.inv_tan_y = 1.0 / (l.tan_outer * l.aspect);
    }
    scene_.lights.push_back(l);
    exclusions_.push_back(bc.GetInt32(kLightExclusionMode, 0) == kLightExclusionModeExclude
                              ? static_cast<const InExcludeData*>(bc.GetCustomDataType(kLightExclusionList,
                                                                                        kCustomDataTypeInExclude))
                              : nullptr);
  }

  // Each light's excluded meshes: those of the listed objects, their caches and their children.
  void ResolveExclusions() {
    for (std::size_t li = 0; li < scene_.lights.size(); ++li) {
      const InExcludeData* list = exclusions_[li];
      if (!list) continue;
      std::unordered_set<const BaseObject*> left_out;
      auto add = [&left_out](BaseObject* op) {
        left_out.insert(op);
        return false;
      };
      for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
        BaseList2D* node = list->ObjectFromIndex(doc_, i);
        if (!node || node->GetKind() != NodeKind::Object) continue;
        auto* op = static_cast<BaseObject*>(node);
        left_out.insert(op);
        WalkDeep(op->GetDeformCache() ? op->GetDeformCache() : op->GetCache(), add);
        WalkDeep(op->GetDown(), add);
      }
      Light& light = scene_.lights[li];
      for (std::size_t m = 0; m < scene_.meshes.size(); ++m)
        if (left_out.count(scene_.meshes[m].op)) light.excluded.push_back(unsigned(m));
    }
  }

  void SetCamera(const BaseObject& op) {
    const BaseContainer& bc = *op.GetDataInstance();
    const Matrix m = op.GetMg();
    Camera& c = scene_.camera;
    c.position = m.off;
    c.axis = Normalised(m.v3, {0, 0, 1});
    c.x_axis = Normalised(m.v1, {1, 0, 0});
    c.y_axis = Normalised(m.v2, {0, 1, 0});
    const Float focal = bc.GetFloat(kCameraFocalLength, 36);
    const Float aperture = bc.GetFloat(kCameraAperture, 36);
    c.focal_length = focal > 0 && std::isfinite(focal) ? focal : 36;
    c.aperture = aperture > 0 && std::isfinite(aperture) ? aperture : 36;
    const Float ox = bc.GetFloat(kCameraFilmOffsetX, 0), oy = bc.GetFloat(kCameraFilmOffsetY, 0);
    c.film_offset_x = std::isfinite(ox) ? ox : 0;
    c.film_offset_y = std::isfinite(oy) ? oy : 0;
    const Float near_clip = bc.GetInt32(kCameraNearClipOn, 0) ? bc.GetFloat(kCameraNearClip, 0) : 0;
    c.near_clip = near_clip > 0 && std::isfinite(near_clip) ? near_clip : 0;
  }

  // Without a camera: look along +Z at the middle of the geometry from far enough back.
  void FrameScene() {
    Vector lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const Mesh& mesh : scene_.meshes)
      for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        lo = {std::min(lo.x, Float(mesh.vertices[i])), std::min(lo.y, Float(mesh.vertices[i + 1])),
              std::min(lo.z, Float(mesh.vertices[i + 2]))};
        hi = {std::max(hi.x, Float(mesh.vertices[i])), std::max(hi.y, Float(mesh.vertices[i + 1])),
              std::max(hi.z, Float(mesh.vertices[i + 2]))};
      }
    if (lo.x > hi.x) lo = hi = {};
    const Vector centre = (lo + hi) * 0.5;
    const Float radius = std::max(1.0, Length(hi - lo) * 0.5);
    scene_.camera = Camera{};
    scene_.camera.position = centre - Vector{0, 0, radius * 2.5};
  }

  const Texture* LoadTexture(const Filename& file) {
    const std::filesystem::path path = TexturePath(file, doc_);
    const std::string key = path.generic_string();
    auto it = scene_.textures.find(key);
    if (it != scene_.textures.end()) return it->second.get();
    std::unique_ptr<Texture> tex = LoadTextureFile(path);
    const Texture* result = tex.get();  // null: a missing or unreadable picture
    scene_.textures.emplace(key, std::move(tex));
    return result;
  }

  // A channel from its shader link (bitmap or colour shader) or else its colour; the
  // channel's brightness scales what the shader gives as it scales the colour.
  Channel MakeChannel(const BaseMaterial& mat, Int32 channel, Int32 shader_id, Int32 colour_id, Int32 brightness_id,
                      Vector preset) {
    const BaseContainer& bc = *mat.GetDataInstance();
    Channel c;
    c.on = mat.GetChannelState(channel);
    const Float brightness = brightness_id ? bc.GetFloat(brightness_id, 1.0) : 1.0;
    c.colour = bc.GetVector(colour_id, preset) * brightness;
    const GeData* link = bc.GetData(shader_id);
    const BaseShader* sh = link ? FindShader(mat.GetFirstShader(), link->GetBaseLink().GetGuid()) : nullptr;
    if (sh && sh->GetType() == kShaderBitmap) {
      if (const Texture* t = LoadTexture(sh->GetDataInstance()->GetFilename(kBitmapShaderFile))) {
        c.texture = t;
        c.colour = Vector(1, 1, 1) * brightness;
      }
    } else if (sh && sh->GetType() == kShaderColor) {
      const BaseContainer& s = *sh->GetDataInstance();
      c.colour = s.GetVector(kColorShaderColor, {1, 1, 1}) * s.GetFloat(kColorShaderBrightness, 1.0) * brightness;
    } else if (sh && sh->GetNodeData<ShaderData>()) {
      if (BaseShader* prepared = Prepare(const_cast<BaseShader*>(sh))) {
        c.shader = prepared;
        c.colour = Vector(1, 1, 1) * brightness;
      }
    }
    return c;
  }

  // A plug-in shader prepared once for the render; null when its InitRender fails. The
  // renderer works in display values (pictures are read as stored, pixels written as traced),
  // so shaders are prepared without the linear workflow.
  BaseShader* Prepare(BaseShader* sh) {
    auto it = prepared_.find(sh);
    if (it != prepared_.end()) return it->second;
    InitRenderStruct irs;
    irs.doc = doc_;
    irs.linear_workflow = false;
    BaseShader* result = nullptr;
    scene_.prepared_shaders.reserve(scene_.prepared_shaders.size() + 1);
    if (sh->InitRender(irs) == kInitRenderOk) {
      scene_.prepared_shaders.push_back(sh);
      result = sh;
    } else {
      sh->FreeRender();
    }
    prepared_.emplace(sh, result);
    return result;
  }

  // The document's material of the identifier (the last of that identifier); null when none.
  const BaseMaterial* MaterialOf(UInt64 guid) {
    if (!materials_indexed_) {
      for (const BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) materials_by_guid_[m->GetGUID()] = m;
      materials_indexed_ = true;
    }
    const auto it = materials_by_guid_.find(guid);
    return it == materials_by_guid_.end() ? nullptr : it->second;
  }

  const SurfaceMaterial* Resolve(const BaseMaterial* mat) {
    if (!mat) return &scene_.default_material;
    auto it = resolved_.find(mat);
    if (it != resolved_.end()) return it->second;
    auto m = std::make_unique<SurfaceMaterial>();
    m->colour = MakeChannel(*mat, kChannelColor, kMaterialColorShader, kMaterialColor, 0, {0.8, 0.8, 0.8});
    m->luminance = MakeChannel(*mat, kChannelLuminance, kMaterialLuminanceShader, kMaterialLuminanceColor,
                               kMaterialLuminanceBrightness, {1, 1, 1});
    // A textured body material glows with its texture at a value of its own.
    const BaseContainer& bc = *mat->GetDataInstance();
    if (bc.GetInt32(kMaterialTexturedBody) == 1 && (m->luminance.texture || m->luminance.shader))
      m->luminance.colour = Vector(1, 1, 1) * bc.GetFloat(kMaterialTexturedLuminance, 0.0);
    m->transparency = MakeChannel(*mat, kChannelTransparency, kMaterialTransparencyShader,
                                  kMaterialTransparencyColor, kMaterialTransparencyBrightness, {1, 1, 1});
    const SurfaceMaterial* result = m.get();
    scene_.materials.push_back(std::move(m));
    resolved_.emplace(mat, result);
    return result;
  }

  // The material of each polygon: the texture tags its parents and generators pass down, then
  // its own, in order, a later tag covering an earlier one; a tag with a restriction covers
  // only the polygons of the object's selection tag of that name. A camera-projection tag
  // covers only what its camera sees: it joins the mesh's projections, and the polygon's set
  // of them (in polygon_sets, indices in mesh.projection_sets) until a later tag covers it whole.
  std::vector<const SurfaceMaterial*> PolygonMaterials(const BaseObject& op, Int32 count, const UVWTag** uvw,
                                                       const std::vector<const BaseTag*>& inherited, Mesh& mesh,
                                                       std::vector<std::uint32_t>& polygon_sets) {
    std::vector<const SurfaceMaterial*> out(std::size_t(count), &scene_.default_material);
    std::vector<std::vector<std::uint32_t>> projected(static_cast<std::size_t>(count));
    *uvw = nullptr;
    std::vector<const BaseTag*> tags = inherited;
    for (const BaseTag* tag = op.GetFirstTag(); tag; tag = tag->GetNext()) {
      if (tag->GetType() == kTagUvw && !*uvw) *uvw = static_cast<const UVWTag*>(tag);
      if (tag->GetType() == kTagTexture) tags.push_back(tag);
    }
    for (const BaseTag* tag : tags) {
      const BaseContainer& bc = *tag->GetDataInstance();
      const GeData* link = bc.GetData(kTextureTagMaterial);
      const BaseMaterial* mat = link ? MaterialOf(link->GetBaseLink().GetGuid()) : nullptr;
      if (!mat) continue;
      const SurfaceMaterial* sm = Resolve(mat);
      const bool by_camera = internal::IsCameraProjectionTag(*tag);
      ProjectedMaterial pm{sm, {}};
      if (by_camera && !internal::CameraProjectionOf(*tag, doc_, &pm.projection)) continue;  // no camera: no cover
      const String restriction = bc.GetString(kTextureTagRestriction);
      const SelectionTag* sel = nullptr;
      if (restriction.IsPopulated()) {
        for (const BaseTag* t = op.GetFirstTag(); t && !sel; t = t->GetNext())
          if (t->GetType() == kTagPolygonSelection && t->GetName() == restriction) sel = static_cast<const SelectionTag*>(t);
        if (!sel) continue;  // a restriction to a selection the object lacks covers nothing
      }
      const auto id = std::uint32_t(mesh.projections.size());
      if (by_camera) {
        mesh.projections.push_back(pm);
        if (sm->transparency.on) mesh.has_transparency = true;
      }
      for (Int32 i = 0; i < count; ++i) {
        if (sel && !sel->GetBaseSelect()->IsSelected(i)) continue;
        if (by_camera) {
          projected[std::size_t(i)].push_back(id);
        } else {
          out[std::size_t(i)] = sm;
          projected[std::size_t(i)].clear();
        }
      }
    }
    polygon_sets.assign(std::size_t(count), 0);
    if (mesh.projections.empty()) return out;
    mesh.projection_sets.assign(1, {});
    std::map<std::vector<std::uint32_t>, std::uint32_t> known{{{}, 0}};
    for (Int32 i = 0; i < count; ++i) {
      auto [it, added] = known.emplace(std::move(projected[std::size_t(i)]), std::uint32_t(mesh.projection_sets.size()));
      if (added) mesh.projection_sets.push_back(it->first);
      polygon_sets[std::size_t(i)] = it->second;
    }
    return out;
  }

  // The gradients of u and v over the triangle's plane; zero for a degenerate triangle.
  static void AddUvGradients(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector& ua,
                             const Vector& ub, const Vector& uc) {
    auto point = [&](std::uint32_t i) {
      const float* v = &mesh.vertices[std::size_t(i) * 3];
      return Vector{v[0], v[1], v[2]};
    };
    const Vector e1 = point(b) - point(a), e2 = point(c) - point(a), n = Cross(e1, e2);
    const Float nn = Dot(n, n);
    Vector gu, gv;
    if (nn > 0 && std::isfinite(nn)) {
      const Vector p1 = Cross(e2, n) * (1.0 / nn), p2 = Cross(n, e1) * (1.0 / nn);
      gu = p1 * (ub.x - ua.x) + p2 * (uc.x - ua.x);
      gv = p1 * (ub.y - ua.y) + p2 * (uc.y - ua.y);
    }
    mesh.uv_gradients.insert(mesh.uv_gradients.end(),
                             {float(gu.x), float(gu.y), float(gu.z), float(gv.x), float(gv.y), float(gv.z)});
  }

  // Without coordinates (uvw null) the mesh keeps none.
  void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector* ua, const Vector* ub,
                   const Vector* uc, const SurfaceMaterial* m, std::uint32_t projection_set) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
    if (!mesh.projections.empty()) mesh.triangle_projections.push_back(projection_set);
    if (ua) {
      mesh.uv.insert(mesh.uv.end(), {float(ua->x), float(ua->y), float(ub->x), float(ub->y), float(uc->x), float(uc->y)});
      AddUvGradients(mesh, a, b, c, *ua, *ub, *uc);
    }
    mesh.materials.push_back(m);
    if (m->transparency.on) mesh.has_transparency = true;
  }

  void AddPolygons(const PolygonObject& op, const std::vector<const BaseTag*>& inherited) {
    const Int32 np = op.GetPointCount(), nq = op.GetPolygonCount();
    if (np <= 0 || nq <= 0) return;
    Mesh mesh;
    mesh.op = &op;
    const Matrix m = op.GetMg();
    mesh.vertices.reserve(std::size_t(np) * 3);
    for (Int32 i = 0; i < np; ++i) {
      const Vector p = m * op.GetPointR()[i];
      mesh.vertices.insert(mesh.vertices.end(), {float(p.x), float(p.y), float(p.z)});
    }
    const UVWTag* uvw = nullptr;
    std::vector<std::uint32_t> sets;
    const std::vector<const SurfaceMaterial*> mats = PolygonMaterials(op, nq, &uvw, inherited, mesh, sets);
    mesh.indices.reserve(std::size_t(nq) * 6);
    if (uvw) mesh.uv.reserve(std::size_t(nq) * 12);
    mesh.materials.reserve(std::size_t(nq) * 2);
    for (Int32 i = 0; i < nq; ++i) {
      const CPolygon& q = op.GetPolygonR()[i];
      auto in = [np](Int32 k) { return k >= 0 && k < np; };
      if (!in(q.a) || !in(q.b) || !in(q.c) || !in(q.d)) continue;
      const UVWStruct t = uvw ? uvw->GetSlow(i) : UVWStruct{};
      const bool k = uvw != nullptr;
      const auto a = std::uint32_t(q.a), b = std::uint32_t(q.b), c = std::uint32_t(q.c), d = std::uint32_t(q.d);
      AddTriangle(mesh, a, b, c, k ? &t.a : nullptr, &t.b, &t.c, mats[std::size_t(i)], sets[std::size_t(i)]);
      if (q.c != q.d)
        AddTriangle(mesh, a, c, d, k ? &t.a : nullptr, &t.c, &t.d, mats[std::size_t(i)], sets[std::size_t(i)]);
    }
    Push(std::move(mesh));
  }

  // A cube of edge lengths 1100 about its origin: six quads, each mapped onto the unit square.
  void AddCube(const BaseObject& op, const std::vector<const BaseTag*>& inherited) {
    const Vector s = op.GetDataInstance()->GetVector(kCubeSize, {200, 200, 200}) * 0.5;
    Mesh mesh;
    mesh.op = &op;
    const Matrix m = op.GetMg();
    for (int i = 0; i < 8; ++i) {
      const Vector p = m * Vector{i & 1 ? s.x : -s.x, i & 2 ? s.y : -s.y, i & 4 ? s.z : -s.z};
      mesh.vertices.insert(mesh.vertices.end(), {float(p.x), float(p.y), float(p.z)});
    }
    static constexpr std::uint32_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const UVWTag* uvw = nullptr;
    std::vector<std::uint32_t> sets;
    const std::vector<const SurfaceMaterial*> mats = PolygonMaterials(op, 6, &uvw, inherited, mesh, sets);
    const Vector ua{0, 1, 0}, ub{0, 0, 0}, uc{1, 0, 0}, ud{1, 1, 0};
    for (int f = 0; f < 6; ++f) {
      const auto* q = kFaces[f];
      AddTriangle(mesh, q[0], q[1], q[2], &ua, &ub, &uc, mats[std::size_t(f)], sets[std::size_t(f)]);
      AddTriangle(mesh, q[0], q[2], q[3], &ua, &uc, &ud, mats[std::size_t(f)], sets[std::size_t(f)]);
    }
    Push(std::move(mesh));
  }

  void Push(Mesh&& mesh) {
    if (mesh.indices.empty()) return;
    if (!mesh.projections.empty()) BuildProjectionGrids(mesh);
    mesh.vertices.push_back(0.0f);  // Embree reads 16 bytes at the last point
    scene_.triangle_count += mesh.indices.size() / 3;
    scene_.meshes.push_back(std::move(mesh));
  }

  const BaseDocument* doc_;
  Scene& scene_;
  const BaseObject* wanted_ = nullptr;
  bool camera_found_ = false;
  std::vector<const InExcludeData*> exclusions_;  // per light: its exclusion list, or null
  std::map<const BaseMaterial*, const SurfaceMaterial*> resolved_;
  std::unordered_map<UInt64, const BaseMaterial*> materials_by_guid_;
  bool materials_indexed_ = false;
  std::map<const BaseShader*, BaseShader*> prepared_;  // null: its InitRender failed
};

}  // namespace

std::filesystem::path TexturePath(const Filename& file, const BaseDocument* doc) {
  std::filesystem::path path = file.GetPath();
  if (path.is_relative() && doc && doc->GetDocumentPath().IsPopulated()) path = doc->GetDocumentPath().GetPath() / path;
  return path;
}

namespace {

const char* ImageResultText(Int32 result) {
  switch (result) {
    case kImageNotExisting: return "no such file";
    case kImageWrongType: return "not a picture that can be read";
    case kImageOutOfMemory: return "not enough memory";
    case kImageFileStructure: return "the file is damaged or claims more pixels than it holds";
    default: return "it cannot be read";
  }
}

}  // namespace

std::unique_ptr<Texture> LoadTextureFile(const std::filesystem::path& path) {
  if (path.empty()) return nullptr;
  std::unique_ptr<Texture> tex;
  Int32 result = kImageOutOfMemory;
  std::string why;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  try {
    if (bmp && (result = internal::LoadPictureAtMost(path, internal::kMaxPictureSide, bmp, &why)) == kImageOk) {
      tex = std::make_unique<Texture>();
      tex->width = bmp->GetBw();
      tex->height = bmp->GetBh();
      tex->rgb.resize(std::size_t(tex->width) * std::size_t(tex->height) * 3);
      std::size_t k = 0;
      for (Int32 y = 0; y < tex->height; ++y)
        for (Int32 x = 0; x < tex->width; ++x) {
          Int32 r, g, b;
          bmp->GetPixel(x, y, &r, &g, &b);
          tex->rgb[k++] = float(r) / 255.0f;
          tex->rgb[k++] = float(g) / 255.0f;
          tex->rgb[k++] = float(b) / 255.0f;
        }
    }
  } catch (const std::bad_alloc&) {
    tex.reset();
    result = kImageOutOfMemory;
  }
  BaseBitmap::Free(bmp);
  // The render goes on without the picture.
  if (!tex)
    ApplicationOutput("Render: the texture @ is left out (@)", path.string(), why.empty() ? ImageResultText(result) : why);
  return tex;
}

Vector Texture::Sample(Float u, Float v) const {
  if (width <= 0 || height <= 0) return constant;
  if (!std::isfinite(u) || !std::isfinite(v)) return constant;
  const Float fx = (u - std::floor(u)) * width - 0.5, fy = (v - std::floor(v)) * height - 0.5;
  const Float x0 = std::floor(fx), y0 = std::floor(fy);
  const Float tx = fx - x0, ty = fy - y0;
  auto at = [&](Int32 x, Int32 y) {
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    const float* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return Vector{p[0], p[1], p[2]};
  };
  const Int32 ix = Int32(x0), iy = Int32(y0);
  const Vector top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
  const Vector bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
  return top * (1 - ty) + bottom * ty;
}

Vector Channel::Sample(Float u, Float v, Vector footprint) const {
  if (shader) {
    ChannelData cd;
    cd.p = {u, v, 0};
    cd.d = footprint;
    return Mul(shader->Sample(&cd), colour);
  }
  return texture ? Mul(texture->Sample(u, v), colour) : colour;
}

Vector ProjectedMaterial::Footprint(const Vector& p, Float step, const Vector& x_axis, const Vector& y_axis) const {
  Float s0, t0, sx, tx, sy, ty;
  auto at = [this](const Vector& w, Float* s, Float* t) {
    const Vector c = projection.Coords(w);
    if (!(c.z > internal::kProjectionNear)) return false;
    *s = c.x / c.z, *t = c.y / c.z;
    return true;
  };
  if (!at(p, &s0, &t0) || !at(p + x_axis * step, &sx, &tx) || !at(p + y_axis * step, &sy, &ty)) return {};
  return {std::max(std::abs(sx - s0), std::abs(sy - s0)), std::max(std::abs(tx - t0), std::abs(ty - t0)), 0};
}

Scene::~Scene() {
  for (BaseShader* sh : prepared_shaders) sh->FreeRender();
}

Vector Camera::Direction(Float sx, Float sy, Float height_over_width) const {
  const Float k = aperture / focal_length;
  const Float x = (sx - 0.5 + film_offset_x) * k;
  const Float y = (0.5 - sy + film_offset_y) * k * height_over_width;
  return x_axis * x + y_axis * y + axis;
}

BaseObject* WalkDeep(BaseObject* op, const std::function<bool(BaseObject*)>& f) {
  for (; op; op = op->GetNext()) {
    if (f(op)) return op;
    if (BaseObject* hit = WalkDeep(op->GetDeformCache() ? op->GetDeformCache() : op->GetCache(), f)) return hit;
    if (BaseObject* hit = WalkDeep(op->GetDown(), f)) return hit;
  }
  return nullptr;
}

bool CollectScene(const BaseDocument* doc, Scene& scene) {
  try {
    SceneBuilder(doc, scene).Run();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace cinema::render
