#include "cinema/render.h"
#include "cinema/video_post.h"

#include <embree3/rtcore.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/in_exclude.h"
#include "cinema/threads.h"
#include "cinema/console.h"
#include "host_hooks.h"
#include "embree_device.h"
#include "ray_bounds.h"
#include "render_scene.h"

namespace cinema {
namespace {

using render::Light;
using render::Mesh;
using render::Scene;
using render::SurfaceHit;
using render::SurfaceMaterial;

// Document parameters holding the link to the render view's scene camera and the active
// render settings.
constexpr Int32 kDocumentRenderCamera = 1000980;
constexpr Int32 kDocumentRenderSettings = 1000981;

// Build flags of the evaluation before a render: the document is being rendered.
constexpr Int32 kBuildFlagsRender = 4;

constexpr Int32 kTile = 16;
constexpr int kMaxLayers = 8;  // transparent surfaces a primary ray passes
constexpr float kEpsilon = 1e-3f;
constexpr int kPacket = 8;  // rays traced together
constexpr int kFilteredHits = 8;  // transparent triangles a shadow ray remembers
// The pixels of a packet of primary rays: a block of the tile.
constexpr Int32 kPacketColumns = 4, kPacketRows = 2;
static_assert(kPacketColumns * kPacketRows == kPacket);

struct RenderState {
  std::mutex mutex;
  RenderStatistics last;
  std::optional<std::pair<Int32, UInt32>> injected;
};

RenderState& State() {
  static RenderState state;
  return state;
}

Vector Mul(Vector a, Vector b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Vector Normalised(Vector v) {
  const Float len = Length(v);
  return len > 0 ? v * (1 / len) : v;
}

// A unit vector across the direction.
Vector Across(const Vector& dir) {
  const Vector a = Cross(dir, std::abs(dir.y) < 0.9 * Length(dir) ? Vector{0, 1, 0} : Vector{1, 0, 0});
  return Normalised(a);
}

// An Embree scene over the collected meshes; geometry identifiers are mesh indices.
class RayScene {
 public:
  explicit RayScene(const Scene& scene) : scene_(scene) {}
  RayScene(const RayScene&) = delete;
  RayScene& operator=(const RayScene&) = delete;
  ~RayScene() {
    if (rtc_scene_) rtcReleaseScene(rtc_scene_);
    if (device_) rtcReleaseDevice(device_);
  }

  bool Build() {
    device_ = internal::AcquireEmbreeDevice();
    if (!device_) return false;
    rtc_scene_ = rtcNewScene(device_);
    if (!rtc_scene_) return false;
    for (std::size_t i = 0; i < scene_.meshes.size(); ++i) {
      const Mesh& mesh = scene_.meshes[i];
      RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
      if (!g) return false;
      const std::size_t nv = mesh.vertices.size() / 3, nt = mesh.indices.size() / 3;
      // The scene's arrays outlive the Embree scene: shared, not copied.
      rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, mesh.vertices.data(), 0,
                                 3 * sizeof(float), nv);
      rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, mesh.indices.data(), 0,
                                 3 * sizeof(unsigned), nt);
      if (mesh.has_transparency || scene_.AnyLightExcludes(unsigned(i))) {
        rtcSetGeometryUserData(g, const_cast<Mesh*>(&mesh));
        rtcSetGeometryOccludedFilterFunction(g, &RayScene::ShadowFilter);
      }
      rtcCommitGeometry(g);
      rtcAttachGeometryByID(rtc_scene_, g, unsigned(i));
      rtcReleaseGeometry(g);
    }
    rtcCommitScene(rtc_scene_);
    return rtcGetDeviceError(device_) == RTC_ERROR_NONE;
  }

  RTCScene Handle() const { return rtc_scene_; }

