/*
 * Renders one report frame from a copy of the scene, so projector switches, the added camera and
 * the top light go into the copy. A key picks the camera: top, view, cam: with an object id, or
 * proj: with a projector hash. RenderReportFrame finds or builds that camera, clones the document,
 * applies the switches, inserts the camera, renders under a time limit and frees the clone. The
 * top view is framed from the projectors' positions, and its latest framing is kept as a line of
 * text behind a mutex.
 */
#include "report/scene/report_frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "cinema/container.h"
#include "cinema/render.h"
#include "cinema/threads.h"
#include "cinema/view.h"
#include "manager/projector_manager_rows.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_switches.h"
#include "report/scene/report_scene_data.h"
#include "report/pages/report_text.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {
namespace {

using cinema::BaseContainer;
using cinema::BaseObject;
using cinema::Int32;
using cinema::Matrix;
using cinema::Vector;

// Host identifiers of the light, the render settings and the object types the top view skips.
enum : Int32 {
  kLightColour = 90000,
  kLightBrightness = 90001,
  kLightKind = 90002,
  kLightShadow = 90003,
  kLightKindDistant = 3,
  kRenderViewportMode = 5002,
  kRenderSettingsMode = 6002,
  kRenderFilmAspect = 6006,
  kRenderPixelAspect = 6008,
  kRenderSwitch5016 = 5016,
  kRenderFlags = 3,
};
constexpr Int32 kRenderSwitchesOff[] = {6014, 5076, 5036, 5202};
constexpr Int32 kBoundsSkippedTypes[] = {5102, 5103, 5104, 5105, 5106, 5121, 5122, 5136, 5140};
constexpr double kPitchDown = -1.5707963267948966;
// Half the aperture over the focal length, 18 / 100. BuildTopViewCamera sets the same 100 and 36
// on the camera, so these values have to change together.
constexpr double kTopHalfAngleTangent = 0.18;  // aperture 36 mm over focal length 100 mm

// Guards g_framing_line, which BuildTopViewCamera replaces and TopViewFramingLine copies out.
std::mutex g_framing_mutex;
std::string g_framing_line;

// The renderer's break test: the render stops once the limit has passed. Never started.
class RenderBreak final : public cinema::C4DThread {
 public:
  RenderBreak(double limit_ms, double start_ms) : limit_(limit_ms), start_(start_ms) {}
  // A limit of zero or less turns the time check off.
  bool TestDBreak() override { return limit_ > 0 && ElapsedSince(start_) > limit_; }
  void Main() override {}
  const char* GetThreadName() override { return "Installation report render"; }
  // Milliseconds on the host's 32-bit timer since start, across its wrap-around.
  static double ElapsedSince(double start) {
    // Unsigned subtraction carries across the wrap: a start of 4294967290 and a timer now at 4
    // give 10 ms.
    return double(cinema::UInt32(cinema::GeGetTimer() - cinema::UInt32(start)));
  }

