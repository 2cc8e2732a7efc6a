#include "cinema/render.h"

#include <embree3/rtcore.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/threads.h"
#include "cinema_testing.h"
#include "render_scene.h"

namespace cinema {
namespace {

using render::Light;
using render::Mesh;
using render::Scene;
using render::SurfaceMaterial;

// Document parameter holding the link to the render view's scene camera.
constexpr Int32 kDocumentRenderCamera = 1000980;

// Build flags of the evaluation before a render: the document is being rendered.
constexpr Int32 kBuildFlagsRender = 4;

constexpr Int32 kTile = 16;
constexpr int kMaxLayers = 8;  // transparent surfaces a primary ray passes
constexpr float kEpsilon = 1e-3f;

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
    device_ = rtcNewDevice(nullptr);
    if (!device_) return false;
    rtc_scene_ = rtcNewScene(device_);
    if (!rtc_scene_) return false;
    for (std::size_t i = 0; i < scene_.meshes.size(); ++i) {
      const Mesh& mesh = scene_.meshes[i];
      RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
      if (!g) return false;
      const std::size_t nv = mesh.vertices.size() / 3, nt = mesh.indices.size() / 3;
      auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            3 * sizeof(float), nv));
      auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), nt));
      if (!v || !t) {
        rtcReleaseGeometry(g);
        return false;
      }
      std::copy(mesh.vertices.begin(), mesh.vertices.end(), v);
      std::copy(mesh.indices.begin(), mesh.indices.end(), t);
      if (mesh.has_transparency) {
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

  // The light a shadow ray lets through: its context carries the colour filtered so far.
  struct ShadowContext {
    RTCIntersectContext base;
    Vector transmitted{1, 1, 1};
  };

  static Vector TextureCoordinates(const Mesh& mesh, unsigned prim, float u, float v) {
    const Vector* c = &mesh.uvw[std::size_t(prim) * 3];
    return c[0] * (1.0 - u - v) + c[1] * u + c[2] * v;
  }

  static Vector Transparency(const Mesh& mesh, unsigned prim, float u, float v) {
    const SurfaceMaterial* m = mesh.materials[prim];
    if (!m->transparency.on) return {};
    const Vector uv = TextureCoordinates(mesh, prim, u, v);
    const Vector t = m->transparency.Sample(uv.x, uv.y);
    return {std::clamp(t.x, 0.0, 1.0), std::clamp(t.y, 0.0, 1.0), std::clamp(t.z, 0.0, 1.0)};
  }

 private:
  // A transparent polygon filters the shadow ray instead of stopping it.
  static void ShadowFilter(const RTCFilterFunctionNArguments* args) {
    if (args->N != 1 || args->valid[0] == 0) return;
    const Mesh& mesh = *static_cast<const Mesh*>(args->geometryUserPtr);
    auto* ctx = reinterpret_cast<ShadowContext*>(args->context);
    const unsigned prim = RTCHitN_primID(args->hit, 1, 0);
    const Vector t = Transparency(mesh, prim, RTCHitN_u(args->hit, 1, 0), RTCHitN_v(args->hit, 1, 0));
    ctx->transmitted = Mul(ctx->transmitted, t);
    if (std::max({ctx->transmitted.x, ctx->transmitted.y, ctx->transmitted.z}) > 1e-4) args->valid[0] = 0;
  }

  const Scene& scene_;
  RTCDevice device_ = nullptr;
  RTCScene rtc_scene_ = nullptr;
};

class Tracer {
 public:
  Tracer(const Scene& scene, const RayScene& rays, Int32 width, Int32 height, BaseBitmap* bmp, VolumeData* volume)
      : scene_(scene), rays_(rays), width_(width), height_(height), bmp_(bmp), volume_(volume) {}

  // Renders tiles until none is left or stop is set; returns the rays it traced.
  std::uint64_t Work(std::atomic<Int32>& next_tile, const std::atomic<bool>& stop,
                     const std::function<bool()>& poll = {}) {
    std::uint64_t rays = 0;
    const Int32 tiles_x = (width_ + kTile - 1) / kTile, tiles_y = (height_ + kTile - 1) / kTile;
    while (!stop.load(std::memory_order_relaxed)) {
      const Int32 tile = next_tile.fetch_add(1);
      if (tile >= tiles_x * tiles_y) break;
      const Int32 x0 = (tile % tiles_x) * kTile, y0 = (tile / tiles_x) * kTile;
      for (Int32 y = y0; y < std::min(y0 + kTile, height_); ++y)
        for (Int32 x = x0; x < std::min(x0 + kTile, width_); ++x) rays += Pixel(x, y);
      if (poll && poll()) break;
    }
    return rays;
  }

