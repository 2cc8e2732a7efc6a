// Views of a document (BaseDraw): a camera (the view's free camera or a scene camera), a
// frame in pixels, a projection and the conversions between world and screen; the view
// parameters; and the view's draw interface, whose every call is appended to the view's
// draw list (draw_list.h). view_drawing.h draws a whole view.
#pragma once

#include <memory>

#include "cinema/container.h"
#include "cinema/draw_list.h"
#include "cinema/types.h"
#include "cinema/view_projection.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseObject;

// Draw passes of ObjectData::Draw and their results.
enum : Int32 {
  kDrawPassObject = 0,
  kDrawPassHandles = 2,
  kDrawResultOk = 1,
  kDrawResultSkip = 2,
};

// Draw flags of SceneHookData::Draw.
enum : Int32 { kDrawFlagsDrawPass = 1 };

// View colours.
enum : Int32 {
  kViewColorHandle = 12,       // a handle
  kViewColorHandleHover = 47,  // the handle under the cursor
};

// Handle sizes of DrawHandle.
enum : Int32 { kHandleSmall = 0, kHandleBig = 1 };

// Textured quads: alpha modes (the bitmap's alpha blends the quad; 12 also takes the corner
// colours' tint, as 10 does with white corners) and flags.
enum : Int32 {
  kDrawAlphaBitmap = 10,
  kDrawAlphaBitmapTinted = 12,
  kDrawTextureNoDepthWrite = 0x200000,  // translucent faces sorted by the caller: no depth writes
};

// Height in pixels of the font of DrawText (DejaVu Sans, as a GeClipMap draws it at this
// size).
inline constexpr Float kViewTextSize = 12;

// Half the side, in pixels, of the square PointInRange accepts.
inline constexpr Int32 kPointInRangePixels = 10;

// Camera parameters the view reads from a camera object.
enum : Int32 {
  kCameraFocalLength = 500,
  kCameraAperture = 1006,
  kCameraFilmOffsetX = 1118,
  kCameraFilmOffsetY = 1119,
};

// The standard views of a document, in view order.
enum class StandardView : Int32 { Perspective = 0, Top = 1, Right = 2, Front = 3 };

class CINEMA_API BaseDraw {
 public:
  // A view of the document with a free camera (a camera object the view owns).
  explicit BaseDraw(BaseDocument* doc);
  ~BaseDraw();
  BaseDraw(const BaseDraw&) = delete;
  BaseDraw& operator=(const BaseDraw&) = delete;

  BaseDocument* GetDocument() const { return doc_; }

  // --- camera, frame, projection
  // The scene camera the view looks through, resolved in the document (the view's own one
  // when null), also inside generator caches; null when the view uses its free camera or the
  // camera left the document.
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  // A camera object of the document, or null for the free camera.
  void SetSceneCamera(BaseObject* camera);
  // The view's free camera (not part of the document).
  BaseObject* GetEditorCamera() const { return editor_camera_; }
  // The camera the view looks through: the scene camera, else the free camera.
  BaseObject* GetActiveCamera() const;

  // Frame in pixels, corners included: (0, 0) to (width - 1, height - 1).
  void GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const;
  void SetFrame(Int32 width, Int32 height);
  Int32 GetProjection() const { return projection_; }
  void SetProjection(Int32 projection) { projection_ = projection; }
  // Parallel projections: world units per pixel (above 0).
  Float GetParallelScale() const { return parallel_scale_; }
  void SetParallelScale(Float scale);

  // Points the free camera the standard way (top, right and front are parallel views).
  void SetStandardView(StandardView which);
  // Moves the free camera along its viewing direction (and sets the parallel scale) so that
  // the box fills most of the frame.
  void FrameBox(const Vector& min, const Vector& max);

