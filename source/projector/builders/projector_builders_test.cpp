// Host objects, materials and pictures made from the body-and-lens record and library meshes.
#include "projector/builders/projector_builders.h"

#include <stdlib.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "core/plugin_ids.h"
#include "core/polygon_meshes.h"
#include "lens/lens_generator.h"
#include "module_fixture.h"
#include "projector/materials/projector_materials.h"

using namespace cinema;
using namespace talvo;

namespace {

// Adds nothing to the shared fixture; the tests use it for the host and for the failure and thread
// switches they set.
class BuildersTest : public ModuleTest {};

// Null when the object carries no UVW tag, which is what the tests check for meshes whose
// coordinates do not match their points.
const UVWTag* UvwOf(const BaseObject* op) { return static_cast<const UVWTag*>(op->GetTag(kTagUvw)); }

// Takes the pointer by value, so a PolygonObject* converts on the call and the caller's variable
// keeps its old address. The tests assign a new object to such a variable before they use it
// again.
void FreeObject(BaseObject* op) { BaseObject::Free(op); }

// Indices come as one flat list, four to a polygon, so the 12 numbers make 3 polygons. A triangle
// repeats its third corner, as in 4, 5, 6, 6.
TEST_F(BuildersTest, AModelMeshIsCopiedAsGivenWithUvsOnlyWhenEveryPointHasOne) {
  const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const std::vector<int32_t> polygons = {0, 1, 2, 3, 4, 5, 6, 6, 7, 6, 9, 4};  // a triangle, a corner beyond the points
  std::vector<Vector> uvs;
  // The third component is 0.5 rather than 0, so that the comparison with the tag also shows it is
  // carried over, and a corner without a coordinate stands out as the zero vector.
  for (const Vector& p : points) uvs.push_back({p.x, p.y, 0.5});

  PolygonObject* op = BuildModelMeshObject(points, polygons, uvs);
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(op->GetPointCount(), 8);
  ASSERT_EQ(op->GetPolygonCount(), 3);
  for (Int32 i = 0; i < 8; ++i) EXPECT_EQ(op->GetPointR()[i], points[std::size_t(i)]);
  EXPECT_EQ(op->GetPolygonR()[1], (CPolygon{4, 5, 6, 6}));
  // Index 9 is beyond the 8 points and still stays in the polygon as given; only its texture
  // coordinate is replaced by zero.
  EXPECT_EQ(op->GetPolygonR()[2], (CPolygon{7, 6, 9, 4}));
  const UVWTag* uvw = UvwOf(op);
  ASSERT_NE(uvw, nullptr);
  ASSERT_EQ(uvw->GetDataCount(), 3);
  EXPECT_EQ(uvw->GetSlow(0), (UVWStruct{uvs[0], uvs[1], uvs[2], uvs[3]}));
  EXPECT_EQ(uvw->GetSlow(1), (UVWStruct{uvs[4], uvs[5], uvs[6], uvs[6]}));
  EXPECT_EQ(uvw->GetSlow(2), (UVWStruct{uvs[7], uvs[6], Vector{}, uvs[4]}));  // index 9: no point, no uv
  FreeObject(op);

  // 8 points and 7 texture coordinates: no UVW tag.
  uvs.pop_back();
  op = BuildModelMeshObject(points, polygons, uvs);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(UvwOf(op), nullptr);
  FreeObject(op);

  // Either list being empty is enough for no object at all, so callers must expect null for an
  // empty model.
  EXPECT_EQ(BuildModelMeshObject({}, polygons, {}), nullptr);
  EXPECT_EQ(BuildModelMeshObject(points, {}, {}), nullptr);
}

// Each round fails one later allocation of the same build. The result must be null even when the
// object itself was already made, not a mesh that lacks its points or its tag.
TEST_F(BuildersTest, AnAllocationThatFailsGivesNoObjectAndLeavesNothingBehind) {
  const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const std::vector<int32_t> polygons = {0, 1, 2, 2};
  // 1: the object, 2: its points and polygons, 3: its UVW tag.
  for (Int32 countdown : {1, 2, 3}) {
    // The countdown picks which allocation from here on is refused, so it is set directly before
    // the one call under test.
    cinema::testing::SetFailures({.allocation_countdown = countdown});
    // The points serve as texture coordinates too: equal counts are what makes the builder ask for
    // a UVW tag, and without that the third allocation would not take place.
    EXPECT_EQ(BuildModelMeshObject(points, polygons, points), nullptr) << countdown;
    // Lifted again before the next round, so that each countdown starts from a host without
    // failures.
    cinema::testing::SetFailures({});
  }
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(MakeBodyCube(LensRecord{}, {}), nullptr);
  cinema::testing::SetFailures({});
}

// Mirroring z alone would turn every face inside out, so the corner order is reversed as well: the
// quad 0, 1, 2, 3 becomes 0, 3, 2, 1. The first corner stays first.
TEST_F(BuildersTest, ALibraryMeshIsScaledMirroredInZAndRewound) {
  common_drave::Mesh3D mesh = common_drave::MakeMesh3D();
  mesh.vertices = {{0.1, 0.2, 0.3}, {1, 0, 0}, {1, 1, 0}, {0, 1, -0.5}};
  // A -1 in the fourth place marks a triangle in the library's mesh; the host form repeats the
  // last corner instead, so 0, 1, 2, -1 becomes 0, 2, 1, 1.
  mesh.polygons = {{0, 1, 2, -1}, {0, 1, 2, 3}};
  mesh.uvs = {{0.1, 0.9}, {0.2, 0.8}, {0.3, 0.7}, {0.4, 0.6}};
  PolygonObject* op = MeshToPolygonObject(mesh, 100);
  ASSERT_NE(op, nullptr);
  // The expected values are written as the same products the scaling makes, since the comparison
  // is exact and 100 * 0.1 need not equal a typed literal.
  EXPECT_EQ(op->GetPointR()[0], (Vector{100 * 0.1, 100 * 0.2, -100 * 0.3}));
  EXPECT_EQ(op->GetPointR()[3], (Vector{0, 100, 50}));
  EXPECT_EQ(op->GetPolygonR()[0], (CPolygon{0, 2, 1, 1}));
  EXPECT_EQ(op->GetPolygonR()[1], (CPolygon{0, 3, 2, 1}));
  const UVWTag* uvw = UvwOf(op);
  ASSERT_NE(uvw, nullptr);
  // The coordinates follow the rewound corners 0, 2, 1, 1. Left in the old order they would put
  // the picture of vertex 1 on vertex 2.
  EXPECT_EQ(uvw->GetSlow(0), (UVWStruct{{0.1, 0.9, 0}, {0.3, 0.7, 0}, {0.2, 0.8, 0}, {0.2, 0.8, 0}}));
  FreeObject(op);

  // Three coordinates for four vertices: the mesh is still built, but without a tag.
  mesh.uvs.pop_back();
  op = MeshToPolygonObject(mesh, 1);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(UvwOf(op), nullptr);
  FreeObject(op);
  mesh.polygons.clear();
  EXPECT_EQ(MeshToPolygonObject(mesh, 1), nullptr);
}

// The cube's origin is its centre, so it is moved back by half its depth to bring the front face
// to the point: 0 + 110 / 2 = 55, and from z = 3 it is 58.
TEST_F(BuildersTest, TheBodyCubeStandsOnThePointWithItsFrontFace) {
  LensRecord r;  // 80 x 40 x 110
  BaseObject* cube = MakeBodyCube(r, {0, 0, 0});
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetType(), kObjectCube);
  EXPECT_EQ(cube->GetDataInstance()->GetVector(kCubeSize), (Vector{80, 40, 110}));
  EXPECT_EQ(cube->GetRelPos(), (Vector{0, 0, 55}));
  FreeObject(cube);
  cube = MakeBodyCube(r, {1, 2, 3});
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetRelPos(), (Vector{1, 2, 58}));
  FreeObject(cube);
}