  // The light a packet of shadow rays lets through: the colour filtered so far, by ray id;
  // and the light they go to.
  // Embree may report one triangle more than once to a ray (where it lies in two nodes of the
  // hierarchy), so each ray keeps the triangles it was filtered by: a slide filters it once.
  // Its footprint is the width of its shade point's pixel there, shrinking towards the light.
  struct ShadowContext {
    RTCIntersectContext base;
    const Light* light = nullptr;
    Vector transmitted[kPacket];
    Float footprint[kPacket] = {};
    Vector across[2][kPacket];  // two axes across each ray
    std::pair<unsigned, unsigned> filtered[kPacket][kFilteredHits];
    int filtered_count[kPacket] = {};
  };

  static Vector Transparency(const Mesh& mesh, unsigned prim, float u, float v, Vector footprint = {}) {
    const SurfaceHit hit = mesh.Surface(prim, u, v);
    return Transparency(hit, footprint);
  }

  static Vector Transparency(const SurfaceHit& hit, Vector footprint) {
    if (!hit.material->transparency.on) return {};
    const Vector t = hit.material->transparency.Sample(hit.uv.x, hit.uv.y, footprint);
    return {std::clamp(t.x, 0.0, 1.0), std::clamp(t.y, 0.0, 1.0), std::clamp(t.z, 0.0, 1.0)};
  }

 private:
  // A transparent polygon filters the shadow ray instead of stopping it; a mesh that the
  // ray's light excludes lets it through.
  static void ShadowFilter(const RTCFilterFunctionNArguments* args) {
    const Mesh& mesh = *static_cast<const Mesh*>(args->geometryUserPtr);
    auto* ctx = reinterpret_cast<ShadowContext*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
      if (args->valid[i] == 0) continue;
      if (ctx->light && ctx->light->Excludes(RTCHitN_geomID(args->hit, args->N, i))) {
        args->valid[i] = 0;
        continue;
      }
      if (!mesh.has_transparency) continue;
      const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
      const unsigned lane = RTCRayN_id(args->ray, args->N, i) % kPacket;
      const std::pair<unsigned, unsigned> hit{RTCHitN_geomID(args->hit, args->N, i), prim};
      auto* const seen = ctx->filtered[lane];
      int& count = ctx->filtered_count[lane];
      if (std::find(seen, seen + count, hit) != seen + count) {
        args->valid[i] = 0;  // filtered by this triangle already
        continue;
      }
      if (count < kFilteredHits) seen[count++] = hit;
      // The ray runs from its shade point (t = 0) to the light (t = 1).
      const Float step = ctx->footprint[lane] * (1 - std::clamp(Float(RTCRayN_tfar(args->ray, args->N, i)), 0.0, 1.0));
      const Vector footprint = mesh.Footprint(prim, step, ctx->across[0][lane], ctx->across[1][lane]);
      const Vector t = Transparency(mesh, prim, RTCHitN_u(args->hit, args->N, i), RTCHitN_v(args->hit, args->N, i),
                                    footprint);
      Vector& through = ctx->transmitted[lane];
      through = Mul(through, t);
      if (std::max({through.x, through.y, through.z}) > 1e-4) args->valid[i] = 0;
    }
  }

  const Scene& scene_;
  RTCDevice device_ = nullptr;
  RTCScene rtc_scene_ = nullptr;
};

// A point a primary ray shades: the light it gathers is weighted by what reaches the camera.
struct ShadePoint {
  Int32 pixel;  // index in the tile
  unsigned mesh;  // index in the scene
  Vector p, n;
  Vector origin;  // of its shadow rays: off the surface
  Vector weight;  // colour of the surface times what the surfaces before it let through
  Float footprint;  // the width of its pixel there
};

class Tracer {
 public:
  Tracer(const Scene& scene, const RayScene& rays, Int32 width, Int32 height, BaseBitmap* bmp, VolumeData* volume)
      : scene_(scene), rays_(rays), width_(width), height_(height), bmp_(bmp), volume_(volume),
        pixel_width_(scene.camera.aperture / scene.camera.focal_length / Float(width)) {}

