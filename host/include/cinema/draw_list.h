// The draw list of a view: every call on the view's draw interface, appended as one plain
// record, in call order. Tests read it as data; a backend turns it into pixels.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cinema/types.h"
#include "cinema/vector_list.h"
#include "cinema/view_projection.h"

namespace cinema {

class BaseBitmap;

// Where the points of the 3D drawing calls live.
enum class DrawSpace : Int32 {
  Matrix = 0,  // in the space of the drawing matrix (an object's matrix, or the identity: world)
  Screen = 1,  // screen pixels (x, y); drawn over the scene
};

// Whose draw call starts: an object's draw pass, a scene hook's draw or the active tool's. Every pass starts
// with the default state: identity matrix, white pen, no transparency, depth test on, line
// offset 0, texture setting 0.
enum class DrawPassKind : Int32 { Object = 0, SceneHook = 1, Tool = 2 };
struct PassOp {
  DrawPassKind kind = DrawPassKind::Object;
  UInt64 node = 0;  // identifier of the object or the scene hook's node
  Int32 pass = 0;   // the object's draw pass, or the scene hook's draw flags
  friend bool operator==(const PassOp&, const PassOp&) = default;
};

// What a camera projection lays over a mesh: the pieces of the mesh's triangles that the
// camera sees (three world points each, cut at the edges of its picture and in front of it),
// each corner with its projective picture coordinates (s, t, q): the picture point is
// (s / q, t / q), (0, 0) its top left and (1, 1) its bottom right.
struct MeshProjection {
  std::shared_ptr<const BaseBitmap> image;  // null: the colour alone
  Vector colour{1, 1, 1};                   // multiplies the picture
  bool lit = true;                          // shaded by the viewport's light (not self-lit)
  std::vector<Vector> triangles;
  std::vector<Vector> coords;  // one (s, t, q) per point of triangles
  friend bool operator==(const MeshProjection&, const MeshProjection&) = default;
};

// A scene polygon object, drawn before the passes: triangles in world space (three points
// each) with their colour, shaded by the viewport's light, or with their material's picture
// through their UVW coordinates; the pictures that camera projections lay over them, in tag
// order; and the polygons' edges (two points each) as lines over them.
struct MeshOp {
  UInt64 object = 0;
  std::vector<Vector> triangles;
  std::vector<Vector> edges;
  Vector colour{0.6, 0.6, 0.6};
  std::shared_ptr<const BaseBitmap> image;  // drawn instead of the colour where uvs are given
  std::vector<Vector> uvs;                  // one (u, v) per point of triangles; v = 0 at the top
  bool image_lit = true;                    // the picture is shaded (not self-lit)
  std::vector<MeshProjection> projections;
  // Names the mesh's points (triangles, edges, uvs and the projections' triangles and
  // coords) for the backend, which keeps its vertex buffers between drawings by it: a mesh
  // that carries a revision another one carried has the same points. 0: none (the buffers
  // are made for this drawing alone). Not part of the mesh's value.
  UInt64 revision = 0;
  friend bool operator==(const MeshOp& a, const MeshOp& b) {
    return a.object == b.object && a.triangles == b.triangles && a.edges == b.edges && a.colour == b.colour &&
           a.image == b.image && a.uvs == b.uvs && a.image_lit == b.image_lit && a.projections == b.projections;
  }
};

// A revision no mesh carried before (see MeshOp::revision); safe on any thread.
CINEMA_API UInt64 NewMeshRevision();

struct PenOp {
  Vector colour;
  friend bool operator==(const PenOp&, const PenOp&) = default;
};
struct MatrixOp {
  DrawSpace space = DrawSpace::Matrix;
  Matrix matrix;         // the drawing matrix (identity in screen space)
  UInt64 object = 0;     // the object it belongs to; 0 without one
  Int32 depth_offset = 0;  // positive values draw nearer the viewer
  friend bool operator==(const MatrixOp&, const MatrixOp&) = default;
};
struct TransparencyOp {
  Int32 value = 0;  // -255 (invisible) .. 0 (opaque)
  friend bool operator==(const TransparencyOp&, const TransparencyOp&) = default;
};
struct TextureSettingOp {
  Int32 value = 0;  // -1 while textured quads are drawn, 0 otherwise
  friend bool operator==(const TextureSettingOp&, const TextureSettingOp&) = default;
};
struct DepthTestOp {
  bool on = true;
  friend bool operator==(const DepthTestOp&, const DepthTestOp&) = default;
};
struct LineOffsetOp {
  Int32 value = 0;  // depth offset of lines and handles; positive values draw nearer
  friend bool operator==(const LineOffsetOp&, const LineOffsetOp&) = default;
};
// A line in the current drawing space, with the pen.
struct LineOp {
  Vector a, b;
  friend bool operator==(const LineOp&, const LineOp&) = default;
};
// A line in screen pixels whatever the drawing space, with the pen.
struct Line2DOp {
  Vector a, b;
  friend bool operator==(const Line2DOp&, const Line2DOp&) = default;
};
// A filled triangle fan (three or more points) with a colour per point.
struct PolygonOp {
  VectorList points;
  VectorList colours;
  friend bool operator==(const PolygonOp&, const PolygonOp&) = default;
};
// A textured quad: four points, colours, normals and texture coordinates (on the heap, so that
// the list's records stay small: textured quads are few). The bitmap must live until the list
// is drawn.
struct TextureOp {
  const BaseBitmap* bitmap = nullptr;
  std::vector<Vector> points, colours, normals, uvs;
  Int32 alpha_mode = 0;
  Int32 flags = 0;
  friend bool operator==(const TextureOp&, const TextureOp&) = default;
};
struct HandleOp {
  Vector position;  // in the current drawing space
  Int32 size = 0;   // kHandleSmall, kHandleBig
  friend bool operator==(const HandleOp&, const HandleOp&) = default;
};
// Text in screen pixels; (x, y) is the top left of the text.
struct TextOp {
  std::string text;
  Int32 x = 0, y = 0;
  friend bool operator==(const TextOp&, const TextOp&) = default;
};
// A bitmap over the screen rectangle (x, y, w, h) with its alpha. The bitmap must live
// until the list is drawn.
struct BitmapOp {
  const BaseBitmap* bitmap = nullptr;
  Int32 x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const BitmapOp&, const BitmapOp&) = default;
};