// Unlike the cube, the mesh has its origin in the front face, so its position is the point itself
// with no half depth added.
TEST_F(BuildersTest, TheBodyMeshIsTheAtlasMappedCasingAtThePoint) {
  BaseObject* body = MakeBodyMesh({80, 40, 110}, {5, 6, 7});
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->GetType(), kObjectPolygon);
  const auto* mesh = static_cast<const PolygonObject*>(body);
  // Six faces with four points of their own, 24 rather than the 8 shared corners, so that each
  // face can have its own place in the texture.
  EXPECT_EQ(mesh->GetPointCount(), 24);
  EXPECT_EQ(mesh->GetPolygonCount(), 6);
  EXPECT_NE(UvwOf(mesh), nullptr);
  EXPECT_EQ(body->GetRelPos(), (Vector{5, 6, 7}));
  // The bounds start from the first point and not from zero, which would hide a mesh lying wholly
  // to one side of the origin.
  Vector lo = mesh->GetPointR()[0], hi = lo;
  for (Int32 i = 0; i < mesh->GetPointCount(); ++i) {
    const Vector p = mesh->GetPointR()[i];
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  EXPECT_NEAR(lo.x, -40, 1e-9);
  EXPECT_NEAR(hi.x, 40, 1e-9);
  EXPECT_NEAR(lo.y, -20, 1e-9);
  EXPECT_NEAR(hi.y, 20, 1e-9);
  EXPECT_NEAR(lo.z, 0, 1e-9);  // the front face at the point, the body behind it along +z
  EXPECT_NEAR(hi.z, 110, 1e-9);
  FreeObject(body);
  // One side of zero is enough to refuse the mesh.
  EXPECT_EQ(MakeBodyMesh({80, 0, 110}, {}), nullptr);
}

