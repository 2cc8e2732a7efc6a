/*
 * Turns lens records, poses and plain meshes into host objects, casing materials and a texture
 * file. Polygon objects are made by one template that checks the counts, fills points and polygons
 * and adds the UVW tag, and the public functions only supply its callbacks. The casing name and
 * the casing material start from the same unbranded description, so both speak of one casing.
 * Lengths are in centimetres on the host side and are divided by 100 for the calculation library.
 * Objects are returned without being inserted anywhere, and a failed allocation gives null.
 */
#include "projector/projector_builders.h"

#include <limits>
#include <numbers>

#include "cinema/bitmap.h"
#include "cinema/files.h"
#include "geometry/casing_atlas.h"
#include "geometry/casing_texture.h"
#include "geometry/image_buffer.h"
#include "lens/lens_generator.h"
#include "main/plugin_ids.h"
#include "projector/projector_casing.h"
#include "projector/projector_materials.h"

namespace talvo {

using namespace cinema;

namespace {

// Host counts are Int32, so larger sizes are refused before the narrowing casts.
constexpr Int32 kMaxCount = std::numeric_limits<Int32>::max();

CustomCasing UnbrandedCasing(const LensRecord& r, MountOffsets mount) {
  CustomCasing casing;
  casing.width = r.body_width;
  casing.height = r.body_height;
  casing.depth = r.body_depth;
  casing.mount_x = mount.x;
  casing.mount_y = mount.y;
  casing.lens_diameter = r.diameter;
  casing.branded = false;
  casing.colour = {1, 1, 1};
  return casing;
}

constexpr Vector kWhite{1, 1, 1};

// A polygon object of point_count points and polygon_count polygons, filled by point(i) and
// polygon(i); with uvs, a UVW tag whose corners take uv(vertex index) or zero for an index
// outside the points.
template <class PointAt, class PolygonAt, class UvAt>
PolygonObject* MakePolygonObject(std::size_t point_count, std::size_t polygon_count, PointAt point,
                                 PolygonAt polygon, bool with_uvs, UvAt uv) {
  // Checked before anything is allocated; with no points or no polygons the caller gets null and
  // not an empty object.
  if (point_count == 0 || polygon_count == 0 || point_count > kMaxCount || polygon_count > kMaxCount)
    return nullptr;
  PolygonObject* op = PolygonObject::Alloc(Int32(point_count), Int32(polygon_count));
  if (!op) return nullptr;
  Vector* points = op->GetPointW();
  for (std::size_t i = 0; i < point_count; ++i) points[i] = point(i);
  CPolygon* polygons = op->GetPolygonW();
  for (std::size_t i = 0; i < polygon_count; ++i) polygons[i] = polygon(i);
  if (with_uvs) {
    UVWTag* tag = UVWTag::Alloc(Int32(polygon_count));
    if (!tag) {
      // Nothing else holds the object yet, so a failed tag would leak it without this call.
      BaseObject* half_made = op;
      BaseObject::Free(half_made);
      return nullptr;
    }
    const auto corner = [&](Int32 index) {
      return index >= 0 && std::size_t(index) < point_count ? uv(std::size_t(index)) : Vector{};
    };
    for (std::size_t i = 0; i < polygon_count; ++i) {
      const CPolygon& p = polygons[i];
      tag->SetSlow(Int32(i), {corner(p.a), corner(p.b), corner(p.c), corner(p.d)});
    }
    op->InsertTag(tag);
  }
  // Points and polygons were written straight into the arrays, so the host has to be told to renew
  // what it derives from them.
  op->Message(kMsgUpdate);
  return op;
}

}  // namespace

// The host's cube is centred on its origin, so half the depth is added to let the body start at
// the point: depth 60 at z 10 puts the centre at 40 and the body from 10 to 70.
BaseObject* MakeBodyCube(const LensRecord& r, const Vector& point) {
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  if (!cube) return nullptr;
  cube->GetDataInstance()->SetVector(kCubeSize, {r.body_width, r.body_height, r.body_depth});
  cube->SetRelPos({point.x, point.y, point.z + r.body_depth / 2});
  return cube;
}

// The size goes to the library in metres and the mesh comes back scaled by 100, so a width of 250
// becomes 2.5 and then 250 again. Unlike the cube, the mesh is placed at the point without a
// half-depth offset.
BaseObject* MakeBodyMesh(const Vector& size, const Vector& point) {
  const common_drave::Mesh3D mesh = common_drave::BuildCasingMesh({size.x / 100, size.y / 100, size.z / 100});
  PolygonObject* op = MeshToPolygonObject(mesh, 100);
  if (op) op->SetRelPos(point);
  return op;
}

String ComposeCustomCasingName(const LensRecord& r, MountOffsets mount) {
  return CustomCasingMaterialName(UnbrandedCasing(r, mount), kWhite);
}

BaseMaterial* FindOrCreateCasingMaterial(BaseDocument* doc, const LensRecord& r, MountOffsets mount) {
  return GetOrCreateCasingMaterial(doc, UnbrandedCasing(r, mount), kWhite);
}

void ApplyCasingMaterial(BaseObject* op, BaseDocument* doc, const LensRecord& r, MountOffsets mount) {
  if (!op) return;
  if (BaseMaterial* mat = FindOrCreateCasingMaterial(doc, r, mount)) {
    AttachMaterialTag(op, mat, String(), nullptr);
  } else {
    // Without a material the casing still gets its white, as a display colour.
    SetDisplayColour(op, kWhite);
  }
}

bool SaveCasingTexturePng(const Filename& path, const LensRecord& r, MountOffsets mount) {
  const common_drave::BodyPreset body{r.body_width / 100, r.body_height / 100, r.body_depth / 100, mount.x / 100,
                                      mount.y / 100};
  const common_drave::ByteImage gray = common_drave::RenderCasingTexture(body, r.diameter / 100, 2048, false);
  const common_drave::RgbaImage rgb = common_drave::GrayToRgbImage(gray, 3, false);
  // The copy loop reads three bytes for each pixel, so an empty image ends here.
  if (rgb.width <= 0 || rgb.height <= 0 || rgb.pixels.empty()) return false;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return false;
  bool saved = false;
  if (bmp->Init(rgb.width, rgb.height, 24) == kImageOk) {
    const uint8_t* px = rgb.pixels.data();
    // The pointer runs through tightly packed rows: at width 2048, pixel x 5 of row 1 starts at
    // byte 3 * (2048 + 5) = 6159.
    for (Int32 y = 0; y < rgb.height; ++y)
      for (Int32 x = 0; x < rgb.width; ++x, px += 3) bmp->SetPixel(x, y, px[0], px[1], px[2]);
    // Replaced whole or not at all: a failed write keeps an earlier texture of the name.
    std::string png;
    saved = bmp->EncodePng(&png) == kImageOk && ReplaceHostFile(path, png);
  }
  BaseBitmap::Free(bmp);
  return saved;
}

BaseObject* MakeLensGeneratorChild(const LensRecord& r, const LensPose& pose, const Vector& point) {
  BaseObject* lens = BaseObject::Alloc(kLensGeneratorId);
  if (!lens) return nullptr;
  lens->SetName("Lens");
  BaseContainer* bc = lens->GetDataInstance();
  bc->SetInt32(kLensType, r.lens_type);
  bc->SetFloat(kLensDiameter, r.diameter);
  bc->SetFloat(kLensLength1, pose.l1_effective);
  bc->SetFloat(kLensLength2, r.l2);
  bc->SetFloat(kLensLength3, r.l3);
  lens->SetRelPos({pose.mount_x + point.x, pose.mount_y + point.y, point.z});
  // Half a turn of pitch reverses the generator's Y and Z axes; the roll goes in negated as the
  // bank.
  lens->SetRelRot({0, std::numbers::pi, -pose.roll});
  return lens;
}

PolygonObject* BuildModelMeshObject(std::span<const Vector> points, std::span<const int32_t> polygons,
                                    std::span<const Vector> uvs) {
  // Four indices make one polygon and a remainder is dropped, so 10 indices give 2 polygons. UVs
  // are used only when there is one for each point; otherwise the last callback is never called
  // and the span is not read.
  return MakePolygonObject(
      points.size(), polygons.size() / 4, [&](std::size_t i) { return points[i]; },
      [&](std::size_t i) {
        const int32_t* p = &polygons[4 * i];
        return CPolygon{p[0], p[1], p[2], p[3]};
      },
      uvs.size() == points.size(), [&](std::size_t i) { return uvs[i]; });
}

PolygonObject* MeshToPolygonObject(const common_drave::Mesh3D& mesh, double scale) {
  return MakePolygonObject(
      mesh.vertices.size(), mesh.polygons.size(),
      [&](std::size_t i) {
        const common_drave::Vector3D& v = mesh.vertices[i];
        return Vector{scale * v.x, scale * v.y, -scale * v.z};
      },
      [&](std::size_t i) {
        const auto& p = mesh.polygons[i];
        // Negating Z above mirrors the mesh, so the corner order is reversed to keep the faces
        // pointing outward: 0, 1, 2, 3 becomes 0, 3, 2, 1. A negative fourth index marks a
        // triangle, which the host stores with its last corner repeated: 0, 1, 2 becomes 0, 2, 1,
        // 1.
        return p[3] < 0 ? CPolygon{p[0], p[2], p[1], p[1]} : CPolygon{p[0], p[3], p[2], p[1]};
      },
      mesh.uvs.size() == mesh.vertices.size(), [&](std::size_t i) {
        return Vector{mesh.uvs[i].first, mesh.uvs[i].second, 0};
      });
}

}  // namespace talvo
