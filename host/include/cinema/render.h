// Rendering a document: a ray tracer on Embree through the render view's scene camera, with
// diffuse lights (spot cones and their falloff), shadow rays filtered by transparent polygons,
// material colours from colour channels and bitmap shaders, and the per-pixel fragments that
// video posts read. Objects hidden from renders (their render mode) are left out. Runs on all
// cores and stops when its thread asks to break.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cinema/container.h"
#include "cinema/types.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseObject;

// Results of RenderDocument.
enum : Int32 {
  kRenderResultOk = 0,
  kRenderResultOutOfMemory = 1,  // the bitmap, the scene or the workers could not be had
  kRenderResultUserBreak = 6,    // the thread asked to break
};

// Render settings read by RenderDocument: the picture size in pixels (the bitmap's size when
// absent or below 1).
enum : Int32 {
  kRenderSettingsXResolution = 5008,
  kRenderSettingsYResolution = 5009,
  kRenderSettingsEngine = 5300,  // the render engine: 0 this renderer, or a plug-in engine's id
};

// The Redshift render engine's id in 5300. No such engine is installed here: RenderDocument
// always renders with its own renderer, which leaves Redshift lights (1036751) out.
inline constexpr Int32 kRenderEngineRedshift = 1036219;
inline constexpr Int32 kObjectRedshiftLight = 1036751;

// The document's active render settings (engine, picture size...): kept in the document's
// container, so scene files and clones keep them; empty until set.
CINEMA_API BaseContainer GetActiveRenderSettings(const BaseDocument* doc);
CINEMA_API void SetActiveRenderSettings(BaseDocument* doc, const BaseContainer& settings);

// A thread as the renderer sees it: it polls TestBreak and stops when it answers true.
class CINEMA_API BaseThread {
 public:
  virtual ~BaseThread() = default;
  virtual bool TestBreak() { return false; }
};

// A thread object of the application's kind: the renderer polls its TestDBreak. It need not
// be started to serve as the thread of a render.
class CINEMA_API C4DThread : public BaseThread {
 public:
  virtual void Main() {}
  virtual const char* GetThreadName() { return "C4DThread"; }
  virtual bool TestDBreak() { return false; }
  bool TestBreak() final { return TestDBreak(); }
  BaseThread* Get() { return this; }
};

// What one pixel saw: the surface point in world space, its shading normal (facing the
// camera), the object hit (a polygon object or cube of the document or of a generator's
// cache) and its share of the pixel (65535 for all of it). A pixel's fragments form a list.
struct RenderFragment {
  Vector p;
  Vector n;
  const BaseObject* op = nullptr;
  std::uint16_t weight = 0;
  const RenderFragment* next = nullptr;
};

// The fragments of a render, pixel by pixel, over the region x1..x2, y1..y2 (inclusive).
class CINEMA_API VolumeData {
 public:
  Int32 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  // The first fragment of the pixel; null outside the region or where nothing was hit.
  const RenderFragment* GetFragments(Int32 x, Int32 y) const;
  // Host side: a region of width x height pixels without fragments.
  bool ResetInternal(Int32 width, Int32 height);
  RenderFragment* SlotInternal(Int32 x, Int32 y) { return &slots_[std::size_t(y - y1) * Width() + (x - x1)]; }

 private:
  std::size_t Width() const { return std::size_t(x2 - x1 + 1); }
  std::vector<RenderFragment> slots_;  // one per pixel; op == null where nothing was hit
};

// The camera the document renders through (the scene camera of its render view): a camera
// object of the document, also one inside a generator's cache. Null: the first camera of
// the document (caches included), else a default view of the whole scene.
CINEMA_API void SetRenderCamera(BaseDocument* doc, const BaseObject* camera);
CINEMA_API BaseObject* GetRenderCamera(const BaseDocument* doc);

// The first object of the document named name, generator caches included (an object before
// its cache, its cache before its children); null when none.
CINEMA_API BaseObject* SearchObjectDeep(const BaseDocument* doc, const String& name);

// Evaluates the document for rendering (generators see build flags 4) and renders it into the
// bitmap, which is (re)initialised to the size of settings 5008 x 5009 (its own size when
// they are absent) at 24 bits. As the application renders a copy, pass a copy (GetClone) to
// keep the editor's caches of a document; fragments point into the document rendered. flags,
// progress and private data are accepted for the application's signature. With volume,
// every pixel's fragments are kept there. Returns kRenderResultOk, kRenderResultUserBreak
// when thread asked to break (the bitmap then holds what was done), or another result.
CINEMA_API Int32 RenderDocument(BaseDocument* doc, const BaseContainer& settings, void* progress, void* private_data,
                                BaseBitmap* bmp, Int32 flags, BaseThread* thread, VolumeData* volume = nullptr);

// Statistics of the last RenderDocument of the process: rays traced (primary, transparency
// and shadow rays), triangles in the scene, threads that traced, and the milliseconds spent
// preparing the scene (collection and ray-tracing structure) and tracing.
struct RenderStatistics {
  std::uint64_t rays = 0;
  std::uint64_t triangles = 0;
  Int32 threads = 0;
  double prepare_ms = 0;
  double trace_ms = 0;
};
CINEMA_API RenderStatistics GetLastRenderStatistics();

}  // namespace cinema