  // The projection as it is now (while the view draws: as it was when the drawing began).
  ViewProjection GetViewProjection() const;
  Vector WS(const Vector& world) const { return GetViewProjection().WS(world); }
  Vector SW(const Vector& screen) const { return GetViewProjection().SW(screen); }
  Vector WC(const Vector& world) const { return GetViewProjection().WC(world); }
  Vector CW(const Vector& camera) const { return GetViewProjection().CW(camera); }
  Float WorldPixelSize(Float z) const { return GetViewProjection().WorldPixelSize(z); }
  // Whether the screen point p lies within kPointInRangePixels of (x, y) along both axes.
  bool PointInRange(const Vector& p, Int32 x, Int32 y) const;

  // --- view parameters (shadow mode 6221, high quality 1071, shadow map 6222, supersampling
  // 8010, transparency 1070, overlay switch 1072, ...); reads of absent ones fail.
  BaseContainer* GetDataInstance() { return &data_; }
  bool GetParameter(const DescID& id, GeData& value) const;
  bool SetParameter(const DescID& id, const GeData& value);

  Vector GetViewColor(Int32 id) const;
  // Whether the view highlights what is under the cursor (the pointer is over the view).
  bool GetHighlight() const { return highlight_; }
  void SetHighlight(bool on) { highlight_ = on; }

  // --- draw interface (recorded into the draw list)
  void SetPen(const Vector& colour);
  // The drawing matrix of the 3D calls: m (an object's global matrix, or the identity
  // without object), or screen pixels. Positive depth offsets draw nearer the viewer.
  void SetDrawMatrix(const BaseObject* op, const Matrix& m, Int32 depth_offset = 0);
  void SetScreenMatrix(Int32 depth_offset = 0);
  void SetTransparency(Int32 value);
  void SetTextureSetting(Int32 value);
  void SetDepthTest(bool on);
  void SetLineOffset(Int32 value);
  void DrawLine(const Vector& a, const Vector& b);
  void DrawLine2D(const Vector& a, const Vector& b);
  // A filled triangle fan of count (at least 3) points with a colour per point; fewer
  // points draw nothing.
  void DrawPolygon(const Vector* points, const Vector* colours, Int32 count);
  // A textured quad: four points, colours, normals and texture coordinates; nothing
  // without a bitmap.
  void DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colours, const Vector* normals,
                   const Vector* uvs, Int32 alpha_mode, Int32 flags);
  void DrawHandle(const Vector& position, Int32 size);
  // Text with its top left at (x, y), in the pen colour (kViewTextSize).
  void DrawText(const String& text, Int32 x, Int32 y);
  void DrawBitmap(const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h);

  const DrawList& GetDrawList() const { return list_; }

  // Host side of drawing: starts a new list with the projection frozen, marks a pass,
  // records a scene mesh, ends the drawing.
  void BeginDrawingInternal();
  void BeginPassInternal(DrawPassKind kind, UInt64 node, Int32 pass);
  void AddMeshInternal(MeshOp mesh);
  void EndDrawingInternal();
  // Moves the scene meshes out of the last drawing's list (left without them), for the next
  // drawing to keep what did not change.
  std::vector<MeshOp> TakeMeshesInternal();
  // What the host's drawing keeps between the view's drawings (its own type).
  std::shared_ptr<void>& DrawingCacheInternal() { return drawing_cache_; }

 private:
  ViewProjection LiveProjection() const;
  BaseDocument* doc_;
  BaseObject* editor_camera_ = nullptr;
  UInt64 scene_camera_ = 0;
  Int32 width_ = 640, height_ = 480;
  Int32 projection_ = kProjectionPerspective;
  Float parallel_scale_ = 1;
  BaseContainer data_;
  bool highlight_ = false;
  bool drawing_ = false;
  DrawList list_;
  std::shared_ptr<void> drawing_cache_;
};

// What a draw call is told beside its view.
class CINEMA_API BaseDrawHelp {
 public:
  BaseDrawHelp(BaseDocument* doc, BaseDraw* bd) : doc_(doc), bd_(bd) {}
  BaseDocument* GetDocument() const { return doc_; }
  // Whether hover highlighting is on for this drawing (the view's highlight).
  bool IsHighlight() const;

 private:
  BaseDocument* doc_;
  BaseDraw* bd_;
};

}  // namespace cinema