using DrawOp = std::variant<PassOp, MeshOp, PenOp, MatrixOp, TransparencyOp, TextureSettingOp, DepthTestOp,
                            LineOffsetOp, LineOp, Line2DOp, PolygonOp, TextureOp, HandleOp, TextOp, BitmapOp>;

// What a backend keeps of the last picture it drew from a list (of its own type), so that the
// same list drawn again is answered from it. A copy of a list starts without one.
class KeptFrameSlot {
 public:
  KeptFrameSlot() = default;
  KeptFrameSlot(const KeptFrameSlot&) {}
  KeptFrameSlot& operator=(const KeptFrameSlot&) { return *this; }
  KeptFrameSlot(KeptFrameSlot&&) noexcept = default;
  KeptFrameSlot& operator=(KeptFrameSlot&&) noexcept = default;
  std::shared_ptr<void> frame;
};

struct CINEMA_API DrawList {
  ViewProjection view;  // the view's projection when the drawing began
  std::vector<DrawOp> ops;
  // The backend's; not part of the list's value.
  mutable KeptFrameSlot kept_frame{};

  // The records of one kind, in order.
  template <class T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const DrawOp& op : ops)
      if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
    return out;
  }
  // The records between the start of the pass of the node and the next pass.
  std::vector<DrawOp> PassOps(UInt64 node, Int32 pass) const;
};

}  // namespace cinema
