#include "cinema/view_drawing.h"

#include <algorithm>
#include <cmath>

#include "cinema/document.h"
#include "cinema/gl_backend.h"
#include "cinema/tools.h"
#include "cinema/view.h"
#include "host_state.h"
#include "node_walk.h"
#include "render_scene.h"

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
// Texture tag: camera projection (1004 = 8) through the camera linked by 1017, at aspect 1018.
constexpr Int32 kTextureProjectionCamera = 8;
constexpr Int32 kTextureTagCamera = 1017;
constexpr Int32 kTextureTagAspect = 1018;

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

// What a viewport shows an object in: its display colour when that is on; else the material
// of the last texture tag of the object or of the nearest parent with one (through the
// generator whose cache holds it); else grey.
Vector ViewportColour(const BaseDocument* doc, const BaseObject* op) {
  const BaseContainer& data = *op->GetDataInstance();
  if (data.GetInt32(kObjectDisplayColourMode) == kObjectDisplayColourOn)
    return data.GetVector(kObjectDisplayColour, kNoMaterialColour);
  for (const BaseObject* o = op; o; o = o->GetUp() ? o->GetUp() : o->GetCacheParent()) {
    const BaseMaterial* mat = nullptr;
    for (const BaseTag* tag = o->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (tag->GetType() != kTagTexture) continue;
      // A camera projection covers only what its camera sees (see the mesh's projections).
      if (tag->GetDataInstance()->GetInt32(render::kTextureTagProjection) == kTextureProjectionCamera) continue;
      const GeData* link = tag->GetDataInstance()->GetData(render::kTextureTagMaterial);
      if (!link || !doc) continue;
      for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
        if (m->GetGUID() == link->GetBaseLink().GetGuid()) mat = m;
    }
    if (mat) return MaterialColour(*mat);
  }
  return kNoMaterialColour;
}

// A camera-projection texture tag: its material's colour lands where the camera sees.
struct CameraProjection {
  Matrix to_camera;  // world to the camera's axes (Z the view direction)
  Float half_x = 0, half_y = 0;
  Vector colour;
};

std::vector<CameraProjection> CameraProjections(const BaseDocument* doc, const BaseObject* op) {
  std::vector<CameraProjection> out;
  if (!doc) return out;
  for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
    const BaseContainer& bc = *tag->GetDataInstance();
    if (tag->GetType() != kTagTexture || bc.GetInt32(render::kTextureTagProjection) != kTextureProjectionCamera)
      continue;
    const auto* camera = dynamic_cast<const BaseObject*>(bc.GetLink(kTextureTagCamera, doc));
    const auto* mat = dynamic_cast<const BaseMaterial*>(bc.GetLink(render::kTextureTagMaterial, doc));
    if (!camera || !mat) continue;
    const BaseContainer& c = *camera->GetDataInstance();
    const Float focal = std::max(c.GetFloat(500, 36), 1e-6);
    const Float aspect = std::max(bc.GetFloat(kTextureTagAspect, 16.0 / 9.0), 1e-6);
    CameraProjection p;
    p.to_camera = Inverse(camera->GetMg());
    p.half_x = 0.5 * c.GetFloat(1006, 36) / focal;
    p.half_y = p.half_x / aspect;
    const BaseContainer& m = *mat->GetDataInstance();
    p.colour = mat->GetChannelState(render::kChannelLuminance)
                   ? m.GetVector(render::kMaterialLuminanceColor, {1, 1, 1})
                   : MaterialColour(*mat);
    out.push_back(p);
  }
  return out;
}

// Splits each triangle into a grid of kProjectionSteps^2 and tints the pieces whose centre a
// projection's camera sees.
constexpr int kProjectionSteps = 24;

