#include "cinema/gl_backend.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/clip_map.h"
#include "cinema/view.h"
#include "host_state.h"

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

// The OpenGL context, made by the first drawing and kept for the next ones (with the shaders
// it has compiled), and the mipmapped textures of the shared pictures laid over the scene,
// kept while a drawing or the one before uses them (such a picture does not change once
// made: a new look is a new picture). Guarded by GlMutex.
struct GlContext {
  struct Picture {
    std::weak_ptr<const BaseBitmap> bitmap;
    GLuint name = 0;
    UInt64 drawing = 0;  // the last drawing that used it
  };
  OSMesaContext context = nullptr;
  std::unordered_map<const BaseBitmap*, Picture> pictures;
  UInt64 drawing = 0;

  // Whether the kept texture of the picture belongs to it (and not to an earlier picture at the
  // same address).
  static bool Holds(const Picture& kept, const std::shared_ptr<const BaseBitmap>& bmp) {
    return !kept.bitmap.expired() && !kept.bitmap.owner_before(bmp) && !bmp.owner_before(kept.bitmap);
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
  gl.pictures.clear();
}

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

class Renderer {
 public:
  Renderer(const DrawList& list, GlContext& gl)
      : list_(list), view_(list.view), camera_inverse_(Inverse(list.view.camera)), gl_(gl) {}

  void Run() {
    ComputeDepthRange();
    MakeTextures();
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
        const State keep = s;
        s = State{};
        for (const Vector& p : m->triangles) include(p);
        for (const Vector& p : m->edges) include(p);
        s = keep;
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
    const Int32 w = bmp->GetBw(), h = bmp->GetBh();
    const std::size_t count = std::size_t(w) * std::size_t(h);
    const unsigned char* rgb = bmp->RgbInternal().data();
    // Short of memory, the picture is left out (its colour alone shows) rather than the drawing.
    std::vector<unsigned char> rgba;
    try {
      rgba.resize(count * 4);
    } catch (const std::bad_alloc&) {
      return textures_[bmp] = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
      rgba[i * 4] = rgb[i * 3];
      rgba[i * 4 + 1] = rgb[i * 3 + 1];
      rgba[i * 4 + 2] = rgb[i * 3 + 2];
      rgba[i * 4 + 3] = 255;
    }
    if (bmp->HasAlpha())
      for (Int32 y = 0; y < h; ++y)
        for (Int32 x = 0; x < w; ++x)
          rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3] =
              static_cast<unsigned char>(bmp->GetAlphaPixel(x, y));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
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

  void Do(const MeshOp& m) {
    state_ = State{};
    Prepare(false);
    // The faces sit further behind their depth than filled drawing does, so that what a pass
    // fills on a face (a translucent screen on its wall) shows over it evenly instead of
    // fighting it wherever the two triangulations round apart.
    glPolygonOffset(kMeshFaceOffsetFactor, kMeshFaceOffsetUnits);
    // Two-sided lighting: ambient and a headlight along the viewing direction (a face turned
    // to the camera shows its full colour), and a key light from above the viewer's left that
    // brightens the faces turned to it, so that the sides of a box read apart; a flat face is
    // shaded evenly.
    const Vector eye_dir = Normalised(view_.camera.v3);
    const Vector key = Normalised(view_.camera.v2 * 2.0 - view_.camera.v1 - view_.camera.v3 + Vector{0, 1.5, 0});
    auto shade = [&](const Vector& a, const Vector& b, const Vector& c) {
      Vector n = Normalised(Cross(b - a, c - a));
      if (Dot(n, eye_dir) > 0) n = n * -1.0;  // the side the camera sees
      return std::min(1.0, kAmbient + kHeadlight * -Dot(n, eye_dir) + kKeyLight * std::max(0.0, Dot(n, key)));
    };
    const bool uv_image = ShowsUvImage(m);
    if (uv_image) BindPicture(m.image, GL_REPEAT);
    glBegin(GL_TRIANGLES);
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
      const Vector& a = m.triangles[i];
      const Vector& b = m.triangles[i + 1];
      const Vector& c = m.triangles[i + 2];
      if (uv_image)
        Colour(Vector{1, 1, 1} * (m.image_lit ? shade(a, b, c) : 1.0), 1);
      else
        Colour(m.colour * shade(a, b, c), 1);
      for (std::size_t k = i; k < i + 3; ++k) {
        if (uv_image) glTexCoord2d(m.uvs[k].x, m.uvs[k].y);
        Vertex(m.triangles[k]);
      }
    }
    glEnd();
    if (uv_image) glDisable(GL_TEXTURE_2D);
    // The projected pictures over the faces, in order, tested a hair nearer than the faces but
    // leaving the faces' depth as it was, so that later drawing on the faces shows over them.
    // Their picture coordinates are projective: the picture lands as its camera throws it.
    state_.depth_offset = kMeshProjectionOffset;
    Prepare(false);
    glDepthMask(GL_FALSE);
    for (const MeshProjection& p : m.projections) {
      const bool textured = ShowsProjectionImage(p);
      if (textured) BindPicture(p.image, GL_CLAMP_TO_EDGE);
      glBegin(GL_TRIANGLES);
      for (std::size_t i = 0; i + 2 < p.triangles.size() && i + 2 < p.coords.size(); i += 3) {
        Colour(p.colour * (p.lit ? shade(p.triangles[i], p.triangles[i + 1], p.triangles[i + 2]) : 1.0), 1);
        for (std::size_t k = i; k < i + 3; ++k) {
          glTexCoord4d(p.coords[k].x, p.coords[k].y, 0, p.coords[k].z);
          Vertex(p.triangles[k]);
        }
      }
      glEnd();
      if (textured) glDisable(GL_TEXTURE_2D);
    }
    // The edges, a little nearer than the faces they border.
    state_.depth_offset = kMeshEdgeOffset;
    Prepare(false);
    glBegin(GL_LINES);
    Colour(kMeshEdgeColour, 1);
    for (const Vector& p : m.edges) Vertex(p);
    glEnd();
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
  std::unordered_map<const BaseBitmap*, GLuint> textures_;  // this drawing's
  std::vector<GLuint> frame_textures_;                      // those made for this drawing alone
};

}  // namespace

bool RenderDrawList(const DrawList& list, BaseBitmap* out) {
  if (!out) return false;
  const Int32 w = list.view.width, h = list.view.height;
  if (w <= 0 || h <= 0 || out->Init(w, h, 24) != kImageOk) return false;
  std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
  {
    std::lock_guard lock(GlMutex());
    GlContext& gl = Context();
    if (!gl.context) {
      gl.context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
      if (!gl.context) return false;
      // Destroyed at exit, before the library's own teardown that was registered earlier.
      static const bool kDestroyedAtExit = std::atexit(DestroyContext) == 0;
      (void)kDestroyedAtExit;
    }
    if (!OSMesaMakeCurrent(gl.context, pixels.data(), GL_UNSIGNED_BYTE, w, h)) return false;
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 of the buffer is the top of the picture
    // Each drawing starts from the state of a new context.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ++gl.drawing;
    Renderer(list, gl).Run();
    for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
    }
    glPopClientAttrib();
    glPopAttrib();
    gl.DropUnusedPictures();
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  }
  out->SetRgbaPixelsInternal(pixels.data());
  return true;
}

}  // namespace cinema