TEST_F(BuildersTest, TheCasingNameIsUnbrandedAndWhite) {
  LensRecord r;
  r.diameter = 16;
  // -4.25 is an exact tie in binary, and the formatting rounds it to the even digit, giving -4.2
  // and not -4.3. The name is the key for finding the material, so its text must stay exactly the
  // same.
  EXPECT_EQ(ComposeCustomCasingName(r, {3, -4.25}), String("Custom Casing 80.0x40.0x110.0 lens 16.0 at 3.0,-4.2 unbranded"));
}

TEST_F(BuildersTest, TheCasingMaterialGoesOnThroughAUvwTextureTagOrTheObjectTurnsWhite) {
  BaseDocument* doc = BaseDocument::Alloc();
  const LensRecord r;
  const MountOffsets mount{0, -5};
  ApplyCasingMaterial(nullptr, doc, r, mount);  // nothing without an object
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);

  // Off the main thread no material is made: the white display colour stands in.
  BaseObject* first = BaseObject::Alloc(kObjectNull);
  // Makes the host report a worker thread, where a missing material may not be created; nullopt
  // afterwards gives the real answer back.
  cinema::testing::SetMainThreadOverride(false);
  ApplyCasingMaterial(first, doc, r, mount);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  EXPECT_EQ(first->GetFirstTag(), nullptr);
  EXPECT_EQ(first->GetDataInstance()->GetInt32(kObjectColourMode), 2);
  EXPECT_EQ(first->GetDataInstance()->GetVector(kObjectColour), (Vector{1, 1, 1}));

  BaseObject* second = BaseObject::Alloc(kObjectNull);
  ApplyCasingMaterial(second, doc, r, mount);
  BaseMaterial* mat = doc->SearchMaterial(ComposeCustomCasingName(r, mount));
  ASSERT_NE(mat, nullptr);
  // A second request with the same record and mount returns the same material, because the name
  // made from them is the same.
  EXPECT_EQ(FindOrCreateCasingMaterial(doc, r, mount), mat);
  const BaseTag* tag = second->GetFirstTag();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetType(), kTagTexture);
  EXPECT_EQ(tag->GetDataInstance()->GetLink(kTexTagMaterial, doc), mat);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(kTexTagProjection), 6);
  EXPECT_FALSE(tag->GetDataInstance()->Contains(kTexTagRestriction));
  // The display colour is only the substitute for a missing material, so an object that got its
  // tag keeps its own colour settings.
  EXPECT_FALSE(second->GetDataInstance()->Contains(kObjectColourMode));

  // Once it exists, any thread finds it.
  BaseObject* third = BaseObject::Alloc(kObjectNull);
  cinema::testing::SetMainThreadOverride(false);
  ApplyCasingMaterial(third, doc, r, mount);
  cinema::testing::SetMainThreadOverride(std::nullopt);
  ASSERT_NE(third->GetFirstTag(), nullptr);
  EXPECT_EQ(third->GetFirstTag()->GetDataInstance()->GetLink(kTexTagMaterial, doc), mat);
  EXPECT_EQ(mat->GetNext(), nullptr);  // one material for all three
  // None of the three was inserted into the document, so the test still owns them and frees them
  // itself.
  for (BaseObject* op : {first, second, third}) FreeObject(op);
  BaseDocument::Free(doc);
}