void TintByProjections(MeshOp& mesh, const std::vector<CameraProjection>& projections) {
  std::vector<Vector> triangles;
  const int n = kProjectionSteps;
  for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
    const Vector a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
    auto at = [&](int u, int v) { return a + (b - a) * (Float(u) / n) + (c - a) * (Float(v) / n); };
    auto add = [&](const Vector& p, const Vector& q, const Vector& r) {
      triangles.insert(triangles.end(), {p, q, r});
      const Vector centre = (p + q + r) * (1.0 / 3.0);
      Vector colour = mesh.colour;
      for (const CameraProjection& pr : projections) {
        const Vector l = pr.to_camera * centre;
        if (l.z > 0 && std::abs(l.x / l.z) <= pr.half_x && std::abs(l.y / l.z) <= pr.half_y) colour = pr.colour;
      }
      mesh.triangle_colours.push_back(colour);
    };
    for (int u = 0; u < n; ++u)
      for (int v = 0; u + v < n; ++v) {
        add(at(u, v), at(u + 1, v), at(u, v + 1));
        if (u + v + 1 < n) add(at(u + 1, v), at(u + 1, v + 1), at(u, v + 1));
      }
  }
  mesh.triangles = std::move(triangles);
}

MeshOp MakeMesh(const BaseDocument* doc, PolygonObject* poly) {
  MeshOp mesh;
  mesh.object = poly->GetGUID();
  mesh.colour = ViewportColour(doc, poly);
  const Matrix mg = poly->GetMg();
  const Vector* p = poly->GetPointR();
  const Int32 n = poly->GetPointCount();
  std::vector<Vector> world(std::size_t(std::max<Int32>(0, n)));
  for (Int32 i = 0; i < n; ++i) world[std::size_t(i)] = mg * p[i];
  auto point = [&](Int32 i) { return world[std::size_t(i)]; };
  mesh.triangles.reserve(std::size_t(std::max<Int32>(0, poly->GetPolygonCount())) * 6);
  mesh.edges.reserve(std::size_t(std::max<Int32>(0, poly->GetPolygonCount())) * 8);
  for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
    const CPolygon& q = poly->GetPolygonR()[i];
    if (q.a < 0 || q.b < 0 || q.c < 0 || q.d < 0 || q.a >= n || q.b >= n || q.c >= n || q.d >= n) continue;
    mesh.triangles.insert(mesh.triangles.end(), {point(q.a), point(q.b), point(q.c)});
    if (q.d != q.c) mesh.triangles.insert(mesh.triangles.end(), {point(q.a), point(q.c), point(q.d)});
    const Int32 corners[4] = {q.a, q.b, q.c, q.d};
    const Int32 count = q.d != q.c ? 4 : 3;
    for (Int32 k = 0; k < count; ++k)
      mesh.edges.insert(mesh.edges.end(), {point(corners[k]), point(corners[(k + 1) % count])});
  }
  if (const std::vector<CameraProjection> projections = CameraProjections(doc, poly); !projections.empty())
    TintByProjections(mesh, projections);
  return mesh;
}

void DrawViewNow(BaseDocument* doc, BaseDraw* bd) {
  bd->BeginDrawingInternal();
  BaseDrawHelp bh(doc, bd);
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    ForEachShownPolygonObject(op, [&](PolygonObject* poly) { bd->AddMeshInternal(MakeMesh(doc, poly)); });
  });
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

bool GetSceneBounds(BaseDocument* doc, Vector* min, Vector* max) {
  if (!doc || !min || !max) return false;
  bool any = false;
  *min = {1e300, 1e300, 1e300};
  *max = {-1e300, -1e300, -1e300};
  internal::ForEachObject(doc->GetFirstObject(), [&](BaseObject* op) {
    Include(min, max, op->GetMg().off);
    any = true;
    ForEachShownPolygonObject(op, [&](PolygonObject* poly) {
      const Matrix mg = poly->GetMg();
      for (Int32 i = 0; i < poly->GetPointCount(); ++i) Include(min, max, mg * poly->GetPointR()[i]);
    });
  });
  return any;
}

}  // namespace cinema