 private:
  double limit_;
  double start_;
};

struct Bounds {
  // While this is false, min and max hold no usable values; the first point sets both.
  bool seeded = false;
  Vector min, max;
};

void ExtendBounds(Bounds& box, const Vector& p) {
  if (!box.seeded) {
    box = {true, p, p};
    return;
  }
  box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
  box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

// Walks the siblings and recurses into children, also below an object whose own type is skipped or
// whose radius is zero.
void AccumulateGeometryBounds(const BaseObject* op, Bounds& box) {
  for (; op != nullptr; op = op->GetNext()) {
    const Int32 type = op->GetType();
    const bool skipped = std::find(std::begin(kBoundsSkippedTypes), std::end(kBoundsSkippedTypes), type) !=
                         std::end(kBoundsSkippedTypes);
    const Vector rad = op->GetRad();
    if (!skipped && (rad.x > 0 || rad.y > 0 || rad.z > 0)) {
      const Vector mp = op->GetMp();
      const Matrix mg = op->GetMg();
      // The bits of corner choose the sign per axis: 5 is binary 101, so +x, -y, +z. All eight
      // corners are transformed because a rotated box can reach its extremes at any of them.
      for (int corner = 0; corner < 8; ++corner) {
        const Vector local{mp.x + ((corner & 1) ? rad.x : -rad.x), mp.y + ((corner & 2) ? rad.y : -rad.y),
                           mp.z + ((corner & 4) ? rad.z : -rad.z)};
        ExtendBounds(box, mg * local);
      }
    }
    AccumulateGeometryBounds(op->GetDown(), box);
  }
}

std::string FormatVectorText(const Vector& v) {
  return "(" + RbFixed(v.x, 0) + ", " + RbFixed(v.y, 0) + ", " + RbFixed(v.z, 0) + ")";
}

// SwitchProjectors compares these keys on the cloned document, so the hash has to be the same for
// a projector and its clone.
std::string ProjectorKey(const BaseObject* op) { return "proj:" + Hex16(HashObjectGuid(op)); }

bool Contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// The camera of the key, a copy owned by the caller, with its source's global matrix in
// matrix; null with the failure text set when the key names a projector without a camera.
BaseObject* FindFrameCamera(const cinema::BaseDocument* doc, const std::string& key, Int32 width, Int32 height,
                            Matrix& matrix, std::string& failure) {
  if (key == "top") {
    BaseObject* camera = BuildTopViewCamera(doc, double(width) / double(height), matrix);
    if (camera == nullptr) failure = "Out of memory.";
    return camera;
  }
  const BaseObject* source = nullptr;
  if (key == "view") {
    if (const cinema::BaseDraw* bd = doc->GetActiveBaseDraw()) {
      // The scene's own camera comes first; the editor camera stands in when the view has none.
      source = bd->GetSceneCamera(doc);
      if (source == nullptr) source = bd->GetEditorCamera();
    }
  } else if (key.rfind("cam:", 0) == 0) {
    source = FindObjectByGuidText(doc->GetFirstObject(), key.substr(4));
  } else if (key.rfind("proj:", 0) == 0) {
    for (BaseObject* projector : ListProjectorsInDocument(doc)) {
      if (ProjectorKey(projector) != key) continue;
      source = FindProjectorCamera(projector->GetCache());
      if (source == nullptr) failure = "This projector has no camera yet: select it once so it is built.";
      break;
    }
  }
  // Failure may still be empty here, for an unknown key or a deleted object; RenderReportFrame
  // then supplies the general message.
  if (source == nullptr) return nullptr;
  // Taken from the source, which still sits in its hierarchy; the clone has no parent, so its
  // global position must be set again after insertion.
  matrix = source->GetMg();
  BaseObject* camera = source->GetClone();
  if (camera == nullptr) {
    failure = "Out of memory.";
    return nullptr;
  }
  // The clone brings the camera's children along; they are dropped so that they do not appear a
  // second time in the rendered scene.
  while (BaseObject* child = camera->GetDown()) {
    child->Remove();
    BaseObject::Free(child);
  }
  return camera;
}

void SwitchProjectors(cinema::BaseDocument* clone, const std::vector<std::string>& pattern_on,
                      const std::vector<std::string>& pattern_off, const std::string& solo_key) {
  for (BaseObject* op : ListProjectorsInDocument(clone)) {
    const std::string key = ProjectorKey(op);
    // With a solo key, the other projectors are switched off and their patterns ignored. The solo
    // projector is not switched on here; it keeps its active state.
    if (!solo_key.empty() && solo_key != key) {
      SetProjectorFlag(op, kManagerActive, false);
      continue;
    }
    BaseContainer* bc = op->GetDataInstance();
    if (Contains(pattern_on, key)) {
      SetProjectorFlag(op, kManagerSlide, true);
      // Emptying the file parameter leaves the slide on without an image; the linked material is
      // refreshed afterwards so that it picks up the change.
      if (bc != nullptr) bc->SetData(kProjSlideFile, cinema::GeData());
      RefreshProjectorLinkedMaterial(op);
    } else if (Contains(pattern_off, key) && bc != nullptr) {
      // Touches just a slide that is on without an image file, replacing it with plain white
      // light; a projector showing its own image keeps it. A key in both lists is handled as
      // pattern on.
      if (ReadManagerRow(op).slide && !GetSlideImageFile(op).IsPopulated()) {
        SetProjectorColour(op, Vector{1, 1, 1});
        SetProjectorFlag(op, kManagerSlide, false);
        RefreshProjectorLinkedMaterial(op);
      }
    }
  }
}

void InsertTopLight(cinema::BaseDocument* clone) {
  BaseObject* light = BaseObject::Alloc(cinema::kObjectLight);
  // Without memory for the light the render still goes ahead, lit by the scene alone.
  if (light == nullptr) return;
  BaseContainer* bc = light->GetDataInstance();
  bc->SetInt32(kLightKind, kLightKindDistant);
  bc->SetFloat(kLightBrightness, 1.0);
  bc->SetVector(kLightColour, Vector{1, 1, 1});
  bc->SetInt32(kLightShadow, 0);
  clone->InsertObject(light, nullptr, nullptr);
  // Uses the same pitch as the top camera, so the light shines along the viewing direction.
  light->SetMg(cinema::HPBToMatrix(Vector{0, kPitchDown, 0}));
}

BaseContainer FrameRenderSettings(const cinema::BaseDocument* clone, Int32 width, Int32 height, Int32 quality,
                                  Int32 engine_override) {
  BaseContainer settings = cinema::GetActiveRenderSettings(clone);
  // An engine override of 0 or more wins over quality. Without one, quality 0 selects engine 0
  // with its viewport mode, and other qualities keep the scene's engine.
  if (engine_override >= 0) {
    settings.SetInt32(cinema::kRenderSettingsEngine, engine_override);
  } else if (quality == 0) {
    settings.SetInt32(cinema::kRenderSettingsEngine, 0);
    settings.SetInt32(kRenderViewportMode, 1);
  }
  settings.SetInt32(cinema::kRenderSettingsXResolution, width);
  settings.SetInt32(cinema::kRenderSettingsYResolution, height);
  // Follows the requested size so that the picture is not stretched: 1600 by 800 gives 2.0, with
  // square pixels set below.
  settings.SetFloat(kRenderFilmAspect, double(width) / double(height));
  settings.SetFloat(kRenderPixelAspect, 1.0);
  settings.SetInt32(kRenderSettingsMode, 0);
  settings.SetInt32(kRenderSwitch5016, 1);
  for (Int32 id : kRenderSwitchesOff) settings.SetBool(id, false);
  return settings;
}

std::string RenderFailureText(Int32 result, double limit_ms, double start_ms, double time_limit) {
  // Tested before the result code, because a render stopped by RenderBreak could otherwise be
  // reported as cancelled by the user.
  if (limit_ms > 0 && RenderBreak::ElapsedSince(start_ms) > limit_ms)
    return "The render took longer than " + RbFixed(time_limit, 0) + " s and was stopped.";
  if (result == cinema::kRenderResultUserBreak) return "Render cancelled.";
  return "The render failed (code " + std::to_string(result) + ").";
}

}  // namespace

// Searches depth first, each object before its children and those before its next sibling, and
// returns the first match. The text must equal the Hex16 form exactly.
BaseObject* FindObjectByGuidText(BaseObject* first, const std::string& text) {
  for (BaseObject* op = first; op != nullptr; op = op->GetNext()) {
    if (Hex16(op->GetGUID()) == text) return op;
    if (BaseObject* found = FindObjectByGuidText(op->GetDown(), text)) return found;
  }
  return nullptr;
}

// Returns a camera that is not in any document and belongs to the caller; the position is handed
// back in matrix and not set on the camera.
BaseObject* BuildTopViewCamera(const cinema::BaseDocument* doc, double aspect, Matrix& matrix) {
  BaseObject* camera = BaseObject::Alloc(cinema::kObjectCamera);
  if (camera == nullptr) return nullptr;
  camera->GetDataInstance()->SetFloat(cinema::kCameraFocalLength, 100.0);
  camera->GetDataInstance()->SetFloat(cinema::kCameraAperture, 36.0);

  Bounds box;
  for (BaseObject* op : ListProjectorsInDocument(doc)) {
    const BaseContainer* bc = op->GetDataInstance();
    Vector position = bc ? bc->GetVector(kProjLensPoint) : Vector{};
    // A lens point of exactly zero counts as not set, and the object's own position is used
    // instead.
    if (std::sqrt(position.x * position.x + position.y * position.y + position.z * position.z) == 0)
      position = op->GetMg().off;
    ExtendBounds(box, position);
    if (bc && bc->GetBool(kProjTargetInForce)) ExtendBounds(box, bc->GetVector(kProjLastTarget));
  }
  if (box.seeded) {
    // Adds 15 percent on each side, at least 200, in x and z. A single projector without a target
    // has no extent, so it gets a box 400 wide and 400 deep.
    const double dx = std::max(0.15 * (box.max.x - box.min.x), 200.0);
    const double dz = std::max(0.15 * (box.max.z - box.min.z), 200.0);
    box.min.x -= dx;
    box.max.x += dx;
    box.min.z -= dz;
    box.max.z += dz;
  } else if (doc != nullptr) {
    // Scene geometry sets the frame only when no projector has given a point; if that yields
    // nothing either, a cube of 1000 around the origin is used.
    AccumulateGeometryBounds(doc->GetFirstObject(), box);
  }
  if (!box.seeded) box = {true, Vector{-500, -500, -500}, Vector{500, 500, 500}};

  const Vector centre = (box.min + box.max) * 0.5;
  // Distance at which the depth fits the picture height, with 8 percent to spare. For a depth of
  // 400 and aspect 2: 216 / (0.18 / 2) = 2400. A width of 400 needs 216 / 0.18 = 1200, so d
  // becomes 2400 and both fit.
  const double hz =
      std::max(1.08 * (box.max.z - box.min.z) / 2, 50.0) / (kTopHalfAngleTangent / std::max(aspect, 0.1));
  const double hx = std::max(1.08 * (box.max.x - box.min.x) / 2, 50.0) / kTopHalfAngleTangent;
  const double d = std::max(hz, hx);
  matrix = cinema::HPBToMatrix(Vector{0, kPitchDown, 0});
  // The distance is measured from the top of the box, its nearest face to the camera; lower points
  // look smaller and so stay inside the picture.
  matrix.off = Vector{centre.x, box.max.y + d, centre.z};

  const BaseContainer* read = camera->GetDataInstance();
  const std::string focal = read ? RbFixed(read->GetFloat(cinema::kCameraFocalLength), 1) : "?";
  const std::string aperture = read ? RbFixed(read->GetFloat(cinema::kCameraAperture), 1) : "?";
  std::string line = "bounds " + FormatVectorText(box.min) + " to " + FormatVectorText(box.max) + ", centre " +
                     FormatVectorText(centre) + ", camera at " + FormatVectorText(matrix.off) + " (" +
                     RbFixed(d, 0) + " cm back), focal read back " + focal + " mm, aperture " + aperture +
                     " mm, looking along " + FormatVectorText(matrix.v3 * 100.0);
  // The line is built before locking, so the mutex is held just for the move.
  std::lock_guard lock(g_framing_mutex);
  g_framing_line = std::move(line);
  return camera;
}

std::string TopViewFramingLine() {
  std::lock_guard lock(g_framing_mutex);
  return g_framing_line;
}

// On success the caller owns the returned bitmap; on null, failure holds the reason. Pass failure
// in empty, since text already in it would replace the missing camera message.
cinema::BaseBitmap* RenderReportFrame(const cinema::BaseDocument* doc, const std::string& key, Int32 width,
                                      Int32 height, Int32 quality, const std::vector<std::string>& pattern_on,
                                      std::string& failure, double time_limit, Int32 engine_override,
                                      const std::string& solo_key, const std::vector<std::string>& pattern_off) {
  if (doc == nullptr || width < 1 || height < 1 || !cinema::GeIsMainThread()) {
    failure = "Nothing to render.";
    return nullptr;
  }
  Matrix matrix;
  BaseObject* camera = FindFrameCamera(doc, key, width, height, matrix, failure);
  if (camera == nullptr) {
    if (failure.empty()) failure = "The camera of this frame is no longer in the scene.";
    return nullptr;
  }
  cinema::BaseDocument* clone = doc->GetClone();
  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  if (clone == nullptr || bitmap == nullptr || bitmap->Init(width, height, 24) != cinema::kImageOk) {
    // The camera is not yet part of the clone at this point, so it has to be freed separately.
    BaseObject::Free(camera);
    cinema::BaseBitmap::Free(bitmap);
    cinema::BaseDocument::Free(clone);
    failure = "Out of memory.";
    return nullptr;
  }
  if (!pattern_on.empty() || !pattern_off.empty() || !solo_key.empty())
    SwitchProjectors(clone, pattern_on, pattern_off, solo_key);
  // From here the clone owns the camera, and freeing the clone after the render frees it too. The
  // matrix is set after insertion, when the camera has its final place in the hierarchy.
  clone->InsertObject(camera, nullptr, nullptr);
  camera->SetMg(matrix);
  cinema::SetRenderCamera(clone, camera);
  if (key == "top") InsertTopLight(clone);

  const BaseContainer settings = FrameRenderSettings(clone, width, height, quality, engine_override);
  // The limit comes in seconds and the timer counts milliseconds: 30 becomes 30000, and 0 means no
  // limit.
  const double limit_ms = time_limit * 1000;
  const double start_ms = double(cinema::GeGetTimer());
  RenderBreak render_break(limit_ms, start_ms);
  const Int32 result =
      cinema::RenderDocument(clone, settings, nullptr, nullptr, bitmap, kRenderFlags, render_break.Get());
  cinema::BaseDocument::Free(clone);
  if (result == cinema::kRenderResultOk) return bitmap;
  cinema::BaseBitmap::Free(bitmap);
  failure = RenderFailureText(result, limit_ms, start_ms, time_limit);
  return nullptr;
}

}  // namespace talvo