TEST_F(BuildersTest, TheCasingTextureIsSavedAsAPngOfLongSide2048) {
  // A folder of its own: concurrent runs of the suite must not share it.
  std::string pattern = (std::filesystem::temp_directory_path() / "casing_png_XXXXXX").string();
  // The call writes the folder's final name over the X characters in place, so it needs the
  // string's own buffer; the path is taken from it only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const Filename path(dir / "casing.png");
  LensRecord r;
  ASSERT_TRUE(SaveCasingTexturePng(path, r, {0, -5}));
  BaseBitmap* bmp = BaseBitmap::Alloc();
  // The file is read back through the host, which shows that it is a complete picture and not
  // merely that something was written.
  ASSERT_EQ(bmp->Init(path), kImageOk);
  EXPECT_EQ(std::max(bmp->GetBw(), bmp->GetBh()), 2048);
  BaseBitmap::Free(bmp);

  cinema::testing::SetFailures({.file_writes = true});
  EXPECT_FALSE(SaveCasingTexturePng(Filename(dir / "refused.png"), r, {0, 0}));
  // A failed save leaves an earlier texture of the name whole, and no partial file beside it.
  const auto size_before = std::filesystem::file_size(dir / "casing.png");
  // The same path as the good texture, now with writes refused: the size check below would notice
  // a file that had been cut short before the failure.
  EXPECT_FALSE(SaveCasingTexturePng(path, r, {0, 0}));
  cinema::testing::SetFailures({});
  EXPECT_FALSE(std::filesystem::exists(dir / "refused.png"));
  EXPECT_EQ(std::filesystem::file_size(dir / "casing.png"), size_before);
  bmp = BaseBitmap::Alloc();
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->Init(path), kImageOk);
  BaseBitmap::Free(bmp);
  // Only casing.png may be in the folder; a temporary file left by a failed save would make the
  // count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  r.body_height = 0;  // no picture for a body without height
  // Writing works again by now, so this refusal comes from the body's size and not from the disk.
  EXPECT_FALSE(SaveCasingTexturePng(Filename(dir / "empty.png"), r, {0, 0}));
  std::filesystem::remove_all(dir);
}

