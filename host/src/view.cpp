/*
 * Keeps a viewport's camera, frame and settings, and records drawing calls as a list of ops
 * instead of drawing them at once. BeginDrawingInternal empties the list and freezes the
 * projection in it; the Set and Draw calls then append ops in call order, and EndDrawingInternal
 * makes GetViewProjection follow the live camera again. The ops stay in the list after that, to be
 * read until the next drawing begins. TakeMeshesInternal has to run before that next begin if the
 * meshes are to be reused.
 */
#include "cinema/view.h"

#include <algorithm>
#include <cmath>

#include "cinema/document.h"
#include "cinema/in_exclude.h"
#include "cinema/object.h"
#include "host_state.h"

namespace cinema {

BaseDraw::BaseDraw(BaseDocument* doc) : doc_(doc) {
  {
    internal::HostOwnAllocations own;
    editor_camera_ = BaseObject::Alloc(kObjectCamera);
  }
  // The allocation may give null, which is why the methods that move this camera check it first.
  if (editor_camera_) {
    editor_camera_->SetName("Editor Camera");
    editor_camera_->SetMl(LookAtMatrix({0, 0, -1000}, {0, 0, 0}));
  }
  // The viewport settings the view starts with.
  data_.SetInt32(6221, 0);     // shadow mode
  data_.SetBool(1071, false);  // high-quality shadows
  data_.SetInt32(6222, 1024);  // shadow map size
  data_.SetInt32(8010, 1);     // supersampling
  data_.SetInt32(1070, 0);     // high-quality transparency
  data_.SetBool(1072, false);  // overlay switch
}

// The view owns its editor camera alone; a scene camera is known here by identifier and is not
// freed.
BaseDraw::~BaseDraw() { BaseObject::Free(editor_camera_); }

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const {
  // An identifier of 0 means no scene camera. Looking the object up on each call, instead of
  // keeping a pointer, means a camera that is no longer found gives null, and GetActiveCamera
  // falls back to the editor camera.
  if (!scene_camera_) return nullptr;
  const BaseDocument* in = doc ? doc : doc_;
  if (!in) return nullptr;
  // A camera of a generator's cache (a projector's own camera) is found there too.
  return FindObjectInCaches(in, scene_camera_);
}

void BaseDraw::SetSceneCamera(BaseObject* camera) { scene_camera_ = camera ? camera->GetGUID() : 0; }

BaseObject* BaseDraw::GetActiveCamera() const {
  BaseObject* camera = GetSceneCamera(doc_);
  return camera ? camera : editor_camera_;
}

void BaseDraw::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const {
  if (left) *left = 0;
  if (top) *top = 0;
  // The edges are inclusive: a frame 640 wide has its right edge at 639.
  if (right) *right = width_ - 1;
  if (bottom) *bottom = height_ - 1;
}

void BaseDraw::SetFrame(Int32 width, Int32 height) {
  // At least one pixel each way, since FrameBox divides by the shorter side.
  width_ = std::max<Int32>(1, width);
  height_ = std::max<Int32>(1, height);
}

void BaseDraw::SetParallelScale(Float scale) {
  // Zero, negative, NaN and infinite scales are ignored and the previous one stays.
  if (scale > 0 && std::isfinite(scale)) parallel_scale_ = scale;
}

void BaseDraw::SetStandardView(StandardView which) {
  if (!editor_camera_) return;
  Matrix m;
  switch (which) {
    case StandardView::Perspective: m = LookAtMatrix({-600, 500, -1200}, {0, 0, 0}); break;
    // The parallel views stand 2000 units out on one axis, with the last vector, v3, pointing back
    // at the origin: from y = 2000 it is (0, -1, 0). FrameBox relies on v3 as the viewing
    // direction.
    case StandardView::Top: m = {{0, 2000, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}; break;
    case StandardView::Right: m = {{2000, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}; break;
    case StandardView::Front: m = {{0, 0, -2000}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; break;
  }
  editor_camera_->SetMl(m);
  projection_ = which == StandardView::Perspective ? kProjectionPerspective : kProjectionParallel;
}

void BaseDraw::FrameBox(const Vector& min, const Vector& max) {
  if (!editor_camera_) return;
  const Vector centre = (min + max) * 0.5;
  // Half the box's diagonal, but at least 1, so that a box of a single point still gives a usable
  // distance and scale.
  const Float radius = std::max(Length(max - min) * 0.5, 1.0);
  Matrix m = editor_camera_->GetMl();
  const Vector forward = m.v3 * (1 / Length(m.v3));
  const ViewProjection v = LiveProjection();
  const Int32 side = std::min(width_, height_);
  if (projection_ == kProjectionPerspective) {
    // The sphere around the box within 80 % of the shorter side.
    const Float distance = radius * v.PixelsPerUnit() / (0.4 * side) + radius;
    // The camera moves along its own direction, so its orientation is kept. The radius added to
    // the distance puts it outside the sphere, not merely away from the centre.
    m.off = centre - forward * distance;
  } else {
    m.off = centre - forward * (radius * 4);
    // In a parallel view the scale sets the size on screen, not the distance. With a shorter side
    // of 500 and a radius of 100, the radius covers 0.4 * 500 = 200 pixels, so the scale is 0.5
    // and the sphere spans 400 pixels.
    parallel_scale_ = radius / (0.4 * side);
  }
  editor_camera_->SetMl(m);
}

ViewProjection BaseDraw::LiveProjection() const {
  ViewProjection v;
  v.width = width_;
  v.height = height_;
  v.projection = projection_;
  v.parallel_scale = parallel_scale_;
  if (const BaseObject* camera = GetActiveCamera()) {
    v.camera = camera->GetMg();
    const BaseContainer* bc = camera->GetDataInstance();
    const Float focal = bc->GetFloat(kCameraFocalLength, 36);
    const Float aperture = bc->GetFloat(kCameraAperture, 36);
    // An unusable focal length or aperture is skipped, leaving the value ViewProjection starts
    // with.
    if (focal > 0 && std::isfinite(focal)) v.focal_length = focal;
    if (aperture > 0 && std::isfinite(aperture)) v.aperture = aperture;
    v.film_offset_x = bc->GetFloat(kCameraFilmOffsetX, 0);
    v.film_offset_y = bc->GetFloat(kCameraFilmOffsetY, 0);
  }
  return v;
}

// While a drawing is recorded, callers get the projection it began with, even if a draw call moves
// the camera, so positions they compute agree with the list.
ViewProjection BaseDraw::GetViewProjection() const { return drawing_ ? list_.view : LiveProjection(); }

bool BaseDraw::PointInRange(const Vector& p, Int32 x, Int32 y) const {
  // The range is a square around the point, edges included; depth is ignored.
  return std::abs(p.x - x) <= kPointInRangePixels && std::abs(p.y - y) <= kPointInRangePixels;
}

bool BaseDraw::GetParameter(const DescID& id, GeData& value) const {
  const GeData* d = data_.GetData(id.GetFirstId());
  if (!d) return false;
  value = *d;
  return true;
}

bool BaseDraw::SetParameter(const DescID& id, const GeData& value) {
  // Only the first level of an ID serves as key, so a deeper one is refused instead of overwriting
  // that entry.
  if (id.GetDepth() != 1) return false;
  data_.SetData(id.GetFirstId(), value);
  return true;
}

Vector BaseDraw::GetViewColor(Int32 id) const {
  switch (id) {
    case kViewColorHandle: return {0.9, 0.75, 0.2};
    case kViewColorHandleHover: return {1.0, 1.0, 0.55};
    default: return {0.5, 0.5, 0.5};
  }
}

// State changes share one list with the shapes, which preserves where each change falls between
// them.
void BaseDraw::SetPen(const Vector& colour) { list_.ops.push_back(PenOp{colour}); }

void BaseDraw::SetDrawMatrix(const BaseObject* op, const Matrix& m, Int32 depth_offset) {
  list_.ops.push_back(MatrixOp{DrawSpace::Matrix, m, op ? op->GetGUID() : 0, depth_offset});
}

void BaseDraw::SetScreenMatrix(Int32 depth_offset) {
  list_.ops.push_back(MatrixOp{DrawSpace::Screen, Matrix{}, 0, depth_offset});
}

void BaseDraw::SetTransparency(Int32 value) { list_.ops.push_back(TransparencyOp{value}); }
void BaseDraw::SetTextureSetting(Int32 value) { list_.ops.push_back(TextureSettingOp{value}); }
void BaseDraw::SetDepthTest(bool on) { list_.ops.push_back(DepthTestOp{on}); }
void BaseDraw::SetLineOffset(Int32 value) { list_.ops.push_back(LineOffsetOp{value}); }
void BaseDraw::DrawLine(const Vector& a, const Vector& b) { list_.ops.push_back(LineOp{a, b}); }
void BaseDraw::DrawLine2D(const Vector& a, const Vector& b) { list_.ops.push_back(Line2DOp{a, b}); }

void BaseDraw::DrawPolygon(const Vector* points, const Vector* colours, Int32 count) {
  if (!points || !colours || count < 3) return;
  // The op is built in the list and filled there; the reference holds because nothing else is
  // appended before both arrays are assigned.
  auto& op = std::get<PolygonOp>(list_.ops.emplace_back(std::in_place_type<PolygonOp>));
  op.points.assign(points, points + count);
  op.colours.assign(colours, colours + count);
}

void BaseDraw::DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colours,
                           const Vector* normals, const Vector* uvs, Int32 alpha_mode, Int32 flags) {
  if (!bitmap || !points || !colours || !normals || !uvs) return;
  // There is no count to check: each of the four arrays must hold at least 4 entries.
  list_.ops.push_back(TextureOp{bitmap, {points, points + 4}, {colours, colours + 4}, {normals, normals + 4},
                                {uvs, uvs + 4}, alpha_mode, flags});
}

void BaseDraw::DrawHandle(const Vector& position, Int32 size) { list_.ops.push_back(HandleOp{position, size}); }

void BaseDraw::DrawText(const String& text, Int32 x, Int32 y) { list_.ops.push_back(TextOp{text.GetUtf8(), x, y}); }

void BaseDraw::DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h) {
  if (bitmap) list_.ops.push_back(BitmapOp{bitmap, x, y, w, h});
}

void BaseDraw::BeginDrawingInternal() {
  list_.ops.clear();
  // Taken from LiveProjection directly, as GetViewProjection would return the old stored view if a
  // drawing were still open.
  list_.view = LiveProjection();
  drawing_ = true;
}

void BaseDraw::BeginPassInternal(DrawPassKind kind, UInt64 node, Int32 pass) {
  list_.ops.push_back(PassOp{kind, node, pass});
}

void BaseDraw::AddMeshInternal(MeshOp mesh) { list_.ops.push_back(std::move(mesh)); }

void BaseDraw::EndDrawingInternal() { drawing_ = false; }

std::vector<MeshOp> BaseDraw::TakeMeshesInternal() {
  std::vector<MeshOp> out;
  for (DrawOp& op : list_.ops)
    if (MeshOp* m = std::get_if<MeshOp>(&op)) out.push_back(std::move(*m));
  // The meshes were moved out above in list order; their emptied ops are dropped here, and the
  // other ops keep their order.
  std::erase_if(list_.ops, [](const DrawOp& op) { return std::holds_alternative<MeshOp>(op); });
  return out;
}

bool BaseDrawHelp::IsHighlight() const { return bd_ && bd_->GetHighlight(); }

}  // namespace cinema
