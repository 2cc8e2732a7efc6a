/*
 * Turns a LensRecord into host objects: a body as cube or mesh, its casing material or texture
 * file, and a lens generator placed by a LensPose. The record and the host side use centimetres,
 * so lengths are divided by 100 on the way into the casing library and meshes are multiplied by
 * 100 on the way out. The makers return null when the object cannot be made, and otherwise hand it
 * over without inserting it into a document.
 */
#include "projector/builders/projector_builders.h"

#include "cinema/bitmap.h"
#include "cinema/files.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "geometry/casing_atlas.h"
#include "geometry/casing_texture.h"
#include "geometry/image_buffer.h"
#include "lens/lens_generator.h"
#include "projector/builders/projector_casing.h"
#include "projector/materials/projector_materials.h"

namespace talvo {

using namespace cinema;

namespace {

// Takes the mount from its own argument and does not read the record's mount_x and mount_y, so a
// caller can pass offsets already clamped to the front face. The material name and the material
// lookup both use this description, which keeps them in agreement for equal input.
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

}  // namespace

BaseObject* MakeBodyCube(const LensRecord& r, const Vector& point) {
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  if (!cube) return nullptr;
  cube->GetDataInstance()->SetVector(kCubeSize, {r.body_width, r.body_height, r.body_depth});
  // The cube is positioned by its centre, so half the depth is added to bring the front face to
  // point: with depth 110 and point.z 0 the centre sits at 55.
  cube->SetRelPos({point.x, point.y, point.z + r.body_depth / 2});
  return cube;
}

BaseObject* MakeBodyMesh(const Vector& size, const Vector& point) {
  const common_drave::Mesh3D mesh = common_drave::BuildCasingMesh({size.x / 100, size.y / 100, size.z / 100});
  PolygonObject* op = MeshToPolygonObject(mesh, 100);
  // Unlike the cube, the mesh takes point as it is, without the half depth.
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
    // Without a material the object still shows the same white through its display colour.
    SetDisplayColour(op, kWhite);
  }
}

bool SaveCasingTexturePng(const Filename& path, const LensRecord& r, MountOffsets mount) {
  const common_drave::BodyPreset body{r.body_width / 100, r.body_height / 100, r.body_depth / 100, mount.x / 100,
                                      mount.y / 100};
  const common_drave::ByteImage gray = common_drave::RenderCasingTexture(body, r.diameter / 100, 2048, false);
  const common_drave::RgbaImage rgb = common_drave::GrayToRgbImage(gray, 3, false);
  if (rgb.width <= 0 || rgb.height <= 0 || rgb.pixels.empty()) return false;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return false;
  bool saved = false;
  if (bmp->Init(rgb.width, rgb.height, 24) == kImageOk) {
    // Pixels are read as tightly packed rows of three bytes, matching the three channels requested
    // above. Pixel (x, y) starts at (y * width + x) * 3, so at width 4 pixel (1, 2) starts at byte
    // 27.
    const uint8_t* px = rgb.pixels.data();
    for (Int32 y = 0; y < rgb.height; ++y)
      for (Int32 x = 0; x < rgb.width; ++x, px += 3) bmp->SetPixel(x, y, px[0], px[1], px[2]);
    // Replaced whole or not at all: a failed write keeps an earlier texture of the name.
    std::string png;
    saved = bmp->EncodePng(&png) == kImageOk && ReplaceHostFile(path, png);
  }
  // A failed Init or encoding only leaves saved false, so it still reaches this Free.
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
  // The generator gets the effective length, not r.l1: a bent 90 lens with L1 5 and diameter 10 is
  // given 10.
  bc->SetFloat(kLensLength1, pose.l1_effective);
  bc->SetFloat(kLensLength2, r.l2);
  bc->SetFloat(kLensLength3, r.l3);
  // The pose's mount is relative to the body, so point is added to move the lens along with it.
  lens->SetMl(LensFrameMatrix(pose.roll, {pose.mount_x + point.x, pose.mount_y + point.y, point.z}));
  return lens;
}

Matrix LensFrameMatrix(double roll, const Vector& origin) {
  common_drave::CasingFrame frame;
  common_drave::SetLensFrameRotation(frame, roll);
  // Host axes: every third component negated; the lens mesh, mirrored in z on its way into the
  // host, takes the casing's third lens axis negated once more.
  const auto host = [](const common_drave::Vector3D& d) { return Vector{d.x, d.y, -d.z}; };
  // For a third lens axis of (0, 0, 1), host gives (0, 0, -1) and the extra minus restores (0, 0,
  // 1); its first two components end up negated instead.
  return {origin, host(frame.lens_axis_x), host(frame.lens_axis_y), -host(frame.lens_axis_z)};
}

}  // namespace talvo
