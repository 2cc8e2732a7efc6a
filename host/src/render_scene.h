// What the renderer takes from a document: the camera, the lights that are on, and the
// surfaces (polygon objects and cubes of the document and of generator caches, in world space)
// with their materials resolved from texture tags.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera_projection.h"
#include "cinema/document.h"

namespace cinema::render {

// Host parameters the renderer reads.
enum : Int32 {
  kCameraFocalLength = 500,   // mm
  kCameraAperture = 1006,     // film width, mm
  kCameraFilmOffsetX = 1118,  // fractions of the picture width; positive looks right
  kCameraFilmOffsetY = 1119,  // fractions of the picture height; positive looks up
  kCameraNearClip = 1122,     // distance along the view axis
  kCameraNearClipOn = 1123,
  kLightColor = 90000,
  kLightBrightness = 90001,
  kLightType = 90002,        // kLightType* below
  kLightShadowType = 90003,  // 0: no shadows
  kLightInnerAngle = 90010,  // full angles of the cone, radians
  kLightOuterAngle = 90011,
  kLightAspectRatio = 90022,  // square spot: vertical over horizontal tangent
  kLightExclusionList = 100000,  // in/exclude data of the objects listed for the light
  kLightExclusionMode = 100001,  // kLightExclusionModeExclude: the listed objects are left out
  kTextureTagProjection = 1004,
  kTextureTagRestriction = 1006,  // name of a polygon selection tag of the object
  kTextureTagMaterial = 1010,
  kMaterialColor = 2100,
  kMaterialLuminanceColor = 2300,
  kMaterialLuminanceBrightness = 2301,
  kMaterialTexturedLuminance = 2302,  // the luminance texture's value where 2303 is 1
  kMaterialTexturedBody = 2303,
  kMaterialTransparencyColor = 2400,
  kMaterialTransparencyBrightness = 2401,
  kMaterialColorShader = 8000,
  kMaterialLuminanceShader = 8002,
  kMaterialTransparencyShader = 8003,
  kColorShaderColor = 1000,
  kColorShaderBrightness = 1001,
  kBitmapShaderFile = 1000,
};

enum : Int32 { kLightExclusionModeExclude = 1 };

enum : Int32 { kLightTypeOmni = 0, kLightTypeSpot = 1, kLightTypeSquareSpot = 2, kLightTypeDistant = 3 };

// Material channels of the standard material.
enum : Int32 { kChannelColor = 0, kChannelLuminance = 1, kChannelTransparency = 2 };

// A picture in linear floats, or a constant colour when it has no pixels.
struct Texture {
  Vector constant{1, 1, 1};
  Int32 width = 0, height = 0;
  std::vector<float> rgb;  // rows from the top, three floats a pixel, 0..1
  // Bilinear, wrapping; v = 0 is the top row.
  Vector Sample(Float u, Float v) const;
};

// A texture channel: value = texture (a picture or a plug-in shader) x colour.
struct Channel {
  bool on = false;
  const Texture* texture = nullptr;  // null: the colour alone
  BaseShader* shader = nullptr;      // a plug-in shader prepared for the render, sampled instead
  Vector colour{1, 1, 1};
  // footprint: the extents in u and v that the sample stands for (0 for a point).
  Vector Sample(Float u, Float v, Vector footprint = {}) const;
};

struct SurfaceMaterial {
  Channel colour;
  Channel luminance;
  Channel transparency;
};

// A material that a camera-projection texture tag lays over a mesh: it covers only the points
// in front of the tag's camera and inside its picture, sampled at their picture coordinates.
struct ProjectedMaterial {
  const SurfaceMaterial* material = nullptr;
  internal::CameraProjection projection;
  // The extents in picture coordinates of steps of the given length along the x and y axes
  // at world point p: the larger of the two per coordinate.
  Vector Footprint(const Vector& p, Float step, const Vector& x_axis, const Vector& y_axis) const;
};

// Where the projections of a set can cover: a grid over the bounds of the set's triangles
// whose cells list, in the set's order, the projections whose pictures may reach into them.
// Without cells (a small set) every projection of the set is tried.
struct ProjectionGrid {
  Vector lo, inv_cell;  // the grid's lowest corner and its cells per unit along each axis
  Int32 nx = 0, ny = 0, nz = 0;
  std::vector<std::uint32_t> first;  // per cell, its first entry in ids; one more at the end
  std::vector<std::uint32_t> ids;
  // Narrows [*begin, *end) to the projections that may cover p; leaves it when p lies outside.
  void Candidates(const Vector& p, const std::uint32_t** begin, const std::uint32_t** end) const {
    if (nx == 0) return;
    const Float fx = (p.x - lo.x) * inv_cell.x, fy = (p.y - lo.y) * inv_cell.y, fz = (p.z - lo.z) * inv_cell.z;
    if (!(fx >= 0 && fx < nx && fy >= 0 && fy < ny && fz >= 0 && fz < nz)) return;
    const std::size_t cell = (std::size_t(fz) * std::size_t(ny) + std::size_t(fy)) * std::size_t(nx) + std::size_t(fx);
    *begin = ids.data() + first[cell];
    *end = ids.data() + first[cell + 1];
  }
};

// What covers a point of a mesh: its material and the coordinates it is sampled at.
struct SurfaceHit {
  const SurfaceMaterial* material = nullptr;
  Vector uv;
  const ProjectedMaterial* projected = nullptr;  // null: the triangle's own material, through its UVs
};

// One object's triangles in world space. A polygon a, b, c, d splits into (a, b, c) and
// (a, c, d); each triangle knows its polygon, its corner texture coordinates and material.
struct Mesh {
  const BaseObject* op = nullptr;
  std::vector<float> vertices;        // x, y, z per point, and one float of padding
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<float> uv;  // u, v of the three corners per triangle; empty without coordinates
  std::vector<const SurfaceMaterial*> materials;  // one per triangle
  // Per triangle with coordinates: the gradients of u and of v in space (three floats each).
  std::vector<float> uv_gradients;
  // The u and v extents of a step of the given length along the camera's x or y axis on the
  // triangle: the larger of the two per coordinate.
  Vector Footprint(unsigned triangle, Float step, const Vector& x_axis, const Vector& y_axis) const {
    if (uv_gradients.empty()) return {};
    const float* g = &uv_gradients[std::size_t(triangle) * 6];
    const Vector gu{g[0], g[1], g[2]}, gv{g[3], g[4], g[5]};
    return {step * std::max(std::abs(Dot(gu, x_axis)), std::abs(Dot(gu, y_axis))),
            step * std::max(std::abs(Dot(gv, x_axis)), std::abs(Dot(gv, y_axis))), 0};
  }
  bool has_transparency = false;
  // Camera projections over the mesh, each in the order of its tags: a triangle's projections
  // are projection_sets[triangle_projections[triangle]], the last one that covers a point
  // showing there; where none covers, the triangle's material shows. triangle_projections is
  // empty without projections, and projection_sets[0] is the empty set.
  std::vector<ProjectedMaterial> projections;
  std::vector<std::vector<std::uint32_t>> projection_sets;
  std::vector<std::uint32_t> triangle_projections;
  std::vector<ProjectionGrid> projection_grids;  // per set; empty when no set is large
  // The world point at barycentric (u, v) of the triangle.
  Vector Point(unsigned triangle, float u, float v) const {
    auto at = [&](int k) {
      const float* p = &vertices[std::size_t(indices[std::size_t(triangle) * 3 + std::size_t(k)]) * 3];
      return Vector{p[0], p[1], p[2]};
    };
    const Float w = 1.0 - Float(u) - Float(v);
    return at(0) * w + at(1) * Float(u) + at(2) * Float(v);
  }
  // The material that covers barycentric (u, v) of the triangle and where to sample it.
  SurfaceHit Surface(unsigned triangle, float u, float v) const {
    if (!triangle_projections.empty())
      if (const std::uint32_t set = triangle_projections[triangle]) {
        const std::vector<std::uint32_t>& ids = projection_sets[set];
        const Vector p = Point(triangle, u, v);
        const std::uint32_t *begin = ids.data(), *end = begin + ids.size();
        if (set < projection_grids.size()) projection_grids[set].Candidates(p, &begin, &end);
        for (const std::uint32_t* it = end; it != begin;) {
          const ProjectedMaterial& pm = projections[*--it];
          Float s, t;
          if (pm.projection.PictureCoords(p, &s, &t)) return {pm.material, {s, t, 0}, &pm};
        }
      }
    return {materials[triangle], TextureCoordinates(triangle, u, v), nullptr};
  }
  // The texture coordinates at barycentric (u, v) of the triangle.
  Vector TextureCoordinates(unsigned triangle, float u, float v) const {
    if (uv.empty()) return {};
    const float* c = &uv[std::size_t(triangle) * 6];
    const float w = 1.0f - u - v;
    return {w * c[0] + u * c[2] + v * c[4], w * c[1] + u * c[3] + v * c[5], 0};
  }
};

struct Light {
  Int32 type = kLightTypeOmni;
  Vector position;
  Vector x_axis{1, 0, 0}, y_axis{0, 1, 0}, axis{0, 0, 1};  // normalised
  Vector colour{1, 1, 1};  // colour x brightness
  bool shadows = false;
  Float tan_outer = 0;  // half-angle tangents of a spot
  Float inner_ratio = 0;  // tan(inner / 2) / tan(outer / 2), at most 1
  Float falloff_scale = 0;  // 1 / (1 - inner_ratio) when inner_ratio < 1
  Float aspect = 1;
  Float inv_tan_x = 0, inv_tan_y = 0;  // 1 / tan_outer, 1 / (tan_outer aspect); 0 for no cone
  // The meshes, by index, that this light neither lights nor lets cast shadows; sorted.
  std::vector<unsigned> excluded;
  bool Excludes(unsigned mesh) const { return std::binary_search(excluded.begin(), excluded.end(), mesh); }
  // The light's share at a point seen from it along direction d (unnormalised): the cone and
  // its falloff from the inner to the outer angle.
  Float Cone(const Vector& d) const {
    if (type != kLightTypeSpot && type != kLightTypeSquareSpot) return 1.0;
    const Float z = Dot(d, axis);
    if (!(z > 0) || !(tan_outer > 0)) return 0.0;
    const Float x = Dot(d, x_axis), y = Dot(d, y_axis);
    const Float rz = type == kLightTypeSpot ? std::sqrt(x * x + y * y) * inv_tan_x
                                            : std::max(std::abs(x) * inv_tan_x, std::abs(y) * inv_tan_y);
    if (rz >= z) return 0.0;
    if (rz <= inner_ratio * z) return 1.0;
    const Float t = (z - rz) * falloff_scale / z;  // 0 at the outer edge, 1 at the inner
    return t * t * (3 - 2 * t);
  }
};

struct Camera {
  Vector position;
  Vector x_axis{1, 0, 0}, y_axis{0, 1, 0}, axis{0, 0, 1};  // normalised
  Float focal_length = 36, aperture = 36;
  Float film_offset_x = 0, film_offset_y = 0;
  Float near_clip = 0;  // depth along the axis before which nothing is seen
  // The ray direction (unnormalised, of unit depth along the axis) through picture point
  // (sx, sy) in [0, 1]^2, sy down.
  Vector Direction(Float sx, Float sy, Float height_over_width) const;
};

// The scene of one render; owns the materials and textures it resolved, and frees the render
// of the plug-in shaders it prepared.
struct Scene {
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();
  Camera camera;
  std::vector<Light> lights;
  std::vector<Mesh> meshes;
  std::uint64_t triangle_count = 0;
  std::vector<std::unique_ptr<SurfaceMaterial>> materials;
  std::map<std::string, std::unique_ptr<Texture>> textures;  // by file, "" for none
  SurfaceMaterial default_material;
  std::vector<BaseShader*> prepared_shaders;
  // Whether some light leaves the mesh out.
  bool AnyLightExcludes(unsigned mesh) const {
    return std::any_of(lights.begin(), lights.end(), [mesh](const Light& l) { return l.Excludes(mesh); });
  }
};

// The path of a picture file named in a shader: a relative name lies beside the document.
std::filesystem::path TexturePath(const Filename& file, const BaseDocument* doc);
// The picture of the file; null when it cannot be read.
std::unique_ptr<Texture> LoadTextureFile(const std::filesystem::path& path);

// Collects the evaluated document. false when memory cannot be had.
bool CollectScene(const BaseDocument* doc, Scene& scene);

// Calls f(op) for every object of the tree from op on: each object, then its cache (or
// deform cache), then its children, then its next sibling; stops when f answers true and
// returns that object.
BaseObject* WalkDeep(BaseObject* op, const std::function<bool(BaseObject*)>& f);

}  // namespace cinema::render