TEST_F(BuildersTest, TheLensChildCarriesTheLensAndItsPose) {
  // The generator has to be registered first, or the host has no object type to allocate for the
  // child.
  ASSERT_TRUE(RegisterLensGeneratorObject());
  LensRecord r;
  r.lens_type = 1;
  r.diameter = 12;
  r.l1 = 4;
  r.l2 = 25;
  r.l3 = 9;
  r.rotation = 90;
  r.mount_y = -8;
  // The pose is resolved once and passed in, so the child and its expected position rest on the
  // same mount.
  const LensPose pose = ResolveModelPlacementCm(r);
  BaseObject* lens = MakeLensGeneratorChild(r, pose, {1, 2, 3});
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->GetType(), kLensGeneratorId);
  EXPECT_EQ(lens->GetName(), String("Lens"));
  const BaseContainer& bc = *lens->GetDataInstance();
  EXPECT_EQ(bc.GetInt32(kLensType), 1);
  EXPECT_EQ(bc.GetFloat(kLensDiameter), 12);
  // The generator receives the pose's effective L1 and not the record's 4: 4 + 12 / 2 = 10. L2 and
  // L3 go over unchanged.
  EXPECT_EQ(bc.GetFloat(kLensLength1), 10);  // 4 + half the diameter
  EXPECT_EQ(bc.GetFloat(kLensLength2), 25);
  EXPECT_EQ(bc.GetFloat(kLensLength3), 9);
  EXPECT_EQ(bc.GetInt32(kLensSegments), 24);  // the rest as a new Lens Generator has it
  EXPECT_NEAR(lens->GetRelPos().x, pose.mount_x + 1, 1e-12);
  EXPECT_NEAR(lens->GetRelPos().y, -8 + 2, 1e-12);
  EXPECT_NEAR(lens->GetRelPos().z, 3, 1e-12);
  // Turned into the casing's lens frame, worked from its axes with theta = roll = -r pi / 180 - pi / 2:
  // x = (cos theta, -sin theta, 0), y = (-sin theta, -cos theta, 0) (third components negated into
  // host axes: unchanged), and the tube, the lens mesh's host +z, along -z. At rotation 0 the bent
  // part turns towards +y.
  struct Turn {
    double rotation;
    Vector x, y;
  };
  // One quarter turn per row. For rotation 90 theta is -pi, so x = (cos, -sin, 0) = (-1, 0, 0) and
  // y = (-sin, -cos, 0) = (0, 1, 0).
  for (const Turn& t : {Turn{0, {0, 1, 0}, {1, 0, 0}}, Turn{90, {-1, 0, 0}, {0, 1, 0}},
                        Turn{180, {0, -1, 0}, {-1, 0, 0}}, Turn{270, {1, 0, 0}, {0, -1, 0}}}) {
    SCOPED_TRACE(t.rotation);
    LensRecord turned = r;
    turned.rotation = t.rotation;
    const LensPose p = ResolveModelPlacementCm(turned);
    EXPECT_NEAR(p.roll, -t.rotation * std::numbers::pi / 180 - std::numbers::pi / 2, 1e-12);
    BaseObject* other = MakeLensGeneratorChild(turned, p, {1, 2, 3});
    ASSERT_NE(other, nullptr);
    const Matrix m = other->GetMl();
    // Compared with a tolerance, since the cosine of a floating-point pi / 2 is a tiny number and
    // not exactly zero. The third axis is the same for every rotation.
    for (const auto& [g, w] : {std::pair{m.v1, t.x}, {m.v2, t.y}, {m.v3, Vector{0, 0, -1}}}) {
      EXPECT_NEAR(g.x, w.x, 1e-12);
      EXPECT_NEAR(g.y, w.y, 1e-12);
      EXPECT_NEAR(g.z, w.z, 1e-12);
    }
    EXPECT_NEAR(m.off.x, p.mount_x + 1, 1e-12);
    EXPECT_NEAR(m.off.y, -8 + 2, 1e-12);
    EXPECT_NEAR(m.off.z, 3, 1e-12);
    FreeObject(other);
  }

  // Evaluated, it builds the lens its parameters describe.
  BaseDocument* doc = BaseDocument::Alloc();
  // From here the document owns the lens, so freeing the document at the end frees it too; a call
  // of FreeObject would free it twice.
  doc->InsertObject(lens, nullptr, nullptr);
  ASSERT_TRUE(doc->ExecutePasses(false, true, true));
  ASSERT_NE(lens->GetCache(), nullptr);
  // 9 * 24 + 2 = 218 points, nine for each of the 24 default segments and two more, so the count
  // changes if the default segments do.
  EXPECT_EQ(static_cast<const PolygonObject*>(lens->GetCache())->GetPointCount(), 9 * 24 + 2);
  BaseDocument::Free(doc);
}

}  // namespace