  // Renders tiles until none is left, stop is set or it rendered max_tiles; returns the rays
  // it traced.
  std::uint64_t Work(std::atomic<Int32>& next_tile, const std::atomic<bool>& stop,
                     const std::function<bool()>& poll = {}, Int32 max_tiles = 0x7fffffff) {
    std::uint64_t rays = 0;
    const Int32 tiles_x = (width_ + kTile - 1) / kTile, tiles_y = (height_ + kTile - 1) / kTile;
    for (Int32 done = 0; done < max_tiles && !stop.load(std::memory_order_relaxed); ++done) {
      const Int32 tile = next_tile.fetch_add(1);
      if (tile >= tiles_x * tiles_y) break;
      rays += Tile((tile % tiles_x) * kTile, (tile / tiles_x) * kTile);
      if (poll && poll()) break;
    }
    return rays;
  }

 private:
  std::uint64_t Tile(Int32 x0, Int32 y0) {
    const Int32 x1 = std::min(x0 + kTile, width_), y1 = std::min(y0 + kTile, height_);
    const Int32 tw = x1 - x0;
    colour_.assign(std::size_t(tw * (y1 - y0)), Vector{});
    points_.clear();
    std::uint64_t rays = 0;
    for (Int32 y = y0; y < y1; y += kPacketRows)
      for (Int32 x = x0; x < x1; x += kPacketColumns) rays += Primary(x, y, std::min(x + kPacketColumns, x1),
                                                                      std::min(y + kPacketRows, y1), x0, y0, tw);
    SortPointsByPixel();
    rays += Shade();
    auto byte = [](Float v) { return Int32(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    for (Int32 y = y0; y < y1; ++y)
      for (Int32 x = x0; x < x1; ++x) {
        const Vector& c = colour_[std::size_t((y - y0) * tw + (x - x0))];
        bmp_->SetPixel(x, y, byte(c.x), byte(c.y), byte(c.z));
      }
    return rays;
  }

  // A primary ray of a packet: its pixel and what it has met so far.
  struct PrimaryLane {
    Int32 x, y, pixel;
    Vector dir, origin;
    Vector through{1, 1, 1};  // what the surfaces before let through
    float tnear = 0;
    bool alive = false;
  };

  // Follows the rays of the pixels [xa, xb) x [ya, yb) together through transparent surfaces,
  // adding each one's emission and a shade point per surface it meets.
  std::uint64_t Primary(Int32 xa, Int32 ya, Int32 xb, Int32 yb, Int32 x0, Int32 y0, Int32 tw) {
    PrimaryLane lanes[kPacket];
    int count = 0;
    for (Int32 y = ya; y < yb; ++y)
      for (Int32 x = xa; x < xb; ++x) {
        PrimaryLane& l = lanes[count++];
        l.x = x, l.y = y, l.pixel = (y - y0) * tw + (x - x0);
        l.dir = scene_.camera.Direction((x + 0.5) / width_, (y + 0.5) / height_, Float(height_) / width_);
        l.origin = scene_.camera.position;
        l.tnear = float(scene_.camera.near_clip);
        // A ray Embree would refuse leaves its pixel empty.
        l.alive = internal::TraceableRay(l.origin, l.dir, l.tnear, std::numeric_limits<float>::infinity());
      }
    std::uint64_t rays = 0;
    alignas(32) RTCRayHit8 rh{};
    for (int layer = 0; layer < kMaxLayers; ++layer) {
      alignas(32) int valid[kPacket] = {};
      bool any = false;
      for (int k = 0; k < count; ++k) {
        const PrimaryLane& l = lanes[k];
        if (!l.alive) continue;
        rh.ray.org_x[k] = float(l.origin.x), rh.ray.org_y[k] = float(l.origin.y), rh.ray.org_z[k] = float(l.origin.z);
        rh.ray.dir_x[k] = float(l.dir.x), rh.ray.dir_y[k] = float(l.dir.y), rh.ray.dir_z[k] = float(l.dir.z);
        rh.ray.tnear[k] = l.tnear;
        rh.ray.tfar[k] = std::numeric_limits<float>::infinity();
        rh.ray.mask[k] = ~0u;
        rh.ray.id[k] = unsigned(k);
        rh.ray.flags[k] = 0;
        rh.hit.geomID[k] = RTC_INVALID_GEOMETRY_ID;
        valid[k] = -1;
        any = true;
      }
      if (!any) break;
      // Incoherent: Embree's coherent packet traversal finds other hits than single rays do
      // on a few rays through shared edges; this one finds the same.
      RTCIntersectContext ctx;
      rtcInitIntersectContext(&ctx);
      rtcIntersect8(valid, rays_.Handle(), &ctx, &rh);
      for (int k = 0; k < count; ++k)
        if (valid[k]) {
          ++rays;
          Hit(lanes[k], layer, rh, k);
        }
    }
    return rays;
  }

  // What lane k of the packet met on the given layer: its fragment, emission and shade point;
  // the lane goes on behind a surface that lets enough through.
  void Hit(PrimaryLane& l, int layer, const RTCRayHit8& rh, int k) {
    const unsigned geom = rh.hit.geomID[k];
    if (geom == RTC_INVALID_GEOMETRY_ID) {
      l.alive = false;
      return;
    }
    const unsigned prim = rh.hit.primID[k];
    const float u = rh.hit.u[k], v = rh.hit.v[k], tfar = rh.ray.tfar[k];
    const Vector& dir = l.dir;
    const Mesh& mesh = scene_.meshes[geom];
    const Vector p = l.origin + dir * Float(tfar);
    Vector n{rh.hit.Ng_x[k], rh.hit.Ng_y[k], rh.hit.Ng_z[k]};
    const Float ln = Length(n);
    n = ln > 0 ? n * (1.0 / ln) : Vector{0, 0, 1};
    if (Dot(n, dir) > 0) n = -n;
    if (layer == 0 && volume_) {
      RenderFragment* f = volume_->SlotInternal(l.x, l.y);
      f->p = p;
      f->n = n;
      f->op = mesh.op;
      f->weight = 65535;
    }
    const SurfaceHit surface = mesh.Surface(prim, u, v);
    const SurfaceMaterial& m = *surface.material;
    const Vector uv = surface.uv;
    // The pixel's extent at the hit (the ray has unit depth) in texture coordinates.
    const Float step = Float(tfar) * pixel_width_;
    const Vector footprint = surface.projected
                                 ? surface.projected->Footprint(p, step, scene_.camera.x_axis, scene_.camera.y_axis)
                                 : mesh.Footprint(prim, step, scene_.camera.x_axis, scene_.camera.y_axis);
    const Vector t = RayScene::Transparency(surface, footprint);
    const Vector seen = Mul(l.through, Vector{1, 1, 1} - t);
    if (m.colour.on)
      points_.push_back({l.pixel, geom, p, n, p + n * (1e-4 * std::max(1.0, Length(p))),
                         Mul(seen, m.colour.Sample(uv.x, uv.y, footprint)), step});
    if (m.luminance.on)
      colour_[std::size_t(l.pixel)] = colour_[std::size_t(l.pixel)] + Mul(seen, m.luminance.Sample(uv.x, uv.y, footprint));
    l.through = Mul(l.through, t);
    if (std::max({l.through.x, l.through.y, l.through.z}) < 1e-3) {
      l.alive = false;
      return;
    }
    l.origin = p;
    l.tnear = kEpsilon * float(std::max(1.0, Length(p)) * 1e-3 + 1.0);
    if (!internal::TraceablePoint(p)) l.alive = false;
  }

  // The shade points in pixel order, each pixel's in the order its ray met them: the packets
  // of shadow rays are those of neighbouring points along the tile's rows.
  void SortPointsByPixel() {
    if (std::is_sorted(points_.begin(), points_.end(),
                       [](const ShadePoint& a, const ShadePoint& b) { return a.pixel < b.pixel; }))
      return;
    first_.assign(colour_.size() + 1, 0);
    for (const ShadePoint& s : points_) ++first_[std::size_t(s.pixel) + 1];
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    sorted_.resize(points_.size());
    for (const ShadePoint& s : points_) sorted_[first_[std::size_t(s.pixel)]++] = s;
    points_.swap(sorted_);
  }

  // Diffuse light at the tile's shade points; shadow rays go light by light in packets of
  // neighbouring points, filtered by transparent polygons.
  std::uint64_t Shade() {
    if (scene_.lights.empty()) {  // the default light: from the camera
      for (const ShadePoint& s : points_) {
        const Vector to = scene_.camera.position - s.p;
        const Float l = Length(to);
        const Float k = l > 0 ? std::abs(Dot(s.n, to)) / l : 1.0;
        colour_[std::size_t(s.pixel)] = colour_[std::size_t(s.pixel)] + s.weight * k;
      }
      return 0;
    }
    std::uint64_t rays = 0;
    // Reused for every packet: only the lanes marked valid are read.
    alignas(32) RTCRay8 packet{};
    Vector arriving[kPacket];
    for (const Light& light : scene_.lights) {
      for (std::size_t first = 0; first < points_.size(); first += kPacket) {
        const std::size_t count = std::min<std::size_t>(kPacket, points_.size() - first);
        alignas(32) int valid[kPacket] = {};
        Float footprint[kPacket] = {};
        Vector across[2][kPacket];
        bool any = false;
        for (std::size_t k = 0; k < count; ++k) {
          const ShadePoint& s = points_[first + k];
          if (light.Excludes(s.mesh)) continue;
          Vector to_light;
          float tfar;
          Float cone = 1.0;
          if (light.type == render::kLightTypeDistant) {
            to_light = -light.axis;
            tfar = std::numeric_limits<float>::infinity();
          } else {
            // Unnormalised: the light lies at distance 1 along the shadow ray.
            to_light = light.position - s.p;
            if (Dot(s.n, to_light) <= 0) continue;
            cone = light.Cone(-to_light);
            if (cone <= 0) continue;
            tfar = 1.0f - 1e-4f;
          }
          const Float cos_theta = Dot(s.n, to_light) / Length(to_light);
          if (!(cos_theta > 0)) continue;
          arriving[k] = Mul(light.colour, s.weight) * (cos_theta * cone);
          if (!light.shadows) {
            colour_[std::size_t(s.pixel)] = colour_[std::size_t(s.pixel)] + arriving[k];
            continue;
          }
          // From the point lifted off its surface, aimed at the light itself: a ray parallel to
          // to_light would meet the light's axis behind the light and see openings near the
          // light (a projector's gate) narrower than they are.
          const Vector& o = s.origin;
          const Vector dir = light.type == render::kLightTypeDistant ? to_light : light.position - o;
          if (!internal::TraceableRay(o, dir, 0.0f, tfar)) continue;  // a light out of reach: no light
          packet.org_x[k] = float(o.x), packet.org_y[k] = float(o.y), packet.org_z[k] = float(o.z);
          packet.dir_x[k] = float(dir.x), packet.dir_y[k] = float(dir.y), packet.dir_z[k] = float(dir.z);
          packet.tnear[k] = 0.0f;
          packet.tfar[k] = tfar;
          packet.mask[k] = ~0u;
          packet.id[k] = unsigned(k);
          footprint[k] = s.footprint;
          across[0][k] = Across(dir);
          across[1][k] = Normalised(Cross(dir, across[0][k]));
          valid[k] = -1;
          any = true;
        }
        if (!any) continue;
        RayScene::ShadowContext ctx;
        rtcInitIntersectContext(&ctx.base);
        ctx.light = &light;
        ctx.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
        for (Vector& t : ctx.transmitted) t = {1, 1, 1};
        std::copy(footprint, footprint + kPacket, ctx.footprint);
        for (int a = 0; a < 2; ++a) std::copy(across[a], across[a] + kPacket, ctx.across[a]);
        rtcOccluded8(valid, rays_.Handle(), &ctx.base, &packet);
        for (std::size_t k = 0; k < count; ++k) {
          if (valid[k] == 0) continue;
          ++rays;
          if (packet.tfar[k] < 0) continue;  // blocked
          const ShadePoint& s = points_[first + k];
          colour_[std::size_t(s.pixel)] = colour_[std::size_t(s.pixel)] + Mul(arriving[k], ctx.transmitted[k]);
        }
      }
    }
    return rays;
  }

  const Scene& scene_;
  const RayScene& rays_;
  Int32 width_, height_;
  BaseBitmap* bmp_;
  VolumeData* volume_;
  Float pixel_width_;  // a pixel's width at unit depth
  std::vector<Vector> colour_;       // the tile's pixels
  std::vector<ShadePoint> points_;   // the tile's shade points, row by row
  std::vector<ShadePoint> sorted_;   // scratch of SortPointsByPixel
  std::vector<std::uint32_t> first_;  // scratch of SortPointsByPixel: where each pixel's points go
};

// Why the camera's rays cannot be traced: its position, or the rays through the picture's
// corners (the widest it casts), beyond what Embree takes; empty when they can be.
std::string UntraceableCamera(const render::Camera& c, Int32 width, Int32 height) {
  bool corners = true;
  for (const Float sx : {0.0, 1.0})
    for (const Float sy : {0.0, 1.0})
      corners = corners && internal::TraceablePoint(c.Direction(sx, sy, Float(height) / width));
  if (corners && internal::TraceablePoint(c.position)) return {};
  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << "position (" << c.position.x << ", " << c.position.y << ", " << c.position.z << "), focal length "
     << c.focal_length << " mm, sensor " << c.aperture << " mm, film offsets " << c.film_offset_x << " and "
     << c.film_offset_y;
  return os.str();
}

// The cores the process may run on.
unsigned CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

const RenderFragment* VolumeData::GetFragments(Int32 x, Int32 y) const {
  if (x < x1 || x > x2 || y < y1 || y > y2) return nullptr;
  const RenderFragment& f = slots_[std::size_t(y - y1) * Width() + std::size_t(x - x1)];
  return f.op ? &f : nullptr;
}

bool VolumeData::ResetInternal(Int32 width, Int32 height) {
  try {
    slots_.assign(std::size_t(width) * std::size_t(height), RenderFragment{});
  } catch (const std::bad_alloc&) {
    slots_.clear();
    x2 = y2 = -1;
    return false;
  }
  x1 = y1 = 0;
  x2 = width - 1;
  y2 = height - 1;
  return true;
}

void SetRenderCamera(BaseDocument* doc, const BaseObject* camera) {
  if (!doc) return;
  if (camera)
    doc->GetDataInstance()->SetData(kDocumentRenderCamera, GeData(BaseLink(camera->GetGUID())));
  else
    doc->GetDataInstance()->RemoveData(kDocumentRenderCamera);
}

BaseObject* GetRenderCamera(const BaseDocument* doc) {
  if (!doc) return nullptr;
  const GeData* link = doc->GetDataInstance()->GetData(kDocumentRenderCamera);
  if (!link) return nullptr;
  BaseObject* op = FindObjectInCaches(doc, link->GetBaseLink().GetGuid());
  return op && op->GetType() == kObjectCamera ? op : nullptr;
}

BaseContainer GetActiveRenderSettings(const BaseDocument* doc) {
  return doc ? doc->GetDataInstance()->GetContainer(kDocumentRenderSettings) : BaseContainer();
}

void SetActiveRenderSettings(BaseDocument* doc, const BaseContainer& settings) {
  if (doc) doc->GetDataInstance()->SetContainer(kDocumentRenderSettings, settings);
}

BaseObject* SearchObjectDeep(const BaseDocument* doc, const String& name) {
  if (!doc) return nullptr;
  return render::WalkDeep(doc->GetFirstObject(), [&name](BaseObject* op) { return op->GetName() == name; });
}

RenderStatistics GetLastRenderStatistics() {
  std::lock_guard lock(State().mutex);
  return State().last;
}

void internal::InjectRenderResult(Int32 result, UInt32 duration_ms) {
  std::lock_guard lock(State().mutex);
  State().injected = std::make_pair(result, duration_ms);
}

Int32 RenderDocument(BaseDocument* doc, const BaseContainer& settings, void* /*progress*/, void* /*private_data*/,
                     BaseBitmap* bmp, Int32 /*flags*/, BaseThread* thread, VolumeData* volume) {
  {
    std::unique_lock lock(State().mutex);
    if (auto injected = State().injected) {
      State().injected.reset();
      lock.unlock();
      if (injected->second) internal::AdvanceFakeClock(injected->second);
      return injected->first;
    }
  }
  if (!doc || !bmp) return kRenderResultOutOfMemory;
  Int32 width = settings.GetInt32(kRenderSettingsXResolution, bmp->GetBw());
  Int32 height = settings.GetInt32(kRenderSettingsYResolution, bmp->GetBh());
  if (width < 1) width = bmp->GetBw();
  if (height < 1) height = bmp->GetBh();
  if (bmp->Init(width, height, 24) != kImageOk) return kRenderResultOutOfMemory;
  // The video posts that read fragments get them also when the caller keeps none.
  const Int32 engine = settings.GetInt32(kRenderSettingsEngine, 0);
  VolumeData own_volume;
  if (!volume && internal::VideoPostsKeepFragments(doc, engine)) volume = &own_volume;
  if (volume && !volume->ResetInternal(width, height)) return kRenderResultOutOfMemory;
  if (thread && thread->TestBreak()) return kRenderResultUserBreak;
  doc->ExecutePasses(true, true, true, kBuildFlagsRender);

  const auto start = std::chrono::steady_clock::now();
  Scene scene;
  if (!render::CollectScene(doc, scene)) return kRenderResultOutOfMemory;
  // A camera whose rays Embree would refuse gives an empty picture.
  if (const std::string why = UntraceableCamera(scene.camera, width, height); !why.empty()) {
    ApplicationOutput("Render: the camera cannot be traced (@); the picture is left empty", why);
    std::lock_guard lock(State().mutex);
    State().last = {0, scene.triangle_count, 1, 0.0, 0.0};
    return kRenderResultOk;
  }
  RayScene rays(scene);
  if (!rays.Build()) return kRenderResultOutOfMemory;

  const auto prepared = std::chrono::steady_clock::now();
  std::atomic<Int32> next_tile{0};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> traced{0};
  // One tracer per thread: each keeps the pixels and shade points of its tile. The calling
  // thread renders too and is the one that asks its thread whether to break; it renders the
  // first tile before the workers start, so a break asked for after one tile is always seen.
  bool broke = false;
  const auto poll = [&] {
    if (thread && thread->TestBreak()) {
      broke = true;
      stop = true;
    }
    return broke;
  };
  Tracer own(scene, rays, width, height, bmp, volume);
  traced += own.Work(next_tile, stop, poll, 1);
  std::vector<std::thread> workers;
  const unsigned cores = broke ? 1 : CoreCount();
  for (unsigned i = 1; i < cores; ++i) {
    try {
      workers.push_back(CreateThread([&] {
        traced += Tracer(scene, rays, width, height, bmp, volume).Work(next_tile, stop);
      }));
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  traced += own.Work(next_tile, stop, poll);
  for (std::thread& w : workers) w.join();
  {
    std::lock_guard lock(State().mutex);
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    State().last = {traced.load(), scene.triangle_count, Int32(workers.size() + 1), ms(prepared - start),
                    ms(end - prepared)};
  }
  if (broke) return kRenderResultUserBreak;
  if (!doc->GetFirstVideoPost()) return kRenderResultOk;
  const Int32 post = internal::RunVideoPosts(doc, engine, bmp, volume, thread);
  if (post != 0) return post;
  return thread && thread->TestBreak() ? kRenderResultUserBreak : kRenderResultOk;
}

}  // namespace cinema