 private:
  std::uint64_t Pixel(Int32 x, Int32 y) {
    const Vector dir = scene_.camera.Direction((x + 0.5) / width_, (y + 0.5) / height_, Float(height_) / width_);
    Vector origin = scene_.camera.position;
    Vector colour{}, through{1, 1, 1};
    std::uint64_t rays = 0;
    float tnear = 0.0f;
    bool first = true;
    for (int layer = 0; layer < kMaxLayers; ++layer) {
      RTCIntersectContext ctx;
      rtcInitIntersectContext(&ctx);
      RTCRayHit rh{};
      rh.ray.org_x = float(origin.x), rh.ray.org_y = float(origin.y), rh.ray.org_z = float(origin.z);
      rh.ray.dir_x = float(dir.x), rh.ray.dir_y = float(dir.y), rh.ray.dir_z = float(dir.z);
      rh.ray.tnear = tnear;
      rh.ray.tfar = std::numeric_limits<float>::infinity();
      rh.ray.mask = ~0u;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(rays_.Handle(), &ctx, &rh);
      ++rays;
      if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) break;
      const Mesh& mesh = scene_.meshes[rh.hit.geomID];
      const Vector p = origin + dir * Float(rh.ray.tfar);
      Vector n{rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z};
      const Float ln = Length(n);
      n = ln > 0 ? n * (1.0 / ln) : Vector{0, 0, 1};
      if (Dot(n, dir) > 0) n = -n;
      if (first && volume_) {
        RenderFragment* f = volume_->SlotInternal(x, y);
        f->p = p;
        f->n = n;
        f->op = mesh.op;
        f->weight = 65535;
        first = false;
      }
      const SurfaceMaterial& m = *mesh.materials[rh.hit.primID];
      const Vector uv = RayScene::TextureCoordinates(mesh, rh.hit.primID, rh.hit.u, rh.hit.v);
      const Vector t = RayScene::Transparency(mesh, rh.hit.primID, rh.hit.u, rh.hit.v);
      const Vector opaque = Vector{1, 1, 1} - t;
      Vector c{};
      if (m.colour.on) c = Mul(m.colour.Sample(uv.x, uv.y), Lighting(p, n, rays));
      if (m.luminance.on) c = c + m.luminance.Sample(uv.x, uv.y);
      colour = colour + Mul(through, Mul(opaque, c));
      through = Mul(through, t);
      if (std::max({through.x, through.y, through.z}) < 1e-3) break;
      origin = p;
      tnear = kEpsilon * float(std::max(1.0, Length(p)) * 1e-3 + 1.0);
    }
    auto byte = [](Float v) { return Int32(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    bmp_->SetPixel(x, y, byte(colour.x), byte(colour.y), byte(colour.z));
    return rays;
  }

  // Diffuse light arriving at p with normal n, shadows filtered by transparent polygons.
  Vector Lighting(const Vector& p, const Vector& n, std::uint64_t& rays) const {
    if (scene_.lights.empty()) {  // the default light: from the camera
      const Float d = Dot(n, scene_.camera.position - p);
      const Float l = Length(scene_.camera.position - p);
      const Float k = l > 0 ? std::abs(d) / l : 1.0;
      return {k, k, k};
    }
    Vector sum{};
    const Vector offset_origin = p + n * (1e-4 * std::max(1.0, Length(p)));
    for (const Light& light : scene_.lights) {
      Vector to_light;
      float tfar;
      if (light.type == render::kLightTypeDistant) {
        to_light = -light.axis;
        tfar = std::numeric_limits<float>::infinity();
      } else {
        to_light = light.position - p;
        const Float dist = Length(to_light);
        if (!(dist > 0)) continue;
        to_light = to_light * (1.0 / dist);
        tfar = float(dist) * (1.0f - 1e-4f);
      }
      const Float cos_theta = Dot(n, to_light);
      if (cos_theta <= 0) continue;
      const Float cone = light.Cone(-to_light);
      if (cone <= 0) continue;
      Vector arriving = light.colour * (cos_theta * cone);
      if (light.shadows) {
        RayScene::ShadowContext ctx;
        rtcInitIntersectContext(&ctx.base);
        RTCRay ray{};
        ray.org_x = float(offset_origin.x), ray.org_y = float(offset_origin.y), ray.org_z = float(offset_origin.z);
        ray.dir_x = float(to_light.x), ray.dir_y = float(to_light.y), ray.dir_z = float(to_light.z);
        ray.tnear = 0.0f;
        ray.tfar = tfar;
        ray.mask = ~0u;
        rtcOccluded1(rays_.Handle(), &ctx.base, &ray);
        ++rays;
        if (ray.tfar < 0) continue;  // blocked
        arriving = Mul(arriving, ctx.transmitted);
      }
      sum = sum + arriving;
    }
    return sum;
  }

  const Scene& scene_;
  const RayScene& rays_;
  Int32 width_, height_;
  BaseBitmap* bmp_;
  VolumeData* volume_;
};

// The cores the process may run on.
unsigned CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

BaseObject* FindByGuid(const BaseDocument* doc, UInt64 guid) {
  return render::WalkDeep(doc->GetFirstObject(), [guid](BaseObject* op) { return op->GetGUID() == guid; });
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
  BaseObject* op = FindByGuid(doc, link->GetBaseLink().GetGuid());
  return op && op->GetType() == kObjectCamera ? op : nullptr;
}

BaseObject* SearchObjectDeep(const BaseDocument* doc, const String& name) {
  if (!doc) return nullptr;
  return render::WalkDeep(doc->GetFirstObject(), [&name](BaseObject* op) { return op->GetName() == name; });
}

RenderStatistics GetLastRenderStatistics() {
  std::lock_guard lock(State().mutex);
  return State().last;
}

void testing::InjectRenderResult(Int32 result, UInt32 duration_ms) {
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
      if (injected->second) testing::AdvanceClock(injected->second);
      return injected->first;
    }
  }
  if (!doc || !bmp) return kRenderResultOutOfMemory;
  Int32 width = settings.GetInt32(kRenderSettingsXResolution, bmp->GetBw());
  Int32 height = settings.GetInt32(kRenderSettingsYResolution, bmp->GetBh());
  if (width < 1) width = bmp->GetBw();
  if (height < 1) height = bmp->GetBh();
  if (bmp->Init(width, height, 24) != kImageOk) return kRenderResultOutOfMemory;
  if (volume && !volume->ResetInternal(width, height)) return kRenderResultOutOfMemory;
  if (thread && thread->TestBreak()) return kRenderResultUserBreak;
  doc->ExecutePasses(true, true, true, kBuildFlagsRender);

  const auto start = std::chrono::steady_clock::now();
  Scene scene;
  if (!render::CollectScene(doc, scene)) return kRenderResultOutOfMemory;
  RayScene rays(scene);
  if (!rays.Build()) return kRenderResultOutOfMemory;

  const auto prepared = std::chrono::steady_clock::now();
  Tracer tracer(scene, rays, width, height, bmp, volume);
  std::atomic<Int32> next_tile{0};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> traced{0};
  std::vector<std::thread> workers;
  const unsigned cores = CoreCount();
  for (unsigned i = 1; i < cores; ++i) {
    try {
      workers.push_back(CreateThread([&] { traced += tracer.Work(next_tile, stop); }));
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  // The calling thread renders too and is the one that asks its thread whether to break.
  bool broke = false;
  traced += tracer.Work(next_tile, stop, [&] {
    if (thread && thread->TestBreak()) {
      broke = true;
      stop = true;
    }
    return broke;
  });
  for (std::thread& w : workers) w.join();
  {
    std::lock_guard lock(State().mutex);
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    State().last = {traced.load(), scene.triangle_count, Int32(workers.size() + 1), ms(prepared - start),
                    ms(end - prepared)};
  }
  return broke ? kRenderResultUserBreak : kRenderResultOk;
}

}  // namespace cinema
