#include "cinema/gl_backend.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/view.h"
#include "first_come_numbering.h"
#include "gl_picture_textures.h"
#include "host_state.h"
#include "worker_pool.h"

namespace cinema {

namespace {

// The software rasteriser runs two threads unless LP_NUM_THREADS says otherwise: each
// mipmapped texture made (a view makes one per picture it lays over the scene, up to
// thousands) waits for the rasteriser's threads several times, which with a thread per core
// costs more than the threads gain on a view's frame; two still share the filling of frames
// with many large blended pictures. Set while the library loads, before any thread runs and
// before the first context reads it.
[[maybe_unused]] const bool kRasteriserThreads = setenv("LP_NUM_THREADS", "2", 0) == 0;

// Mesa keeps the shaders it compiled in a cache under the home folder (~/.cache); the host
// writes nothing outside the folders it is told, so the cache is off unless the user chose a
// folder for it or switched it on or off (also by the older variables' names).
[[maybe_unused]] const bool kNoShaderCacheAtHome = [] {
  for (const char* chosen :
       {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE"})
    if (std::getenv(chosen)) return false;
  return setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;
}();

// One OpenGL context at a time: the views of several threads render in turn.
std::mutex& GlMutex() {
  static std::mutex m;
  return m;
}

// How many drawings a mesh's vertex buffer outlives the last one that used it: the views of a
// document drawn in turn keep theirs.
constexpr UInt64 kMeshBufferDrawings = 4;

// The OpenGL context, made by the first drawing and kept for the next ones (with the shaders
// it has compiled), and the mipmapped textures of the shared pictures laid over the scene,
// kept while a drawing or the one before uses them (such a picture does not change once
// made: a new look is a new picture); and the vertex buffers of the meshes with a revision,
// kept while one of the last kMeshBufferDrawings drawings uses them. Guarded by GlMutex.
struct GlContext {
  struct Picture {
    std::weak_ptr<const BaseBitmap> bitmap;
    GLuint name = 0;
    UInt64 drawing = 0;  // the last drawing that used it
  };
  // A mesh's vertices in one buffer: the points of its faces, its projections and its edges,
  // then a colour and a texture coordinate for each point of the faces and projections.
  struct MeshBuffer {
    GLuint name = 0;      // 0: not made yet
    GLuint elements = 0;  // the indices of the points drawn
    // What the points were made from (the revision names them; the sizes guard it).
    std::size_t triangles = 0, edges = 0, uvs = 0;
    std::vector<std::pair<std::size_t, std::size_t>> projection_points;  // triangles, coords
    // What the colours and texture coordinates were made for: the shading camera's axes and
    // the look of the mesh and of each projection.
    Matrix axes;
    Vector colour;
    bool uv_image = false, image_lit = false;
    std::vector<std::pair<Vector, bool>> projection_looks;
    std::size_t face_points = 0, edge_offset = 0, edge_points = 0, colour_offset = 0, texture_offset = 0;
    std::vector<std::pair<std::size_t, std::size_t>> projection_ranges;  // first point, count
    // The depth range of the points in the space of the camera (full matrix) it was taken for.
    bool has_depth = false;
    Matrix depth_camera;
    Float zmin = 0, zmax = 0;
    UInt64 drawing = 0;  // the last drawing that used it
  };
  OSMesaContext context = nullptr;
  // The shaders of meshes with a projected picture, and with a picture through their UVW
  // coordinates, compiled ahead of a drawing.
  bool warmed_projected = false, warmed_uvs = false;
  std::unordered_map<const BaseBitmap*, Picture> pictures;
  std::unordered_map<UInt64, MeshBuffer> meshes;  // by revision
  UInt64 drawing = 0;

  // The kept buffer of the mesh: made anew (empty) when the revision's points differ in size.
  MeshBuffer& MeshOf(const MeshOp& m) {
    MeshBuffer& b = meshes[m.revision];
    bool same = b.triangles == m.triangles.size() && b.edges == m.edges.size() && b.uvs == m.uvs.size() &&
                b.projection_points.size() == m.projections.size();
    for (std::size_t i = 0; same && i < m.projections.size(); ++i)
      same = b.projection_points[i] == std::pair{m.projections[i].triangles.size(), m.projections[i].coords.size()};
    if (!same) {
      for (GLuint name : {b.name, b.elements})
        if (name) glDeleteBuffers(1, &name);
      b = MeshBuffer{};
      b.triangles = m.triangles.size(), b.edges = m.edges.size(), b.uvs = m.uvs.size();
      for (const MeshProjection& p : m.projections) b.projection_points.push_back({p.triangles.size(), p.coords.size()});
    }
    b.drawing = drawing;
    return b;
  }

  // Whether the kept texture of the picture belongs to it (and not to an earlier picture at the
  // same address).
  static bool Holds(const Picture& kept, const std::shared_ptr<const BaseBitmap>& bmp) {
    return !kept.bitmap.expired() && !kept.bitmap.owner_before(bmp) && !bmp.owner_before(kept.bitmap);
  }

  // Drops the mesh buffers that none of the last kMeshBufferDrawings drawings used.
  void DropUnusedMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.drawing + kMeshBufferDrawings <= drawing) {
        for (GLuint name : {it->second.name, it->second.elements})
          if (name) glDeleteBuffers(1, &name);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Drops the textures that neither this drawing nor the one before used, or whose picture is gone.
  void DropUnusedPictures() {
    for (auto it = pictures.begin(); it != pictures.end();) {
      if (it->second.bitmap.expired() || it->second.drawing + 1 < drawing) {
        glDeleteTextures(1, &it->second.name);
        it = pictures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// Never destroyed: the process's exit may tear OpenGL down first.
GlContext& Context() {
  static GlContext* context = new GlContext;
  return *context;
}

// Destroys the OpenGL context with its textures at the process's exit (a later drawing would
// make a new one).
void DestroyContext() {
  std::lock_guard lock(GlMutex());
  GlContext& gl = Context();
  if (!gl.context) return;
  OSMesaDestroyContext(gl.context);
  gl.context = nullptr;
  gl.warmed_projected = gl.warmed_uvs = false;
  gl.pictures.clear();
  gl.meshes.clear();
}

// The key of a list's picture, written over the key of the list drawn before: while what is
// written equals what is kept, it is only compared; from the first difference on it is written.
// Every record goes in, in order, with its kind; a mesh with a revision by the revision (which
// names its points) and the sizes of its points, else by its points; the pictures meshes show
// (each immutable once made) by identity; the bitmaps of textured quads and screen bitmaps by
// their pixels, once per bitmap in the list (the drawing reads each once).
class FrameKey {
 public:
  // Starts a list's key; matched: whether the kept key belongs to a kept picture.
  void Begin(bool matched) {
    pos_ = picture_pos_ = 0;
    same_ = true;
    if (!matched) Diverge();
    bitmaps_.clear();
  }
  // Whether the list's key equals the kept one; either way the key is then the list's.
  bool End() {
    if (same_ && pos_ == bytes_.size() && picture_pos_ == pictures_.size()) return true;
    Diverge();
    return false;
  }

  void Add(const DrawList& list) {
    View(list.view);
    for (const DrawOp& op : list.ops) {
      Scalar(std::uint8_t(op.index()));
      std::visit([this](const auto& o) { Op(o); }, op);
    }
  }

 private:
  static_assert(sizeof(Vector) == 3 * sizeof(Float) && sizeof(Matrix) == 4 * sizeof(Vector));

  void Put(const void* data, std::size_t n) {
    if (n == 0) return;
    const auto* p = static_cast<const unsigned char*>(data);
    if (same_) {
      if (pos_ + n <= bytes_.size() && std::memcmp(bytes_.data() + pos_, p, n) == 0) {
        pos_ += n;
        return;
      }
      Diverge();
    }
    bytes_.insert(bytes_.end(), p, p + n);
    pos_ += n;
  }
  // From here on the key is written: what was kept beyond the present place goes.
  void Diverge() {
    same_ = false;
    bytes_.resize(pos_);
    pictures_.resize(picture_pos_);
  }
  template <class T>
  void Scalar(T v) {
    static_assert(std::is_arithmetic_v<T>);
    Put(&v, sizeof v);
  }
  void Put(const Vector& v) { Put(&v, sizeof v); }
  void Put(const Matrix& m) { Put(&m, sizeof m); }
  void Points(const Vector* p, std::size_t n) {
    Scalar(UInt64(n));
    Put(p, n * sizeof(Vector));
  }
  void Points(const std::vector<Vector>& v) { Points(v.data(), v.size()); }
  void Points(const VectorList& v) { Points(v.data(), v.size()); }
  void Text(const std::string& s) {
    Scalar(UInt64(s.size()));
    Put(s.data(), s.size());
  }
  void View(const ViewProjection& v) {
    Put(v.camera);
    Scalar(v.width), Scalar(v.height), Scalar(v.projection);
    Scalar(v.focal_length), Scalar(v.aperture), Scalar(v.film_offset_x), Scalar(v.film_offset_y), Scalar(v.parallel_scale);
  }
  // A shared picture by identity: its owner and address.
  void Picture(const std::shared_ptr<const BaseBitmap>& p) {
    Scalar(std::uint8_t(p != nullptr));
    if (!p) return;
    if (same_) {
      if (picture_pos_ < pictures_.size()) {
        const KeptPicture& k = pictures_[picture_pos_];
        if (k.address == p.get() && !k.owner.expired() && !k.owner.owner_before(p) && !p.owner_before(k.owner)) {
          ++picture_pos_;
          return;
        }
      }
      Diverge();
    }
    pictures_.push_back({p, p.get()});
    ++picture_pos_;
  }
  // A bitmap by its pixels, or by the number of its first appearance in the list.
  void Bitmap(const BaseBitmap* b) {
    if (!b) return Scalar(std::uint8_t(0));
    const auto [it, first] = bitmaps_.emplace(b, bitmaps_.size());
    if (!first) {
      Scalar(std::uint8_t(1));
      return Scalar(UInt64(it->second));
    }
    Scalar(std::uint8_t(2));
    Scalar(b->GetBw()), Scalar(b->GetBh());
    Scalar(UInt64(b->RgbInternal().size()));
    Put(b->RgbInternal().data(), b->RgbInternal().size());
    Scalar(UInt64(b->AlphaInternal().size()));
    Put(b->AlphaInternal().data(), b->AlphaInternal().size());
  }

  void Op(const PassOp& o) { Scalar(Int32(o.kind)), Scalar(o.node), Scalar(o.pass); }
  void Op(const MeshOp& m) {
    Scalar(m.object), Scalar(m.revision);
    if (m.revision) {
      Scalar(UInt64(m.triangles.size())), Scalar(UInt64(m.edges.size())), Scalar(UInt64(m.uvs.size()));
    } else {
      Points(m.triangles), Points(m.edges), Points(m.uvs);
    }
    Put(m.colour);
    Picture(m.image);
    Scalar(std::uint8_t(m.image_lit));
    Scalar(UInt64(m.projections.size()));
    for (const MeshProjection& p : m.projections) {
      if (m.revision) Scalar(UInt64(p.triangles.size())), Scalar(UInt64(p.coords.size()));
      else Points(p.triangles), Points(p.coords);
      Picture(p.image);
      Put(p.colour);
      Scalar(std::uint8_t(p.lit));
    }
  }
  void Op(const PenOp& o) { Put(o.colour); }
  void Op(const MatrixOp& o) { Scalar(Int32(o.space)), Put(o.matrix), Scalar(o.object), Scalar(o.depth_offset); }
  void Op(const TransparencyOp& o) { Scalar(o.value); }
  void Op(const TextureSettingOp& o) { Scalar(o.value); }
  void Op(const DepthTestOp& o) { Scalar(std::uint8_t(o.on)); }
  void Op(const LineOffsetOp& o) { Scalar(o.value); }
  void Op(const LineOp& o) { Put(o.a), Put(o.b); }
  void Op(const Line2DOp& o) { Put(o.a), Put(o.b); }
  void Op(const PolygonOp& o) { Points(o.points), Points(o.colours); }
  void Op(const TextureOp& o) {
    Bitmap(o.bitmap);
    Points(o.points), Points(o.colours), Points(o.normals), Points(o.uvs);
    Scalar(o.alpha_mode), Scalar(o.flags);
  }
  void Op(const HandleOp& o) { Put(o.position), Scalar(o.size); }
  void Op(const TextOp& o) { Text(o.text), Scalar(o.x), Scalar(o.y); }
  void Op(const BitmapOp& o) { Bitmap(o.bitmap), Scalar(o.x), Scalar(o.y), Scalar(o.w), Scalar(o.h); }

  struct KeptPicture {
    std::weak_ptr<const BaseBitmap> owner;
    const BaseBitmap* address = nullptr;
  };
  std::vector<unsigned char> bytes_;
  std::vector<KeptPicture> pictures_;
  std::size_t pos_ = 0, picture_pos_ = 0;
  bool same_ = false;
  std::unordered_map<const BaseBitmap*, std::size_t> bitmaps_;  // this list's, by first appearance
};

// A list's last picture with its key (one per list: a view keeps one frame). Guarded by GlMutex.
struct KeptFrame {
  struct FreeBitmap {
    void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
  };
  FrameKey key;
  bool valid = false;  // the key belongs to the picture
  std::unique_ptr<BaseBitmap, FreeBitmap> picture;
};

constexpr GLfloat kBackground[3] = {0.30f, 0.30f, 0.32f};
constexpr double kDepthStep = 1e-5;  // window-depth shift of one unit of depth or line offset
constexpr double kRelativeDepthStep = 1e-3;  // perspective: share of the distance per unit
constexpr Int32 kMeshEdgeOffset = 4;
constexpr Int32 kMeshProjectionOffset = 2;
// Polygon offsets (factor, units): filled drawing, and the scene's faces further behind it.
constexpr GLfloat kFillOffsetFactor = 1, kFillOffsetUnits = 2;
constexpr GLfloat kMeshFaceOffsetFactor = 2, kMeshFaceOffsetUnits = 8;
constexpr Vector kMeshEdgeColour{0.15, 0.15, 0.16};
constexpr Float kAmbient = 0.25, kHeadlight = 0.75, kKeyLight = 0.35;

// The drawing state of a pass.
struct State {
  DrawSpace space = DrawSpace::Matrix;
  Matrix matrix;
  Int32 depth_offset = 0;
  Vector pen{1, 1, 1};
  Int32 transparency = 0;
  bool depth_test = true;
  Int32 line_offset = 0;
  Float Alpha() const { return std::clamp(1.0 + transparency / 255.0, 0.0, 1.0); }
};

Vector Normalised(Vector v) {
  const Float len = Length(v);
  return len > 0 ? v * (1 / len) : v;
}

// Makes the bitmap's texture (mipmapped: with all its levels) and leaves it bound; false, with
// none made, when its pixels cannot be copied for want of memory. Needs the context.
bool MakeTexture(const BaseBitmap& bmp, bool mipmapped, GLuint* out) {
  const Int32 w = bmp.GetBw(), h = bmp.GetBh();
  const std::size_t count = std::size_t(w) * std::size_t(h);
  const unsigned char* rgb = bmp.RgbInternal().data();
  std::vector<unsigned char> rgba;
  try {
    rgba.resize(count * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  if (bmp.HasAlpha())
    for (Int32 y = 0; y < h; ++y)
      for (Int32 x = 0; x < w; ++x)
        rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3] =
            static_cast<unsigned char>(bmp.GetAlphaPixel(x, y));
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The finer levels made here, each from the one above it, as OpenGL's own generation makes
  // them (which renders each level as a frame of its own).
  try {
    std::vector<unsigned char> next;
    for (Int32 level = 1, lw = w, lh = h; mipmapped && (lw > 1 || lh > 1); ++level) {
      internal::NextMipLevel(rgba.data(), lw, lh, next);
      lw = std::max<Int32>(1, lw / 2), lh = std::max<Int32>(1, lh / 2);
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
      rgba.swap(next);
    }
  } catch (const std::bad_alloc&) {
    glDeleteTextures(1, &name);
    return false;
  }
  *out = name;
  return true;
}

// Makes the process's context when there is none yet; false when it cannot be made.
bool EnsureContext(GlContext& gl) {
  if (gl.context) return true;
  gl.context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!gl.context) return false;
  // Destroyed at exit, before the library's own teardown that was registered earlier.
  static const bool kDestroyedAtExit = std::atexit(DestroyContext) == 0;
  (void)kDestroyedAtExit;
  return true;
}

// The axes of the view's camera, which the shading of its meshes reads.
Matrix ShadingAxesOf(const ViewProjection& view) {
  Matrix axes = view.camera;
  axes.off = Vector{0, 0, 0};
  return axes;
}

class Renderer {
 public:
  Renderer(const DrawList& list, GlContext& gl)
      : list_(list), view_(list.view), camera_inverse_(Inverse(list.view.camera)), gl_(gl) {}

  void Run() {
    ComputeDepthRange();
    MakeTextures();
    ListMeshesToPack();
    glViewport(0, 0, view_.width, view_.height);
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The scene first, then what is drawn in screen pixels over it, each in list order: a
    // panel drawn in an early pass stays over geometry drawn by a later one.
    for (const bool screen : {false, true}) {
      state_ = State{};
      for (const DrawOp& op : list_.ops) {
        const std::optional<bool> on_screen = DrawsOnScreen(op);
        if (!on_screen || *on_screen == screen) std::visit([this](const auto& o) { Do(o); }, op);
      }
    }
    glFinish();
    for (GLuint name : frame_textures_) glDeleteTextures(1, &name);
    for (GLuint name : frame_buffers_) glDeleteBuffers(1, &name);
  }

  // Whether a picture or a mesh was left out for want of memory.
  bool ShortOfMemory() const { return short_of_memory_; }

  // Fills the kept buffers of the meshes (those with a revision and without a picture) that do
  // not hold what the view shows of them, as drawing them would; the drawing then finds them made.
  void FillMeshBuffers(const std::vector<const MeshOp*>& meshes) {
    for (const MeshOp* m : meshes) {
      if (!m->revision || m->image) continue;
      GlContext::MeshBuffer& b = gl_.MeshOf(*m);
      if (!LooksAsMade(*m, false, b)) FillMeshBuffer(*m, false, PackMesh(*m, false), b);
    }
  }

 private:
  // Whether the drawing op draws in screen pixels (in the present state); none for an op that
  // only changes the state.
  std::optional<bool> DrawsOnScreen(const DrawOp& op) const {
    if (std::holds_alternative<MeshOp>(op)) return false;
    if (std::holds_alternative<LineOp>(op) || std::holds_alternative<PolygonOp>(op) ||
        std::holds_alternative<TextureOp>(op))
      return state_.space == DrawSpace::Screen;
    if (std::holds_alternative<Line2DOp>(op) || std::holds_alternative<HandleOp>(op) ||
        std::holds_alternative<TextOp>(op) || std::holds_alternative<BitmapOp>(op))
      return true;
    return std::nullopt;
  }

  // --- projection
  void ComputeDepthRange() {
    Float zmin = 1e300, zmax = -1e300;
    State s;
    auto include = [&](const Vector& p) {
      if (s.space != DrawSpace::Matrix) return;
      const Float z = (camera_inverse_ * (s.matrix * p)).z;  // view_.WC without inverting the camera each time
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    };
    for (const DrawOp& op : list_.ops) {
      if (std::holds_alternative<PassOp>(op)) s = State{};
      if (const auto* m = std::get_if<MatrixOp>(&op)) {
        s.space = m->space;
        s.matrix = m->matrix;
      }
      if (const auto* m = std::get_if<MeshOp>(&op)) {
        // A kept mesh's range is taken once for the camera.
        GlContext::MeshBuffer* kept = m->revision ? &gl_.MeshOf(*m) : nullptr;
        if (kept && kept->has_depth && kept->depth_camera == view_.camera) {
          zmin = std::min(zmin, kept->zmin);
          zmax = std::max(zmax, kept->zmax);
          continue;
        }
        const Float outer_min = zmin, outer_max = zmax;
        zmin = 1e300, zmax = -1e300;
        const State keep = s;
        s = State{};
        for (const Vector& p : m->triangles) include(p);
        for (const Vector& p : m->edges) include(p);
        s = keep;
        if (kept) kept->has_depth = true, kept->depth_camera = view_.camera, kept->zmin = zmin, kept->zmax = zmax;
        zmin = std::min(zmin, outer_min);
        zmax = std::max(zmax, outer_max);
      }
      if (const auto* l = std::get_if<LineOp>(&op)) include(l->a), include(l->b);
      if (const auto* p = std::get_if<PolygonOp>(&op))
        for (const Vector& q : p->points) include(q);
      if (const auto* t = std::get_if<TextureOp>(&op))
        for (const Vector& q : t->points) include(q);
    }
    if (zmin > zmax) zmin = 1, zmax = 1000;
    if (view_.IsParallel()) {
      const Float pad = 1 + 0.01 * (zmax - zmin);
      near_ = zmin - pad;
      far_ = zmax + pad;
    } else {
      // At most 1000 : 1 between far and near, so that the depth buffer resolves what lies
      // far off even when geometry reaches behind the camera.
      far_ = std::max(zmax * 1.05 + 1, 2.0);
      near_ = std::max({zmin > 0 ? zmin * 0.5 : 0.0, far_ * 1e-3, 1e-3});
    }
  }

  // nearer: the depth of every point scaled by it (below 1 draws nearer the viewer; the
  // picture stays where it is).
  void LoadViewProjection(double nearer = 1) {
    GLdouble p[16] = {};
    const double fox = view_.film_offset_x, foy = view_.film_offset_y;
    if (view_.IsParallel()) {
      p[0] = 2 / (view_.width * view_.parallel_scale);
      p[5] = 2 / (view_.height * view_.parallel_scale);
      p[10] = -2 / (far_ - near_);
      p[12] = 2 * fox;
      p[13] = 2 * foy;
      p[14] = -(far_ + near_) / (far_ - near_);
      p[15] = 1;
    } else {
      const double k = view_.PixelsPerUnit();
      p[0] = 2 * k / view_.width;
      p[5] = 2 * k / view_.height;
      p[8] = -2 * fox;
      p[9] = -2 * foy;
      p[10] = -(far_ + near_) / (far_ - near_);
      p[11] = -1;
      p[14] = -2 * far_ * near_ / (far_ - near_) / nearer;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(p);
  }

  void LoadScreenProjection() {
    GLdouble p[16] = {};
    p[0] = 2.0 / view_.width;
    p[5] = -2.0 / view_.height;
    p[12] = 1.0 / view_.width - 1;
    p[13] = 1 - 1.0 / view_.height;
    p[15] = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(p);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // Camera space (Z forward) to OpenGL eye space (-Z forward), after the drawing matrix.
  void LoadModelView(const Matrix& m) {
    const Matrix e = camera_inverse_ * m;
    const GLdouble mv[16] = {e.v1.x, e.v1.y, -e.v1.z, 0, e.v2.x, e.v2.y, -e.v2.z, 0,
                             e.v3.x, e.v3.y, -e.v3.z, 0, e.off.x, e.off.y, -e.off.z, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(mv);
  }

  // Prepares the space, depth test and depth offset of a drawing; lines add the line offset.
  void Prepare(bool line) {
    const bool screen = state_.space == DrawSpace::Screen;
    const Int32 offset = state_.depth_offset + (line ? state_.line_offset : 0);
    // A perspective view offsets by a share of the distance (a window-depth shift would
    // span metres far from the camera); a parallel one by a window-depth shift.
    const bool relative = !screen && !view_.IsParallel();
    if (screen) {
      LoadScreenProjection();
    } else {
      LoadViewProjection(relative ? 1 - std::clamp(offset * kRelativeDepthStep, -0.5, 0.5) : 1);
      LoadModelView(state_.matrix);
    }
    if (screen || !state_.depth_test) glDisable(GL_DEPTH_TEST);
    else glEnable(GL_DEPTH_TEST);
    const double shift = relative ? 0 : offset * kDepthStep;
    if (shift >= 0) glDepthRange(0, 1 - std::min(shift, 0.5));
    else glDepthRange(std::min(-shift, 0.5), 1);
    glDepthMask(GL_TRUE);
    // Filled drawing sits a hair behind its own depth, so that a line drawn along a face (an
    // outline over its fill, a rectangle on a wall) shows whole instead of fighting the face.
    if (line) {
      glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(kFillOffsetFactor, kFillOffsetUnits);
    }
  }

  void Colour(const Vector& c, Float alpha) { glColor4d(c.x, c.y, c.z, alpha); }
  void Vertex(const Vector& p) { glVertex3d(p.x, p.y, p.z); }

  // The bitmap's texture, made at its first use in the drawing; a mipmapped one (for pictures
  // laid over the scene, seen at any size) filters its minified texels. A shared picture's
  // mipmapped texture is kept for the next drawings; the others go at the end of this one.
  GLuint Texture(const BaseBitmap* bmp, bool mipmapped = false,
                 const std::shared_ptr<const BaseBitmap>* shared = nullptr) {
    if (auto it = textures_.find(bmp); it != textures_.end()) return it->second;
    const bool keep = mipmapped && shared;
    if (keep) {
      if (auto it = gl_.pictures.find(bmp); it != gl_.pictures.end()) {
        if (GlContext::Holds(it->second, *shared)) {
          it->second.drawing = gl_.drawing;
          return textures_[bmp] = it->second.name;
        }
        glDeleteTextures(1, &it->second.name);
        gl_.pictures.erase(it);
      }
    }
    GLuint name = 0;
    // Short of memory, the picture is left out (its colour alone shows) rather than the drawing.
    if (!MakeTexture(*bmp, mipmapped, &name)) {
      short_of_memory_ = true;
      return textures_[bmp] = 0;
    }
    textures_[bmp] = name;
    if (keep) gl_.pictures[bmp] = {*shared, name, gl_.drawing};
    else frame_textures_.push_back(name);
    return name;
  }

  // Makes the textures of the list before anything is drawn, in the order in which the drawing
  // first uses them: a mipmapped texture's levels are drawn by OpenGL, which renders whatever
  // the frame already holds first, so made in the middle of the frame each would cost a
  // rendering of all that came before it.
  void MakeTextures() {
    for (const bool screen : {false, true}) {
      state_ = State{};
      for (const DrawOp& op : list_.ops) {
        const std::optional<bool> on_screen = DrawsOnScreen(op);
        if (!on_screen) {
          std::visit([this](const auto& o) { Do(o); }, op);  // only the state changes
        } else if (*on_screen == screen) {
          if (const auto* m = std::get_if<MeshOp>(&op)) {
            if (ShowsUvImage(*m)) Texture(m->image.get(), true, &m->image);
            for (const MeshProjection& p : m->projections)
              if (ShowsProjectionImage(p)) Texture(p.image.get(), true, &p.image);
            state_ = State{};
          } else if (const auto* t = std::get_if<TextureOp>(&op)) {
            if (DrawsTexturedQuad(*t)) Texture(t->bitmap);
          } else if (const auto* b = std::get_if<BitmapOp>(&op)) {
            if (Drawable(b->bitmap)) Texture(b->bitmap);
          }
        }
      }
    }
    state_ = State{};
  }

  static bool Drawable(const BaseBitmap* bmp) { return bmp && bmp->GetBw() > 0 && bmp->GetBh() > 0; }
  bool ShowsUvImage(const MeshOp& m) {
    return Drawable(m.image.get()) && m.uvs.size() == m.triangles.size() && FitsTexture(*m.image);
  }
  bool ShowsProjectionImage(const MeshProjection& p) { return Drawable(p.image.get()) && FitsTexture(*p.image); }
  static bool DrawsTexturedQuad(const TextureOp& o) {
    return o.points.size() >= 4 && o.colours.size() >= 4 && o.uvs.size() >= 4 && Drawable(o.bitmap);
  }

  // Binds a picture laid over the scene (mipmapped) with the wrap mode, texturing on.
  void BindPicture(const std::shared_ptr<const BaseBitmap>& bmp, GLint wrap) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture(bmp.get(), true, &bmp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }

  // Whether the bitmap fits one texture of the context.
  bool FitsTexture(const BaseBitmap& bmp) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    return bmp.GetBw() <= most && bmp.GetBh() <= most;
  }

  // Four points, colours and texture coordinates each.
  void TexturedQuad(const BaseBitmap* bmp, const Vector* pts, const Vector* cols, const Vector* uvs) {
    if (!Drawable(bmp)) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture(bmp));
    glBegin(GL_TRIANGLES);
    for (int i : {0, 1, 2, 0, 2, 3}) {
      Colour(cols[i], state_.Alpha());
      glTexCoord2d(uvs[i].x, uvs[i].y);
      Vertex(pts[i]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
  }

  // --- the records
  void Do(const PassOp&) { state_ = State{}; }

  // Two-sided lighting: ambient and a headlight along the viewing direction (a face turned
  // to the camera shows its full colour), and a key light from above the viewer's left that
  // brightens the faces turned to it, so that the sides of a box read apart; a flat face is
  // shaded evenly.
  Float Shade(const Vector& a, const Vector& b, const Vector& c) const {
    const Vector eye_dir = Normalised(view_.camera.v3);
    const Vector key = Normalised(view_.camera.v2 * 2.0 - view_.camera.v1 - view_.camera.v3 + Vector{0, 1.5, 0});
    Vector n = Normalised(Cross(b - a, c - a));
    if (Dot(n, eye_dir) > 0) n = n * -1.0;  // the side the camera sees
    return std::min(1.0, kAmbient + kHeadlight * -Dot(n, eye_dir) + kKeyLight * std::max(0.0, Dot(n, key)));
  }

  // The camera's axes, which the shading reads.
  Matrix ShadingAxes() const { return ShadingAxesOf(view_); }

  // Whether the buffer's colours and texture coordinates are those the mesh shows now.
  bool LooksAsMade(const MeshOp& m, bool uv_image, const GlContext::MeshBuffer& b) const {
    if (!b.name || b.axes != ShadingAxes() || b.colour != m.colour || b.uv_image != uv_image ||
        b.image_lit != m.image_lit || b.projection_looks.size() != m.projections.size())
      return false;
    for (std::size_t i = 0; i < m.projections.size(); ++i)
      if (b.projection_looks[i] != std::pair{m.projections[i].colour, m.projections[i].lit}) return false;
    return true;
  }

  // What a mesh's vertex buffer holds, made without OpenGL (on any thread).
  struct PackedMesh {
    std::vector<GLfloat> packed;  // positions, then colours and texture coordinates
    std::vector<GLuint> indices;
    std::vector<std::pair<std::size_t, std::size_t>> projection_ranges;
    std::size_t face_points = 0, edge_offset = 0, edge_points = 0, colour_offset = 0, texture_offset = 0;
    bool short_of_memory = false;
  };

  // The mesh's points, colours (a shade per triangle) and texture coordinates, as single floats
  // (what OpenGL keeps of them). Short of memory, it holds none. A point that repeats with the
  // same colour and texture coordinate (the corners that polygons share, the two triangles of a
  // flat quad) is kept once, in the order points first come, and drawn by index, so that OpenGL
  // shades it once.
  PackedMesh PackMesh(const MeshOp& m, bool uv_image) const {
    PackedMesh b;
    const std::size_t faces = m.triangles.size() / 3 * 3;
    std::size_t coloured = faces;
    for (const MeshProjection& p : m.projections) {
      const std::size_t n = std::min(p.triangles.size() / 3, p.coords.size() / 3) * 3;
      b.projection_ranges.push_back({coloured, n});
      coloured += n;
    }
    const std::size_t points = coloured + m.edges.size();
    // The kept points: their positions (those with a colour first), colours and texture
    // coordinates; and the index of each point drawn.
    std::vector<GLfloat> positions, colours, textures;
    std::vector<GLuint> indices;
    std::size_t unique_coloured = 0, unique = 0;
    try {
      indices.resize(points);
      // A point's floats: position, then with a colour its colour and texture coordinate.
      struct Point {
        GLfloat f[11];
      };
      auto hash = [](const Point& q, int n) {
        std::uint64_t h = 1469598103934665603ull;
        for (int k = 0; k < n; ++k) {
          std::uint32_t u;
          std::memcpy(&u, &q.f[k], 4);
          h = (h ^ u) * 1099511628211ull;
        }
        return h ^ (h >> 29);
      };
      // Keeps the points [from, to) (point(i, q) gives each) in pos (with a colour also in col
      // and tex, else those are null), numbered from 0 in the order they first come.
      auto keep = [&](std::size_t from, std::size_t to, auto&& point, std::vector<GLfloat>& pos,
                      std::vector<GLfloat>* cols, std::vector<GLfloat>* texs) {
        const bool with_colour = cols != nullptr;
        const int n = with_colour ? 11 : 3;
        Point q;
        // Whether the kept point u's floats equal q's; the hash of the kept point u.
        auto same = [&](std::uint32_t u) {
          return std::memcmp(&pos[u * 3], q.f, 12) == 0 &&
                 (!with_colour || (std::memcmp(&(*cols)[u * 4], q.f + 3, 16) == 0 &&
                                   std::memcmp(&(*texs)[u * 4], q.f + 7, 16) == 0));
        };
        auto hash_of = [&](std::uint32_t u) {
          Point k;
          std::memcpy(k.f, &pos[u * 3], 12);
          if (with_colour) std::memcpy(k.f + 3, &(*cols)[u * 4], 16), std::memcpy(k.f + 7, &(*texs)[u * 4], 16);
          return hash(k, n);
        };
        internal::FirstComeNumbering numbering(to - from);
        for (std::size_t i = from; i < to; ++i) {
          point(i, q);
          const GLuint next = GLuint(pos.size() / 3);
          const GLuint found = numbering.Find(hash(q, n), next, same, hash_of);
          if (found == next) {
            pos.insert(pos.end(), q.f, q.f + 3);
            if (with_colour) cols->insert(cols->end(), q.f + 3, q.f + 7), texs->insert(texs->end(), q.f + 7, q.f + 11);
          }
          indices[i] = found;
        }
      };
      auto set = [](Point& q, const Vector& p, const Vector& c, const Vector& tex) {
        q.f[0] = GLfloat(p.x), q.f[1] = GLfloat(p.y), q.f[2] = GLfloat(p.z);
        q.f[3] = GLfloat(c.x), q.f[4] = GLfloat(c.y), q.f[5] = GLfloat(c.z), q.f[6] = 1;
        q.f[7] = GLfloat(tex.x), q.f[8] = GLfloat(tex.y), q.f[9] = 0, q.f[10] = GLfloat(tex.z);
      };
      // The faces, a shade per triangle, then each projection's triangles, kept together; the
      // edges at the same time on another thread, numbered after them.
      Vector col;
      std::size_t j = 0;  // the projection of the point, past the faces
      auto coloured_point = [&](std::size_t i, Point& q) {
        if (i < faces) {
          if (i % 3 == 0) {
            const Vector& a = m.triangles[i];
            const Vector& b2 = m.triangles[i + 1];
            const Vector& c = m.triangles[i + 2];
            col = uv_image ? Vector{1, 1, 1} * (m.image_lit ? Shade(a, b2, c) : 1.0) : m.colour * Shade(a, b2, c);
          }
          set(q, m.triangles[i], col, uv_image ? Vector{m.uvs[i].x, m.uvs[i].y, 1} : Vector{0, 0, 1});
          return;
        }
        while (i >= b.projection_ranges[j].first + b.projection_ranges[j].second) ++j;
        const MeshProjection& p = m.projections[j];
        const std::size_t k = i - b.projection_ranges[j].first;
        if (k % 3 == 0) col = p.colour * (p.lit ? Shade(p.triangles[k], p.triangles[k + 1], p.triangles[k + 2]) : 1.0);
        set(q, p.triangles[k], col, p.coords[k]);
      };
      auto edge_point = [&](std::size_t i, Point& q) {
        const Vector& p = m.edges[i - coloured];
        q.f[0] = GLfloat(p.x), q.f[1] = GLfloat(p.y), q.f[2] = GLfloat(p.z);
      };
      std::vector<GLfloat> edge_positions;
      internal::RunOnWorkers(2, 1, [&](Int32 part) {
        if (part == 0)
          keep(0, coloured, coloured_point, positions, &colours, &textures);
        else
          keep(coloured, points, edge_point, edge_positions, nullptr, nullptr);
      });
      unique_coloured = positions.size() / 3;
      for (std::size_t i = coloured; i < points; ++i) indices[i] += GLuint(unique_coloured);
      positions.insert(positions.end(), edge_positions.begin(), edge_positions.end());
      unique = positions.size() / 3;
    } catch (const std::bad_alloc&) {
      b.short_of_memory = true;
      positions = {}, colours = {}, textures = {}, indices = {};
      unique_coloured = unique = 0;
    }
    if (indices.empty() && points > 0) {
      b.face_points = b.edge_offset = b.edge_points = 0;
      b.projection_ranges.assign(m.projections.size(), {0, 0});
    } else {
      b.face_points = faces;
      b.edge_offset = coloured;
      b.edge_points = m.edges.size();
    }
    std::vector<GLfloat>& packed = b.packed;
    try {
      packed.reserve(positions.size() + colours.size() + textures.size());
      packed.insert(packed.end(), positions.begin(), positions.end());
      packed.insert(packed.end(), colours.begin(), colours.end());
      packed.insert(packed.end(), textures.begin(), textures.end());
    } catch (const std::bad_alloc&) {
      b.short_of_memory = true;
      packed = {}, indices = {};
      unique_coloured = unique = 0;
      b.face_points = b.edge_offset = b.edge_points = 0;
      b.projection_ranges.assign(m.projections.size(), {0, 0});
    }
    b.colour_offset = unique * 3 * sizeof(GLfloat);
    b.texture_offset = b.colour_offset + unique_coloured * 4 * sizeof(GLfloat);
    b.indices = std::move(indices);
    return b;
  }

  // Fills the buffer with the mesh's packed points.
  void FillMeshBuffer(const MeshOp& m, bool uv_image, const PackedMesh& p, GlContext::MeshBuffer& b) {
    if (p.short_of_memory) short_of_memory_ = true;
    b.projection_ranges = p.projection_ranges;
    b.face_points = p.face_points, b.edge_offset = p.edge_offset, b.edge_points = p.edge_points;
    b.colour_offset = p.colour_offset, b.texture_offset = p.texture_offset;
    const std::vector<GLfloat>& packed = p.packed;
    const std::vector<GLuint>& indices = p.indices;
    if (!b.name) glGenBuffers(1, &b.name);
    if (!b.elements) glGenBuffers(1, &b.elements);
    glBindBuffer(GL_ARRAY_BUFFER, b.name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(packed.size() * sizeof(GLfloat)), packed.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.elements);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
    b.axes = ShadingAxes();
    b.colour = m.colour;
    b.uv_image = uv_image;
    b.image_lit = m.image_lit;
    b.projection_looks.clear();
    for (const MeshProjection& q : m.projections) b.projection_looks.push_back({q.colour, q.lit});
  }

  // How many points the meshes packed ahead of their drawing hold at most at once (a mesh of
  // more is packed alone).
  static constexpr std::size_t kPackedAheadPoints = std::size_t(1) << 20;

  // Lists the meshes of the list whose vertex buffers are to be filled, in drawing order, so that
  // they are packed ahead of their drawing on the host's workers, a batch at a time.
  void ListMeshesToPack() {
    for (const DrawOp& op : list_.ops)
      if (const auto* m = std::get_if<MeshOp>(&op)) {
        const bool uv_image = ShowsUvImage(*m);
        if (!m->revision || !LooksAsMade(*m, uv_image, gl_.MeshOf(*m))) to_pack_.push_back({m, uv_image});
      }
  }

  // Fills the buffer with the mesh's points: those packed ahead for it, else packed now along
  // with the next meshes to pack.
  void MakeMeshBuffer(const MeshOp& m, bool uv_image, GlContext::MeshBuffer& b) {
    auto it = packed_.find(&m);
    if (it == packed_.end() && next_to_pack_ < to_pack_.size() && to_pack_[next_to_pack_].mesh == &m &&
        to_pack_[next_to_pack_].uv_image == uv_image) {
      std::size_t end = next_to_pack_, points = 0;
      while (end < to_pack_.size() && (end == next_to_pack_ || points < kPackedAheadPoints)) {
        const MeshOp& n = *to_pack_[end].mesh;
        points += n.triangles.size() + n.edges.size();
        for (const MeshProjection& q : n.projections) points += q.triangles.size();
        ++end;
      }
      const std::size_t first = next_to_pack_;
      next_to_pack_ = end;
      try {
        std::vector<PackedMesh> batch(end - first);
        internal::RunOnWorkers(Int32(batch.size()), 1, [&](Int32 i) {
          const MeshToPack& n = to_pack_[first + std::size_t(i)];
          batch[std::size_t(i)] = PackMesh(*n.mesh, n.uv_image);
        });
        for (std::size_t i = 0; i < batch.size(); ++i) packed_[to_pack_[first + i].mesh] = std::move(batch[i]);
      } catch (const std::bad_alloc&) {
        packed_.clear();  // each packed at its drawing
      }
      it = packed_.find(&m);
    }
    if (it == packed_.end()) return FillMeshBuffer(m, uv_image, PackMesh(m, uv_image), b);
    FillMeshBuffer(m, uv_image, it->second, b);
    packed_.erase(it);
  }

  static const void* BufferOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

  // A mesh from its vertex buffer (kept between drawings when the mesh has a revision), one
  // call for its faces, one for each projection and one for its edges.
  void Do(const MeshOp& m) {
    state_ = State{};
    Prepare(false);
    // The faces sit further behind their depth than filled drawing does, so that what a pass
    // fills on a face (a translucent screen on its wall) shows over it evenly instead of
    // fighting it wherever the two triangulations round apart.
    glPolygonOffset(kMeshFaceOffsetFactor, kMeshFaceOffsetUnits);
    const bool uv_image = ShowsUvImage(m);
    GlContext::MeshBuffer transient;
    GlContext::MeshBuffer& b = m.revision ? gl_.MeshOf(m) : transient;
    if (!LooksAsMade(m, uv_image, b)) MakeMeshBuffer(m, uv_image, b);
    if (!m.revision) frame_buffers_.insert(frame_buffers_.end(), {b.name, b.elements});
    glBindBuffer(GL_ARRAY_BUFFER, b.name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.elements);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, BufferOffset(0));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, BufferOffset(b.colour_offset));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, 0, BufferOffset(b.texture_offset));
    if (uv_image) BindPicture(m.image, GL_REPEAT);
    glDrawElements(GL_TRIANGLES, GLsizei(b.face_points), GL_UNSIGNED_INT, BufferOffset(0));
    if (uv_image) glDisable(GL_TEXTURE_2D);
    // The projected pictures over the faces, in order, tested a hair nearer than the faces but
    // leaving the faces' depth as it was, so that later drawing on the faces shows over them.
    // Their picture coordinates are projective: the picture lands as its camera throws it.
    state_.depth_offset = kMeshProjectionOffset;
    Prepare(false);
    glDepthMask(GL_FALSE);
    for (std::size_t j = 0; j < m.projections.size(); ++j) {
      const MeshProjection& p = m.projections[j];
      const bool textured = ShowsProjectionImage(p);
      if (textured) BindPicture(p.image, GL_CLAMP_TO_EDGE);
      glDrawElements(GL_TRIANGLES, GLsizei(b.projection_ranges[j].second), GL_UNSIGNED_INT,
                     BufferOffset(b.projection_ranges[j].first * sizeof(GLuint)));
      if (textured) glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The edges, a little nearer than the faces they border.
    state_.depth_offset = kMeshEdgeOffset;
    Prepare(false);
    Colour(kMeshEdgeColour, 1);
    glDrawElements(GL_LINES, GLsizei(b.edge_points), GL_UNSIGNED_INT, BufferOffset(b.edge_offset * sizeof(GLuint)));
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    state_ = State{};
  }

  void Do(const PenOp& o) { state_.pen = o.colour; }
  void Do(const MatrixOp& o) {
    state_.space = o.space;
    state_.matrix = o.matrix;
    state_.depth_offset = o.depth_offset;
  }
  void Do(const TransparencyOp& o) { state_.transparency = o.value; }
  void Do(const TextureSettingOp&) {}
  void Do(const DepthTestOp& o) { state_.depth_test = o.on; }
  void Do(const LineOffsetOp& o) { state_.line_offset = o.value; }

  void Do(const LineOp& o) {
    Prepare(true);
    glBegin(GL_LINES);
    Colour(state_.pen, state_.Alpha());
    Vertex(o.a);
    Vertex(o.b);
    glEnd();
  }

  void Do(const Line2DOp& o) {
    const State keep = state_;
    state_.space = DrawSpace::Screen;
    Prepare(true);
    state_ = keep;
    glBegin(GL_LINES);
    Colour(state_.pen, state_.Alpha());
    Vertex(o.a);
    Vertex(o.b);
    glEnd();
  }

  void Do(const PolygonOp& o) {
    Prepare(false);
    glBegin(GL_TRIANGLE_FAN);
    for (std::size_t i = 0; i < o.points.size(); ++i) {
      Colour(i < o.colours.size() ? o.colours[i] : state_.pen, state_.Alpha());
      Vertex(o.points[i]);
    }
    glEnd();
  }

  void Do(const TextureOp& o) {
    Prepare(false);
    if (o.flags & kDrawTextureNoDepthWrite) glDepthMask(GL_FALSE);
    if (DrawsTexturedQuad(o)) TexturedQuad(o.bitmap, o.points.data(), o.colours.data(), o.uvs.data());
    glDepthMask(GL_TRUE);
  }

  void Do(const HandleOp& o) {
    Vector s = o.position;
    if (state_.space == DrawSpace::Matrix) {
      const Vector world = state_.matrix * o.position;
      s = view_.WS(world);
      if (!view_.IsParallel() && s.z <= 0) return;
    }
    const Float half = o.size == kHandleBig ? 4 : 2;
    const State keep = state_;
    state_.space = DrawSpace::Screen;
    Prepare(true);
    state_ = keep;
    glBegin(GL_QUADS);
    Colour(state_.pen, 1);
    Vertex({s.x - half, s.y - half, 0});
    Vertex({s.x + half, s.y - half, 0});
    Vertex({s.x + half, s.y + half, 0});
    Vertex({s.x - half, s.y + half, 0});
    glEnd();
  }

  // Text is rasterised by a clip map (DejaVu Sans at kViewTextSize), so that what a clip map
  // measures is what the view shows, and drawn in the pen colour by its coverage.
  void Do(const TextOp& o) {
    if (o.text.empty()) return;
    internal::HostOwnAllocations own;
    GeClipMap* map = GeClipMap::Alloc();
    if (!map) return;
    map->SetFontSize(kViewTextSize);
    const Int32 w = map->GetTextWidth(o.text) + 1, h = map->GetTextHeight();
    if (map->Init(w, h) == kImageOk) {
      map->BeginDraw();
      map->SetColor(255, 255, 255);
      map->TextAt(0, 0, o.text);
      map->EndDraw();
      std::vector<unsigned char> rgba(std::size_t(w) * std::size_t(h) * 4, 255);
      for (Int32 y = 0; y < h; ++y)
        for (Int32 x = 0; x < w; ++x) {
          Int32 a = 0;
          map->GetPixelRGBA(x, y, nullptr, nullptr, nullptr, &a);
          rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3] = static_cast<unsigned char>(a);
        }
      const State keep = state_;
      state_.space = DrawSpace::Screen;
      Prepare(false);
      state_ = keep;
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      glEnable(GL_TEXTURE_2D);
      const Float x0 = o.x - 0.5, y0 = o.y - 0.5, x1 = x0 + w, y1 = y0 + h;
      glBegin(GL_QUADS);
      Colour(state_.pen, state_.Alpha());
      glTexCoord2d(0, 0), glVertex2d(x0, y0);
      glTexCoord2d(1, 0), glVertex2d(x1, y0);
      glTexCoord2d(1, 1), glVertex2d(x1, y1);
      glTexCoord2d(0, 1), glVertex2d(x0, y1);
      glEnd();
      glDisable(GL_TEXTURE_2D);
      glDeleteTextures(1, &name);
    }
    GeClipMap::Free(map);
  }

  void Do(const BitmapOp& o) {
    const State keep = state_;
    state_.space = DrawSpace::Screen;
    Prepare(false);
    state_ = keep;
    const Float x0 = o.x - 0.5, y0 = o.y - 0.5, x1 = x0 + o.w, y1 = y0 + o.h;
    const Vector white{1, 1, 1};
    const Vector points[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    const Vector colours[4] = {white, white, white, white};
    const Vector uvs[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    TexturedQuad(o.bitmap, points, colours, uvs);
  }

  const DrawList& list_;
  const ViewProjection& view_;
  const Matrix camera_inverse_;
  State state_;
  double near_ = 1, far_ = 1000;
  GlContext& gl_;
  struct MeshToPack {
    const MeshOp* mesh;
    bool uv_image;
  };
  std::vector<MeshToPack> to_pack_;  // in drawing order
  std::size_t next_to_pack_ = 0;     // the first not packed yet
  std::unordered_map<const MeshOp*, PackedMesh> packed_;  // packed ahead, not drawn yet
  std::unordered_map<const BaseBitmap*, GLuint> textures_;  // this drawing's
  std::vector<GLuint> frame_textures_;                      // those made for this drawing alone
  std::vector<GLuint> frame_buffers_;                       // the vertex buffers of meshes without a revision
  bool short_of_memory_ = false;
};

}  // namespace

bool RenderDrawList(const DrawList& list, BaseBitmap* out) {
  if (!out) return false;
  const Int32 w = list.view.width, h = list.view.height;
  if (w <= 0 || h <= 0) return false;
  std::lock_guard lock(GlMutex());
  std::shared_ptr<void>& slot = list.kept_frame.frame;
  if (!slot) slot = std::make_shared<KeptFrame>();
  KeptFrame& kept = *std::static_pointer_cast<KeptFrame>(slot);
  kept.key.Begin(kept.valid);
  kept.key.Add(list);
  if (kept.key.End() && kept.picture && kept.picture->GetBw() == w && kept.picture->GetBh() == h) {
    try {
      return kept.picture->CopyTo(out);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  kept.valid = false;
  kept.picture.reset();
  if (out->Init(w, h, 24) != kImageOk) return false;
  std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
  GlContext& gl = Context();
  if (!EnsureContext(gl)) return false;
  if (!OSMesaMakeCurrent(gl.context, pixels.data(), GL_UNSIGNED_BYTE, w, h)) return false;
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 of the buffer is the top of the picture
  // Each drawing starts from the state of a new context.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  ++gl.drawing;
  Renderer renderer(list, gl);
  renderer.Run();
  for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  glPopClientAttrib();
  glPopAttrib();
  gl.DropUnusedPictures();
  gl.DropUnusedMeshes();
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  out->SetRgbaPixelsInternal(pixels.data());
  // A picture that left something out for want of memory is drawn again next time.
  if (!renderer.ShortOfMemory()) {
    try {
      kept.picture.reset(BaseBitmap::Alloc());
      kept.valid = kept.picture && out->CopyTo(kept.picture.get());
    } catch (const std::bad_alloc&) {
      kept.picture.reset();
    }
  }
  return true;
}

namespace {

// The side of the frame that pictures' textures are made in and shaders compiled ahead of a drawing.
constexpr Int32 kWarmUpFrame = 4;

// Draws, into a frame of a few pixels, a mesh that takes the path the drawing of a view's meshes
// takes with a picture (projected, else through UVW coordinates), faces and edges, so that
// OpenGL compiles the shaders of that path before the drawing needs them. Needs the context
// current.
void WarmUpMeshShaders(GlContext& gl, const ViewProjection& view, const std::shared_ptr<const BaseBitmap>& picture,
                       bool projected) {
  DrawList list;
  list.view = view;
  list.view.width = list.view.height = kWarmUpFrame;
  const ViewProjection& v = list.view;
  const Vector a = v.SW({0, 0, 10}), b = v.SW({3, 0, 10}), c = v.SW({0, 3, 10});
  MeshOp mesh;
  mesh.triangles = {a, b, c};
  mesh.edges = {a, b};
  if (projected) {
    MeshProjection projection;
    projection.image = picture;
    projection.triangles = {a, b, c};
    projection.coords = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    mesh.projections = {projection};
  } else {
    mesh.image = picture;
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  }
  list.ops = {mesh};
  Renderer(list, gl).Run();
}

}  // namespace

namespace internal {

void NextMipLevel(const unsigned char* rgba, Int32 width, Int32 height, std::vector<unsigned char>& out) {
  const Int32 w = std::max<Int32>(1, width / 2), h = std::max<Int32>(1, height / 2);
  // Where a texel of the level samples its source along one side: the first of the two source
  // texels and the second's weight in 256ths, from the texel's centre at (i + 1/2) / size of the
  // side, in single floats, rounded to the nearest 256th (ties to even).
  struct Tap {
    Int32 first, second, weight;
  };
  auto taps = [](Int32 size, Int32 source) {
    std::vector<Tap> out(static_cast<std::size_t>(size));
    for (Int32 i = 0; i < size; ++i) {
      const float at = (float(i) + 0.5f) / float(size) * float(source) * 256.0f;
      const float whole = std::floor(at), part = at - whole;
      Int32 fixed = Int32(whole);
      if (part > 0.5f || (part == 0.5f && (fixed & 1))) ++fixed;
      fixed -= 128;
      const Int32 first = fixed >> 8;
      out[std::size_t(i)] = {std::clamp(first, 0, source - 1), std::clamp(first + 1, 0, source - 1), fixed & 255};
    }
    return out;
  };
  const std::vector<Tap> across = taps(w, width), down = taps(h, height);
  out.resize(std::size_t(w) * std::size_t(h) * 4);
  auto lerp = [](Int32 a, Int32 b, Int32 weight) { return (a * (256 - weight) + b * weight + 128) >> 8; };
  const std::size_t row = std::size_t(width) * 4;
  for (Int32 y = 0; y < h; ++y) {
    const Tap& ty = down[std::size_t(y)];
    const unsigned char* upper = rgba + std::size_t(ty.first) * row;
    const unsigned char* lower = rgba + std::size_t(ty.second) * row;
    unsigned char* to = out.data() + std::size_t(y) * std::size_t(w) * 4;
    for (Int32 x = 0; x < w; ++x) {
      const Tap& tx = across[std::size_t(x)];
      const std::size_t a = std::size_t(tx.first) * 4, b = std::size_t(tx.second) * 4;
      // Along the row first, then between the rows.
      for (int c = 0; c < 4; ++c)
        to[std::size_t(x) * 4 + std::size_t(c)] = static_cast<unsigned char>(
            lerp(lerp(upper[a + c], upper[b + c], tx.weight), lerp(lower[a + c], lower[b + c], tx.weight), ty.weight));
    }
  }
}

void MakeMeshBuffers(const std::vector<const MeshOp*>& meshes, const ViewProjection& view) {
  std::lock_guard lock(GlMutex());
  GlContext& gl = Context();
  // Nothing to do (an unchanged view's meshes) is found without the context.
  const bool any = std::any_of(meshes.begin(), meshes.end(), [&](const MeshOp* m) {
    if (!m->revision || m->image) return false;
    const auto it = gl.meshes.find(m->revision);
    if (it == gl.meshes.end()) return true;
    const GlContext::MeshBuffer& b = it->second;
    return !b.name || b.triangles != m->triangles.size() || b.edges != m->edges.size() || b.uvs != m->uvs.size() ||
           !b.projection_points.empty() || !m->projections.empty() || b.axes != ShadingAxesOf(view) ||
           b.colour != m->colour || b.uv_image || b.image_lit != m->image_lit;
  });
  if (!any || !EnsureContext(gl)) return;
  static unsigned char buffer[kWarmUpFrame * kWarmUpFrame * 4];
  if (!OSMesaMakeCurrent(gl.context, buffer, GL_UNSIGNED_BYTE, kWarmUpFrame, kWarmUpFrame)) return;
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  try {
    DrawList list;
    list.view = view;
    Renderer renderer(list, gl);
    renderer.FillMeshBuffers(meshes);
  } catch (const std::bad_alloc&) {
    // the drawing fills them
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glPopClientAttrib();
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
}

void MakePictureTextures(const std::vector<ViewPicture>& pictures, const ViewProjection& view) {
  std::lock_guard lock(GlMutex());
  GlContext& gl = Context();
  std::vector<const ViewPicture*> wanted;
  try {
    for (const ViewPicture& shown : pictures) {
      const std::shared_ptr<const BaseBitmap>& p = shown.picture;
      if (!p || p->GetBw() <= 0 || p->GetBh() <= 0) continue;
      if (const auto it = gl.pictures.find(p.get()); it != gl.pictures.end() && GlContext::Holds(it->second, p)) {
        it->second.drawing = std::max(it->second.drawing, gl.drawing);
        continue;
      }
      wanted.push_back(&shown);
    }
  } catch (const std::bad_alloc&) {
    return;  // the drawing makes them
  }
  if (wanted.empty() || !EnsureContext(gl)) return;
  // The textures' levels are drawn without a frame: any buffer serves.
  static unsigned char buffer[kWarmUpFrame * kWarmUpFrame * 4];
  if (!OSMesaMakeCurrent(gl.context, buffer, GL_UNSIGNED_BYTE, kWarmUpFrame, kWarmUpFrame)) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  GLint most = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
  for (const ViewPicture* shown : wanted) {
    const std::shared_ptr<const BaseBitmap>* p = &shown->picture;
    const BaseBitmap& bmp = **p;
    if (bmp.GetBw() > most || bmp.GetBh() > most) continue;
    GLuint name = 0;
    if (!MakeTexture(bmp, true, &name)) continue;
    try {
      GlContext::Picture& kept = gl.pictures[&bmp];
      if (kept.name) glDeleteTextures(1, &kept.name);  // an earlier picture's at the same address
      kept = {*p, name, gl.drawing};
    } catch (const std::bad_alloc&) {
      glDeleteTextures(1, &name);
      continue;
    }
    for (const bool projected : {true, false}) {
      bool& warmed = projected ? gl.warmed_projected : gl.warmed_uvs;
      if (warmed || !(projected ? shown->projected : shown->through_uvs)) continue;
      warmed = true;
      try {
        WarmUpMeshShaders(gl, view, *p, projected);
      } catch (const std::bad_alloc&) {
      }
    }
  }
  glPopClientAttrib();
  glPopAttrib();
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
}

}  // namespace internal

}  // namespace cinema
