// Views of a document, the draw list of a drawn view as data, and the host's handle defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <tuple>
#include <unistd.h>
#include <thread>

#include "cinema/view_drawing.h"
#include "cinema_testing.h"
#include "view_test_plugins.h"

namespace cinema {
namespace {

using namespace view_test;

using ViewTest = PainterScene;

TEST_F(ViewTest, DocumentHasFourViewsWithThePerspectiveOneActive) {
  EXPECT_EQ(doc_->GetBaseDrawCount(), kViewCount);
  EXPECT_EQ(doc_->GetActiveBaseDraw(), doc_->GetBaseDraw(0));
  EXPECT_EQ(doc_->GetBaseDraw(0)->GetProjection(), kProjectionPerspective);
  for (Int32 i = 1; i < kViewCount; ++i) EXPECT_EQ(doc_->GetBaseDraw(i)->GetProjection(), kProjectionParallel);
  EXPECT_EQ(doc_->GetBaseDraw(-1), nullptr);
  EXPECT_EQ(doc_->GetBaseDraw(kViewCount), nullptr);
  doc_->SetActiveBaseDraw(1);
  EXPECT_EQ(doc_->GetActiveBaseDraw(), doc_->GetBaseDraw(1));
  doc_->SetActiveBaseDraw(9);  // ignored
  EXPECT_EQ(doc_->GetActiveBaseDrawIndex(), 1);
}

TEST_F(ViewTest, SceneCameraIsResolvedInTheDocument) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  EXPECT_EQ(bd->GetSceneCamera(doc_), nullptr);
  EXPECT_EQ(bd->GetActiveCamera(), bd->GetEditorCamera());
  BaseObject* camera = BaseObject::Alloc(kObjectCamera);
  camera->SetMl(LookAtMatrix({0, 0, -100}, {0, 0, 0}));
  camera->GetDataInstance()->SetFloat(kCameraFocalLength, 72);
  doc_->InsertObject(camera, nullptr, nullptr);
  bd->SetSceneCamera(camera);
  EXPECT_EQ(bd->GetSceneCamera(doc_), camera);
  EXPECT_EQ(bd->GetViewProjection().focal_length, 72);
  EXPECT_EQ(bd->GetViewProjection().camera, camera->GetMg());
  camera->Remove();  // a camera that left the document is no longer the view's
  EXPECT_EQ(bd->GetSceneCamera(doc_), nullptr);
  EXPECT_EQ(bd->GetActiveCamera(), bd->GetEditorCamera());
  BaseObject::Free(camera);
}

// A view may look through an object of a generator's cache (a projector's own camera).
TEST_F(ViewTest, SceneCameraIsFoundInGeneratorCaches) {
  BaseObject* sheet = BaseObject::Alloc(kSheet);
  Matrix m;
  m.off = {0, 0, 500};
  sheet->SetMl(m);
  doc_->InsertObject(sheet, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseObject* inside = sheet->GetCache();
  ASSERT_NE(inside, nullptr);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  bd->SetSceneCamera(inside);
  EXPECT_EQ(bd->GetSceneCamera(doc_), inside);
  EXPECT_EQ(bd->GetViewProjection().camera, inside->GetMg());
  sheet->Remove();
  EXPECT_EQ(bd->GetSceneCamera(doc_), nullptr);
  BaseObject::Free(sheet);
}

TEST_F(ViewTest, FrameAndParametersOfAView) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  bd->SetFrame(320, 200);
  Int32 l, t, r, b;
  bd->GetFrame(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<Int32>({l, t, r, b}), std::vector<Int32>({0, 0, 319, 199}));
  GeData d;
  ASSERT_TRUE(bd->GetParameter(DescID(1070), d));
  EXPECT_EQ(d.GetInt32(), 0);
  EXPECT_FALSE(bd->GetParameter(DescID(424242), d));
  EXPECT_TRUE(bd->SetParameter(DescID(6221), GeData(Int32(3))));
  ASSERT_TRUE(bd->GetParameter(DescID(6221), d));
  EXPECT_EQ(d.GetInt32(), 3);
  EXPECT_NE(bd->GetViewColor(kViewColorHandle), bd->GetViewColor(kViewColorHandleHover));
}

TEST_F(ViewTest, PointInRangeIsTenPixelsAlongBothAxes) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  struct Case {
    Vector p;
    bool in;
  } cases[] = {{{100, 100, 5}, true}, {{110, 90, 5}, true}, {{110.5, 100, 5}, false}, {{100, 89, 5}, false}};
  for (const Case& c : cases) EXPECT_EQ(bd->PointInRange(c.p, 100, 100), c.in) << c.p.x << " " << c.p.y;
}

// The object pass of the painter, as data: every call one record, in call order.
TEST_F(ViewTest, DrawListRecordsEveryCallOfTheObjectPass) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  const DrawList& list = DrawView(doc_, bd);
  const Vector p[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const std::vector<Vector> c = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  const BaseBitmap* bmp = PainterData()->bitmap_;
  const std::vector<DrawOp> expected = {
      MatrixOp{DrawSpace::Matrix, painter_->GetMg(), painter_->GetGUID(), 0},
      PenOp{{1, 1, 1}},
      LineOp{p[0], p[2]},
      PolygonOp{{p[0], p[1], p[2]}, {c[0], c[1], c[2]}},
      TransparencyOp{-60},
      PolygonOp{{p[0], p[1], p[2], p[3]}, c},
      TransparencyOp{0},
      TextureSettingOp{-1},
      TextureOp{bmp, {p[0], p[1], p[2], p[3]}, {c[0], c[1], c[2], c[3]},
                {Vector{0, 0, 1}, Vector{0, 0, 1}, Vector{0, 0, 1}, Vector{0, 0, 1}},
                {Vector{0, 0, 0}, Vector{1, 0, 0}, Vector{1, 1, 0}, Vector{0, 1, 0}}, 12, 0x200000},
      TextureSettingOp{0},
      DepthTestOp{false},
      LineOffsetOp{-1000},
      LineOp{p[1], p[3]},
      DepthTestOp{true},
      LineOffsetOp{0},
      MatrixOp{DrawSpace::Screen, Matrix{}, 0, 0},
      Line2DOp{{1, 2, 0}, {3, 4, 0}},
      TextOp{"Projector", 5, 6},
      BitmapOp{bmp, 7, 8, 16, 16},
      MatrixOp{DrawSpace::Matrix, Matrix{}, 0, 6},
  };
  EXPECT_EQ(list.PassOps(painter_->GetGUID(), kDrawPassObject), expected);
  EXPECT_EQ(list.view.camera, bd->GetEditorCamera()->GetMg());
}

TEST_F(ViewTest, HandlePassOnlyForTheActiveObjectWithTheHighlightColour) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  EXPECT_TRUE(DrawView(doc_, bd).PassOps(painter_->GetGUID(), kDrawPassHandles).empty());
  EXPECT_TRUE(DrawView(doc_, bd).All<HandleOp>().empty());
  doc_->SetActiveObject(painter_);
  struct Case {
    bool highlight;
    Int32 colour;
  } cases[] = {{false, kViewColorHandle}, {true, kViewColorHandleHover}};
  for (const Case& c : cases) {
    bd->SetHighlight(c.highlight);
    const std::vector<DrawOp> expected = {PenOp{bd->GetViewColor(c.colour)},
                                          MatrixOp{DrawSpace::Matrix, painter_->GetMg(), painter_->GetGUID(), 0},
                                          HandleOp{{100, 0, 0}, kHandleBig}};
    EXPECT_EQ(DrawView(doc_, bd).PassOps(painter_->GetGUID(), kDrawPassHandles), expected);
  }
}

// A viewport shows a polygon object in its display colour when that is on, else in its
// material's colour (the object's texture tag, or the tag of the generator whose cache holds
// it), else grey.
TEST_F(ViewTest, ScenePolygonsTakeTheirDisplayOrMaterialColour) {
  BaseMaterial* red = InsertColourMaterial({0.9, 0.1, 0.1});
  BaseMaterial* shaded = BaseMaterial::Alloc(kMaterialStandard);
  shaded->SetChannelState(0, true);
  BaseShader* colour = BaseShader::Alloc(kShaderColor);
  colour->GetDataInstance()->SetVector(1000, {0.2, 0.4, 0.6});
  colour->GetDataInstance()->SetFloat(1001, 0.5);
  shaded->InsertShader(colour);
  shaded->GetDataInstance()->SetLink(8000, colour);
  doc_->InsertMaterial(shaded);
  struct Case {
    const char* name;
    BaseMaterial* material;
    bool display_colour;
    Vector expected;
  };
  const Case cases[] = {
      {"no material", nullptr, false, {0.6, 0.6, 0.6}},
      {"material colour", red, false, {0.9, 0.1, 0.1}},
      {"colour shader", shaded, false, {0.1, 0.2, 0.3}},
      {"display colour over the material", red, true, {0.1, 0.8, 0.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* sheet = BaseObject::Alloc(kSheet);  // a generator: its tags dress its cache
    doc_->InsertObject(sheet, nullptr, nullptr);
    if (c.material) sheet->MakeTag(kTagTexture)->GetDataInstance()->SetLink(1010, c.material);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    if (c.display_colour) {
      sheet->GetCache()->GetDataInstance()->SetInt32(kObjectDisplayColourMode, kObjectDisplayColourOn);
      sheet->GetCache()->GetDataInstance()->SetVector(kObjectDisplayColour, {0.1, 0.8, 0.3});
    }
    const std::vector<MeshOp> meshes = DrawView(doc_, doc_->GetActiveBaseDraw()).All<MeshOp>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_NEAR(Length(meshes[0].colour - c.expected), 0, 1e-12);
    sheet->Remove();
    BaseObject::Free(sheet);
  }
}

// A camera projection lays its picture over exactly the part of the mesh that its camera
// sees, whatever the film offsets; the corners carry the picture point they show.
TEST_F(ViewTest, ACameraProjectionCoversOnlyWhatItsCameraSees) {
  BaseMaterial* red = InsertColourMaterial({0.9, 0.1, 0.1});
  BaseObject* camera = InsertFloorProjectedByCamera(red).camera;
  struct Case {
    const char* name;
    Float offset_x, offset_y;  // film offsets: picture widths to the right, heights upwards
    Float x0, x1, y0, y1;      // the part of the floor the camera sees
  } cases[] = {
      {"centred", 0, 0, -100, 0, -50, 50},
      {"shifted right", 0.25, 0, -75, 25, -50, 50},
      {"shifted up, cut by the floor's edge", 0, 0.75, -100, 0, 25, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->GetDataInstance()->SetFloat(1118, c.offset_x);
    camera->GetDataInstance()->SetFloat(1119, c.offset_y);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    const std::vector<MeshOp> meshes = DrawView(doc_, doc_->GetActiveBaseDraw()).All<MeshOp>();
    ASSERT_EQ(meshes.size(), 1u);
    const MeshOp& mesh = meshes[0];
    EXPECT_NEAR(Length(mesh.colour - Vector{0.6, 0.6, 0.6}), 0, 1e-12) << "the projection is not the object's colour";
    ASSERT_EQ(mesh.projections.size(), 1u);
    const MeshProjection& pr = mesh.projections[0];
    EXPECT_EQ(pr.image, nullptr);
    EXPECT_NEAR(Length(pr.colour - Vector{0.9, 0.1, 0.1}), 0, 1e-12);
    EXPECT_TRUE(pr.lit);
    ASSERT_EQ(pr.triangles.size(), pr.coords.size());
    ASSERT_EQ(pr.triangles.size() % 3, 0u);
    Float area = 0;
    for (std::size_t i = 0; i < pr.triangles.size(); i += 3)
      area += 0.5 * Length(Cross(pr.triangles[i + 1] - pr.triangles[i], pr.triangles[i + 2] - pr.triangles[i]));
    EXPECT_NEAR(area, (c.x1 - c.x0) * (c.y1 - c.y0), 1e-6) << "the seen part, whole";
    for (std::size_t i = 0; i < pr.triangles.size(); ++i) {
      const Vector w = pr.triangles[i], st = pr.coords[i];
      ASSERT_NEAR(w.z, 1000, 1e-9) << "nothing behind the camera";
      EXPECT_GE(w.x, c.x0 - 1e-9);
      EXPECT_LE(w.x, c.x1 + 1e-9);
      EXPECT_GE(w.y, c.y0 - 1e-9);
      EXPECT_LE(w.y, c.y1 + 1e-9);
      // The picture point: (0, 0) at the top left of the camera's picture, (1, 1) bottom right.
      const Float left = -100 + 100 * c.offset_x, top = 50 + 100 * c.offset_y;
      ASSERT_GT(st.z, 0);
      EXPECT_NEAR(st.x / st.z, (w.x - left) / 100, 1e-9);
      EXPECT_NEAR(st.y / st.z, (top - w.y) / 100, 1e-9);
    }
  }
}

// The shared points a mesh keeps between frames for its projections follow each edit of its
// points in the next frame, and serve a camera that moved. The floor and camera of the test
// above, the frames in turn: centred (the seen part x in [-100, 0], y in [-50, 50]: 10,000);
// the picture shifted right by a quarter (x in [-75, 25]: 10,000); the floor's front square
// moved 60 to the right (x in [-40, 160]: seen x in [-40, 25], 6,500); the picture centred again
// (x in [-40, 0]: 4,000).
TEST_F(ViewTest, AProjectionFollowsAnEditOfItsMeshPointsInTheNextFrame) {
  BaseMaterial* red = InsertColourMaterial({0.9, 0.1, 0.1});
  const auto [floor, camera] = InsertFloorProjectedByCamera(red);
  struct Frame {
    const char* name;
    Float offset_x;
    Float move_points;  // added to the front square's x before the frame
    Float x0, x1, area;
  } frames[] = {
      {"centred", 0, 0, -100, 0, 10000},
      {"the picture shifted right", 0.25, 0, -75, 25, 10000},
      {"the floor's points moved", 0.25, 60, -40, 25, 6500},
      {"the picture centred over the moved floor", 0, 0, -40, 0, 4000},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    camera->GetDataInstance()->SetFloat(1118, f.offset_x);
    if (f.move_points != 0) {
      for (int i = 0; i < 4; ++i) floor->GetPointW()[i].x += f.move_points;
      floor->Message(kMsgUpdate);
    }
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    const std::vector<MeshOp> meshes = DrawView(doc_, doc_->GetActiveBaseDraw()).All<MeshOp>();
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0].projections.size(), 1u);
    const MeshProjection& pr = meshes[0].projections[0];
    Float area = 0;
    for (std::size_t i = 0; i + 2 < pr.triangles.size(); i += 3)
      area += 0.5 * Length(Cross(pr.triangles[i + 1] - pr.triangles[i], pr.triangles[i + 2] - pr.triangles[i]));
    EXPECT_NEAR(area, f.area, 1e-6);
    for (const Vector& w : pr.triangles) {
      EXPECT_GE(w.x, f.x0 - 1e-9);
      EXPECT_LE(w.x, f.x1 + 1e-9);
    }
  }
}

// A plug-in shader whose viewport pictures are squares of 2^exponent pixels, 512 asked for.
constexpr Int32 kSquareShader = 990411;
class SquareShader : public ShaderData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<SquareShader>(); }
  bool GetGLImageSize(BaseShader*, Int32 exponent, bool, Int32* width, Int32* height) override {
    *width = *height = 1 << exponent;
    return true;
  }
  bool InitGLImage(BaseShader*, BaseDocument*, BaseBitmap* bmp, bool) override { return bmp->GetBw() > 0; }
};

// A camera-projection texture tag on the object: the material thrown by the camera.
void ProjectThrough(BaseObject* obj, BaseMaterial* mat, BaseObject* camera) {
  BaseContainer* tag = obj->MakeTag(kTagTexture)->GetDataInstance();
  tag->SetInt32(1004, 8);
  tag->SetLink(1010, mat);
  tag->SetLink(1017, camera);
  tag->SetFloat(1018, 1.0);
}

// The 10 m square wall at z = 10 m, facing a view from the origin along +z.
PolygonObject* InsertFacingWall(BaseDocument* doc) {
  PolygonObject* wall = PolygonObject::Alloc(4, 1);
  Vector* p = wall->GetPointW();
  p[0] = {-500, -500, 1000}, p[1] = {-500, 500, 1000}, p[2] = {500, 500, 1000}, p[3] = {500, -500, 1000};
  wall->GetPolygonW()[0] = {0, 1, 2, 3};
  doc->InsertObject(wall, nullptr, nullptr);
  return wall;
}

// A material showing a square shader's picture self-lit (its shader allocated: not null).
BaseMaterial* InsertSquareMaterial(BaseDocument* doc) {
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetChannelState(0, false);
  mat->SetChannelState(1, true);
  BaseShader* sh = BaseShader::Alloc(kSquareShader);
  if (!sh) return nullptr;
  mat->InsertShader(sh);
  mat->GetDataInstance()->SetLink(8002, sh);
  doc->InsertMaterial(mat);
  return mat;
}

// The pictures of a view share a budget of 8 frame layers (at 1000 x 1000: 8,000,000 pixels):
// 40 pictures that fill a wall filling the view need 1000 pixels each (512 at most, the size
// asked for), one small picture 50; 40 x 512^2 + 64^2 = 10,489,856 pass the budget, halving the
// needs (500 and 25: 40 x 512^2 + 32^2, still over) and again (250 and 12.5: 40 x 256^2 + 32^2 =
// 2,622,464) fits. The large pictures stay finer than the small one.
TEST_F(ViewTest, ManyLargePicturesShareTheViewsBudgetAtALowerResolution) {
  ASSERT_TRUE(RegisterShaderPlugin(kSquareShader, "Square", 0, SquareShader::Alloc, "", nullptr, 0));
  painter_->Remove();
  BaseObject::Free(painter_);
  // The view from the origin along +z, tangent 0.5 each way: the 10 m wall at 10 m fills it.
  PolygonObject* wall = InsertFacingWall(doc_);
  constexpr int kLarge = 40;
  for (int i = 0; i <= kLarge; ++i) {
    BaseMaterial* mat = InsertSquareMaterial(doc_);
    ASSERT_NE(mat, nullptr);
    // From the origin too: aperture 36 over focal length 36 covers the wall, over 720 a 50 cm square.
    BaseObject* projecting = BaseObject::Alloc(kObjectCamera);
    projecting->GetDataInstance()->SetFloat(500, i < kLarge ? 36 : 720);
    projecting->GetDataInstance()->SetFloat(1006, 36);
    doc_->InsertObject(projecting, nullptr, nullptr);
    ProjectThrough(wall, mat, projecting);
  }
  InsertEye(1000);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const std::vector<MeshOp> meshes = DrawView(doc_, bd).All<MeshOp>();
  ASSERT_EQ(meshes.size(), 1u);
  ASSERT_EQ(meshes[0].projections.size(), std::size_t(kLarge + 1));
  for (std::size_t i = 0; i < meshes[0].projections.size(); ++i) {
    const MeshProjection& pr = meshes[0].projections[i];
    ASSERT_NE(pr.image, nullptr) << i;
    Float area = 0;
    for (std::size_t k = 0; k + 2 < pr.triangles.size(); k += 3)
      area += 0.5 * Length(Cross(pr.triangles[k + 1] - pr.triangles[k], pr.triangles[k + 2] - pr.triangles[k]));
    const bool large = area > 500 * 500;  // the whole wall (10 m square) or the 50 cm square
    const Int32 side = large ? 256 : 32;
    EXPECT_EQ(pr.image->GetBw(), side) << i;
    EXPECT_EQ(pr.image->GetBh(), side) << i;
  }
  BaseBitmap* out = BaseBitmap::Alloc();
  EXPECT_TRUE(RenderView(doc_, bd, out));
  BaseBitmap::Free(out);
}

// Each camera and material projects once over a mesh, from its first tag, in the tags' order,
// however many tags the mesh has (a screen under a show has one per projector): n materials
// each linked by two tags with the same camera give n projections in the materials' order.
TEST_F(ViewTest, EachCameraAndMaterialProjectsOnceInTheOrderOfTheirFirstTags) {
  BaseMaterial* first = InsertColourMaterial({0, 0.5, 0.5});
  const auto [floor, camera] = InsertFloorProjectedByCamera(first);
  for (const Int32 n : {3, 12}) {  // 6 and 24 tags
    SCOPED_TRACE(n);
    for (BaseTag* tag = floor->GetFirstTag(); tag;) {
      BaseTag* next = tag->GetNext();
      tag->Remove();
      BaseTag::Free(tag);
      tag = next;
    }
    std::vector<BaseMaterial*> mats;
    for (Int32 i = 0; i < n; ++i) mats.push_back(InsertColourMaterial({Float(i) / 16, 0.5, 0.5}));
    for (Int32 round = 0; round < 2; ++round)
      for (Int32 i = 0; i < n; ++i) {
        // The second round in the opposite order: each pair's first tag stays in the first round.
        ProjectThrough(floor, mats[std::size_t(round == 0 ? i : n - 1 - i)], camera);
      }
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<MeshOp> meshes = DrawView(doc_, doc_->GetActiveBaseDraw()).All<MeshOp>();
      ASSERT_EQ(meshes.size(), 1u);
      ASSERT_EQ(meshes[0].projections.size(), std::size_t(n)) << "frame " << frame;
      for (Int32 i = 0; i < n; ++i)
        EXPECT_NEAR(Length(meshes[0].projections[std::size_t(i)].colour - Vector{Float(i) / 16, 0.5, 0.5}), 0, 1e-12)
            << "frame " << frame << ", projection " << i;
    }
  }
}

// A plug-in shader whose viewport picture is filled with its colour (entry 1000).
constexpr Int32 kFillShader = 990412;
class FillShader : public ShaderData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<FillShader>(); }
  bool GetGLImageSize(BaseShader*, Int32 exponent, bool, Int32* width, Int32* height) override {
    *width = *height = 1 << std::min(exponent, 4);
    return true;
  }
  bool InitGLImage(BaseShader* sh, BaseDocument*, BaseBitmap* bmp, bool) override {
    const Vector c = sh->GetDataInstance()->GetVector(1000) * 255;
    for (Int32 y = 0; y < bmp->GetBh(); ++y)
      for (Int32 x = 0; x < bmp->GetBw(); ++x) bmp->SetPixel(x, y, Int32(c.x + 0.5), Int32(c.y + 0.5), Int32(c.z + 0.5));
    return true;
  }
};

// The view keeps a plug-in shader's picture between frames, yet each change of the shader's or
// the material's container shows in the next frame, told or not. A 4 m wall at 10 m turned 60
// degrees about y, through its UVW coordinates in a material whose colour channel shows the
// shader's picture (200, 40, 40). Lit, the wall's shade is 0.25 + 0.75 cos 60 = 0.625 (the key
// light, from (-1, 3.5, -1) / 3.775, is behind it: (0.866, 0, -0.5) . key < 0): (125, 25, 25);
// self-lit it shows the picture as it is.
TEST_F(ViewTest, AKeptPluginPictureGivesWayToEachChangeOfItsShaderOrMaterial) {
  ASSERT_TRUE(RegisterShaderPlugin(kFillShader, "Fill", 0, FillShader::Alloc, "", nullptr, 0));
  painter_->Remove();
  BaseObject::Free(painter_);
  InsertEye(200);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  struct Case {
    const char* name;
    void (*change)(BaseMaterial* mat, BaseShader* sh);
    Int32 rgb[3];
  };
  const Case cases[] = {
      {"nothing", [](BaseMaterial*, BaseShader*) {}, {125, 25, 25}},
      {"the shader's colour set in place",
       [](BaseMaterial*, BaseShader* sh) { sh->GetDataInstance()->SetVector(1000, Vector{40, 200, 40} * (1.0 / 255)); },
       {25, 125, 25}},
      // The same shader shown, now through the luminance channel: self-lit.
      {"the luminance channel on",
       [](BaseMaterial* mat, BaseShader* sh) {
         mat->GetDataInstance()->SetBool(kMaterialChannelState + 1, true);
         mat->GetDataInstance()->SetLink(8002, sh);
       },
       {200, 40, 40}},
  };
  const Float c = 200 * 0.5, s = 200 * 0.8660254037844386;  // the wall's half width along (cos 60, 0, sin 60)
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
    mat->SetChannelState(0, true);
    BaseShader* sh = BaseShader::Alloc(kFillShader);
    ASSERT_NE(sh, nullptr);
    sh->GetDataInstance()->SetVector(1000, Vector{200, 40, 40} * (1.0 / 255));
    mat->InsertShader(sh);
    mat->GetDataInstance()->SetLink(8000, sh);
    doc_->InsertMaterial(mat);
    PolygonObject* wall = PolygonObject::Alloc(4, 1);
    Vector* p = wall->GetPointW();
    p[0] = {-c, 200, 1000 - s}, p[1] = {c, 200, 1000 + s}, p[2] = {c, -200, 1000 + s}, p[3] = {-c, -200, 1000 - s};
    wall->GetPolygonW()[0] = {0, 1, 2, 3};
    UVWTag* uvw = UVWTag::Alloc(1);
    uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    wall->InsertTag(uvw);
    wall->MakeTag(kTagTexture)->GetDataInstance()->SetLink(1010, mat);
    doc_->InsertObject(wall, nullptr, nullptr);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    BaseBitmap* out = BaseBitmap::Alloc();
    auto expect_centre = [&](const Int32* rgb, const char* frame) {
      Int32 r = 0, g = 0, b = 0;
      out->GetPixel(100, 100, &r, &g, &b);
      EXPECT_NEAR(r, rgb[0], 3) << frame;
      EXPECT_NEAR(g, rgb[1], 3) << frame;
      EXPECT_NEAR(b, rgb[2], 3) << frame;
    };
    const Int32 before[3] = {125, 25, 25};
    for (const char* frame : {"first frame", "second frame"}) {
      ASSERT_TRUE(RenderView(doc_, bd, out));
      expect_centre(before, frame);
    }
    k.change(mat, sh);
    ASSERT_TRUE(RenderView(doc_, bd, out));
    expect_centre(k.rgb, "after the change");
    BaseBitmap::Free(out);
    wall->Remove();
    BaseObject* gone = wall;
    BaseObject::Free(gone);
  }
}

// A projected picture's size follows what its projection needs in each frame: a camera at the
// eye throwing over the 10 m wall that fills the 1000-pixel view needs 1000 pixels (more than
// the 512 asked for: 512); zoomed to focal length 720 (a 50 cm square, 50 pixels) it needs 64;
// zoomed back, 512 again.
TEST_F(ViewTest, AProjectedPictureSizeFollowsItsCamerasZoomInTheNextFrame) {
  ASSERT_TRUE(RegisterShaderPlugin(kSquareShader, "Square", 0, SquareShader::Alloc, "", nullptr, 0));
  painter_->Remove();
  BaseObject::Free(painter_);
  PolygonObject* wall = InsertFacingWall(doc_);
  BaseMaterial* mat = InsertSquareMaterial(doc_);
  ASSERT_NE(mat, nullptr);
  BaseObject* projecting = BaseObject::Alloc(kObjectCamera);
  projecting->GetDataInstance()->SetFloat(1006, 36);
  doc_->InsertObject(projecting, nullptr, nullptr);
  ProjectThrough(wall, mat, projecting);
  InsertEye(1000);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  for (const auto& [focal, side] : {std::pair{36.0, 512}, std::pair{720.0, 64}, std::pair{36.0, 512}}) {
    SCOPED_TRACE(focal);
    projecting->GetDataInstance()->SetFloat(500, focal);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<MeshOp> meshes = DrawView(doc_, bd).All<MeshOp>();
      ASSERT_EQ(meshes.size(), 1u);
      ASSERT_EQ(meshes[0].projections.size(), 1u);
      const MeshProjection& pr = meshes[0].projections[0];
      ASSERT_NE(pr.image, nullptr);
      EXPECT_EQ(pr.image->GetBw(), side) << "frame " << frame;
      EXPECT_EQ(pr.image->GetBh(), side) << "frame " << frame;
    }
  }
}

// A picture of four coloured quadrants (red, green over blue, yellow) saved in the folder.
void SaveQuadrants(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_EQ(picture->Init(4, 4, 24), kImageOk);
  const Int32 quadrants[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 0}}};  // [bottom][right]
  for (Int32 y = 0; y < 4; ++y)
    for (Int32 x = 0; x < 4; ++x) {
      const Int32* c = quadrants[y / 2][x / 2];
      picture->SetPixel(x, y, c[0], c[1], c[2]);
    }
  ASSERT_EQ(picture->Save(Filename(file)), kImageOk);
  BaseBitmap::Free(picture);
}

// The picture's quadrants thrown by a camera onto a wall: inside the camera's picture the view
// shows them (self-lit, unshaded), outside it the wall's own material.
TEST_F(ViewTest, AProjectedPictureShowsInsideItsCameraAndTheMaterialColourOutside) {
  const auto dir = std::filesystem::temp_directory_path() / ("view_projection_" + std::to_string(::getpid()));
  SaveQuadrants(dir / "card.png");
  doc_->SetDocumentPath(Filename(dir));
  BaseMaterial* slide = BaseMaterial::Alloc(kMaterialStandard);
  slide->SetChannelState(0, false);
  slide->SetChannelState(1, true);
  BaseShader* bitmap = BaseShader::Alloc(kShaderBitmap);
  bitmap->GetDataInstance()->SetFilename(1000, Filename("card.png"));
  slide->InsertShader(bitmap);
  slide->GetDataInstance()->SetLink(8002, bitmap);
  doc_->InsertMaterial(slide);
  BaseMaterial* wall_colour = InsertColourMaterial({0.2, 0.4, 0.8});
  // The view looks from the origin along +z (tangent 0.5 each way: 1000 cm over 200 pixels at
  // 10 m); the wall is 4 m square at 10 m; the projecting camera covers its middle 2 m.
  painter_->Remove();
  BaseObject::Free(painter_);
  PolygonObject* wall = InsertWall(wall_colour);
  BaseObject* projecting = BaseObject::Alloc(kObjectCamera);
  projecting->GetDataInstance()->SetFloat(500, 180);
  projecting->GetDataInstance()->SetFloat(1006, 36);
  doc_->InsertObject(projecting, nullptr, nullptr);
  ProjectThrough(wall, slide, projecting);
  InsertEye(200);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseBitmap* out = BaseBitmap::Alloc();
  ASSERT_TRUE(RenderView(doc_, bd, out));
  const struct {
    const char* name;
    Int32 x, y;
    Int32 r, g, b;
  } pixels[] = {
      {"top left quadrant", 90, 90, 255, 0, 0},      {"top right quadrant", 110, 90, 0, 255, 0},
      {"bottom left quadrant", 90, 110, 0, 0, 255},  {"bottom right quadrant", 110, 110, 255, 255, 0},
      {"left of the picture", 70, 100, 51, 102, 204}, {"below the picture", 100, 130, 51, 102, 204},
      {"beside the wall", 150, 100, 76, 76, 82},
  };
  for (const auto& px : pixels) {
    Int32 r = 0, g = 0, b = 0;
    out->GetPixel(px.x, px.y, &r, &g, &b);
    EXPECT_NEAR(r, px.r, 3) << px.name;
    EXPECT_NEAR(g, px.g, 3) << px.name;
    EXPECT_NEAR(b, px.b, 3) << px.name;
  }
  // Drawn again (the projection kept over the wall's same points), then with the projecting
  // camera 1 m to the left: the picture's middle 2 m (40 pixels, 79.5 to 119.5) moves 20 pixels
  // left, to 59.5 to 99.5 about 79.5.
  const struct {
    const char* name;
    Vector camera;
    Int32 x, y;
    Int32 r, g, b;
  } frames[] = {
      {"again, top right quadrant", {0, 0, 0}, 110, 90, 0, 255, 0},
      {"moved, the old top right quadrant", {-100, 0, 0}, 110, 90, 51, 102, 204},
      {"moved, the new top left quadrant", {-100, 0, 0}, 70, 90, 255, 0, 0},
      {"moved, the new bottom right quadrant", {-100, 0, 0}, 90, 110, 255, 255, 0},
  };
  for (const auto& f : frames) {
    projecting->SetRelPos(f.camera);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    ASSERT_TRUE(RenderView(doc_, bd, out));
    Int32 r = 0, g = 0, b = 0;
    out->GetPixel(f.x, f.y, &r, &g, &b);
    EXPECT_NEAR(r, f.r, 3) << f.name;
    EXPECT_NEAR(g, f.g, 3) << f.name;
    EXPECT_NEAR(b, f.b, 3) << f.name;
  }
  BaseBitmap::Free(out);
  std::filesystem::remove_all(dir);
}

// The view keeps its meshes between drawings, yet an edit of the points, a move of the
// object and a change of its material each show in the next frame. The eye looks along +z from
// the origin, 200 pixels over 1000 cm at 10 m (5 cm a pixel, the centre at 99.5); the wall is
// 4 m square at 10 m, pixels 59.5 to 139.5, in the material's (0.2, 0.4, 0.8): (51, 102, 204)
// facing the headlight. Moved 400 cm right it spans pixels 139.5 to 219.5: the centre shows
// the background (0.3, 0.3, 0.32: (76, 76, 82)) and pixel 160 the wall.
TEST_F(ViewTest, AnEditAMoveAndAMaterialChangeEachShowInTheNextFrame) {
  painter_->Remove();
  BaseObject::Free(painter_);
  BaseMaterial* mat = InsertColourMaterial({0.2, 0.4, 0.8});
  InsertEye(200);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  struct Case {
    const char* name;
    void (*change)(PolygonObject* wall, BaseMaterial* mat);
    Int32 x;
    Int32 r, g, b;
  };
  const Case cases[] = {
      {"nothing changed", [](PolygonObject*, BaseMaterial*) {}, 100, 51, 102, 204},
      {"points edited",
       [](PolygonObject* wall, BaseMaterial*) {
         for (Int32 i = 0; i < 4; ++i) wall->GetPointW()[i].x += 400;
         wall->Message(kMsgUpdate);
       },
       160, 51, 102, 204},
      {"points edited, the centre", [](PolygonObject* wall, BaseMaterial*) {
         for (Int32 i = 0; i < 4; ++i) wall->GetPointW()[i].x += 400;
         wall->Message(kMsgUpdate);
       }, 100, 76, 76, 82},
      {"object moved", [](PolygonObject* wall, BaseMaterial*) { wall->SetRelPos({400, 0, 0}); }, 160, 51, 102, 204},
      {"object moved, the centre", [](PolygonObject* wall, BaseMaterial*) { wall->SetRelPos({400, 0, 0}); }, 100, 76,
       76, 82},
      {"material changed",
       [](PolygonObject*, BaseMaterial* m) { m->SetParameter(DescID(2100), GeData(Vector{0.8, 0.4, 0.2})); }, 100, 204,
       102, 51},
  };
  BaseBitmap* out = BaseBitmap::Alloc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mat->GetDataInstance()->SetVector(2100, {0.2, 0.4, 0.8});
    PolygonObject* wall = InsertWall(mat);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    // Two frames, the second from what the first kept.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(RenderView(doc_, bd, out));
      Int32 r = 0, g = 0, b = 0;
      out->GetPixel(100, 100, &r, &g, &b);
      EXPECT_NEAR(r, 51, 2);
      EXPECT_NEAR(g, 102, 2);
      EXPECT_NEAR(b, 204, 2);
    }
    c.change(wall, mat);
    ASSERT_TRUE(RenderView(doc_, bd, out));
    Int32 r = 0, g = 0, b = 0;
    out->GetPixel(c.x, 100, &r, &g, &b);
    EXPECT_NEAR(r, c.r, 2);
    EXPECT_NEAR(g, c.g, 2);
    EXPECT_NEAR(b, c.b, 2);
    BaseObject* gone = wall;
    BaseObject::Free(gone);
  }
  BaseBitmap::Free(out);
}

constexpr Int32 kHud = 990220;

// Draws a HUD: its bitmap over the screen's top left 20 x 20 pixels and its text in yellow at
// (60, 150).
class Hud : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Hud>(); }
  bool Init(GeListNode*, bool) override {
    bitmap = BaseBitmap::Alloc();
    return bitmap && bitmap->Init(2, 2, 24) == kImageOk;
  }
  ~Hud() override { BaseBitmap::Free(bitmap); }
  Int32 Draw(BaseObject*, Int32 pass, BaseDraw* bd, BaseDrawHelp*) override {
    if (pass != kDrawPassObject) return kDrawResultSkip;
    ++draws;
    bd->SetScreenMatrix();
    bd->DrawBitmap(bitmap, 0, 0, 20, 20);
    bd->SetPen({1, 1, 0});
    bd->DrawText(text, 60, 150);
    return kDrawResultOk;
  }
  void Fill(Int32 r, Int32 g, Int32 b) {
    for (Int32 y = 0; y < 2; ++y)
      for (Int32 x = 0; x < 2; ++x) bitmap->SetPixel(x, y, r, g, b);
  }
  BaseBitmap* bitmap = nullptr;
  String text{"Lux 120"};
  Int32 draws = 0;
};

// An unchanged view is answered from the picture its last frame kept, yet each change shows in
// the next frame (an edit of the points, a move and a material change: the test above): a
// plug-in's bitmap changed in place, the camera moved, the view resized, the HUD's text, an
// undo. The scene of the test above (the wall in (51, 102, 204) over pixels 59.5 to 139.5 both
// ways, the background (76, 76, 82)), with a HUD of a red bitmap and a text below the wall.
TEST_F(ViewTest, AKeptPictureGivesWayToEachChangeInTheNextFrame) {
  RegisterObjectPlugin(kHud, "Hud", 0, Hud::Alloc, "", nullptr, 0);
  painter_->Remove();
  BaseObject::Free(painter_);
  struct Scene {
    BaseDocument* doc;
    BaseDraw* bd;
    BaseObject* eye;
    PolygonObject* wall;
    Hud* hud;
    BaseBitmap* out;
  };
  struct Case {
    const char* name;
    void (*change)(Scene&);
    Int32 x, y;
    Int32 before[3], after[3];
  };
  const Case cases[] = {
      {"nothing", [](Scene&) {}, 100, 100, {51, 102, 204}, {51, 102, 204}},
      {"the bitmap's pixels changed in place", [](Scene& s) { s.hud->Fill(0, 255, 0); }, 10, 10, {255, 0, 0},
       {0, 255, 0}},
      // 5 cm a pixel at 10 m: the camera 4 m to the right shows the wall 80 pixels to the left,
      // over -20.5 to 59.5.
      {"the camera moved", [](Scene& s) { s.eye->SetRelPos({400, 0, 0}); }, 40, 100, {76, 76, 82}, {51, 102, 204}},
      {"the camera moved, the centre", [](Scene& s) { s.eye->SetRelPos({400, 0, 0}); }, 100, 100, {51, 102, 204},
       {76, 76, 82}},
      // Twice as wide, twice the pixels per unit (the field of view keeps its width): 2.5 cm a
      // pixel, the wall 160 pixels about (199.5, 99.5), x 119.5 to 279.5 and y 19.5 to 179.5.
      {"the view resized", [](Scene& s) { s.bd->SetFrame(400, 200); }, 130, 30, {76, 76, 82}, {51, 102, 204}},
      {"the HUD's text gone", [](Scene& s) { s.hud->text = String(""); }, 150, 100, {76, 76, 82}, {76, 76, 82}},
      // The points moved 4 m right (the centre shows the background), then the move undone.
      {"an undo",
       [](Scene& s) {
         s.doc->StartUndo();
         s.doc->AddUndo(kUndoChange, s.wall);
         s.doc->EndUndo();
         for (Int32 i = 0; i < 4; ++i) s.wall->GetPointW()[i].x += 400;
         s.wall->Message(kMsgUpdate);
         ASSERT_TRUE(s.doc->ExecutePasses(false, true, true));
         ASSERT_TRUE(RenderView(s.doc, s.bd, s.out));
         Int32 r = 0, g = 0, b = 0;
         s.out->GetPixel(100, 100, &r, &g, &b);
         EXPECT_EQ(r, 76) << "moved";
         ASSERT_TRUE(s.doc->DoUndo());
       },
       100, 100, {51, 102, 204}, {51, 102, 204}},
  };
  // The pixels of the text's box (at most 80 x 20 pixels from its top left) not the background.
  auto text_lit = [](const BaseBitmap* bmp) {
    Int32 lit = 0;
    for (Int32 y = 150; y < 170; ++y)
      for (Int32 x = 60; x < 140; ++x) {
        Int32 r = 0, g = 0, b = 0;
        bmp->GetPixel(x, y, &r, &g, &b);
        lit += r != 76 || g != 76 || b != 82;
      }
    return lit;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseMaterial* mat = InsertColourMaterial({0.2, 0.4, 0.8});
    BaseObject* eye = BaseObject::Alloc(kObjectCamera);
    doc_->InsertObject(eye, nullptr, nullptr);
    PolygonObject* wall = InsertWall(mat);
    BaseObject* hud_object = BaseObject::Alloc(kHud);
    doc_->InsertObject(hud_object, nullptr, nullptr);
    Hud* hud = hud_object->GetNodeData<Hud>();
    hud->Fill(255, 0, 0);
    BaseDraw* bd = doc_->GetActiveBaseDraw();
    bd->SetSceneCamera(eye);
    bd->SetFrame(200, 200);
    BaseBitmap* out = BaseBitmap::Alloc();
    Scene scene{doc_, bd, eye, wall, hud, out};
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    // Two frames, the second answered from the first.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(RenderView(doc_, bd, out));
      Int32 r = 0, g = 0, b = 0;
      out->GetPixel(c.x, c.y, &r, &g, &b);
      EXPECT_NEAR(r, c.before[0], 2) << "frame " << frame;
      EXPECT_NEAR(g, c.before[1], 2) << "frame " << frame;
      EXPECT_NEAR(b, c.before[2], 2) << "frame " << frame;
      EXPECT_GT(text_lit(out), 20) << "frame " << frame;
    }
    c.change(scene);
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    const Int32 draws = hud->draws;
    ASSERT_TRUE(RenderView(doc_, bd, out));
    EXPECT_EQ(hud->draws, draws + 1) << "the plug-in draws every frame";
    Int32 r = 0, g = 0, b = 0;
    out->GetPixel(c.x, c.y, &r, &g, &b);
    EXPECT_NEAR(r, c.after[0], 2);
    EXPECT_NEAR(g, c.after[1], 2);
    EXPECT_NEAR(b, c.after[2], 2);
    if (hud->text.IsEmpty()) {
      EXPECT_EQ(text_lit(out), 0);
    }
    BaseBitmap::Free(out);
    for (BaseObject* gone : {static_cast<BaseObject*>(wall), eye, hud_object}) {
      gone->Remove();
      BaseObject::Free(gone);
    }
  }
}

// A mesh with UVW coordinates whose material shows no picture (its colour alone) keeps its points
// between drawings, as every mesh that did not change: its revision stays.
TEST_F(ViewTest, AMeshWithUvwCoordinatesAndAColourMaterialKeepsItsRevision) {
  BaseMaterial* mat = InsertColourMaterial({0.2, 0.4, 0.8});
  PolygonObject* wall = PolygonObject::Alloc(4, 1);
  Vector* p = wall->GetPointW();
  p[0] = {-200, -200, 1000}, p[1] = {-200, 200, 1000}, p[2] = {200, 200, 1000}, p[3] = {200, -200, 1000};
  wall->GetPolygonW()[0] = {0, 1, 2, 3};
  UVWTag* uvw = UVWTag::Alloc(1);
  uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  wall->InsertTag(uvw);
  wall->MakeTag(kTagTexture)->GetDataInstance()->SetLink(1010, mat);
  doc_->InsertObject(wall, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  auto revision = [&] {
    const std::vector<MeshOp> meshes = DrawView(doc_, bd).All<MeshOp>();
    return meshes.size() == 1 ? meshes[0].revision : 0;
  };
  const UInt64 first = revision();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(revision(), first);
  EXPECT_EQ(revision(), first);
}

// A top view framed on some objects shows them large, the floor they stand on filling the
// picture; framed on the whole scene the floor's size decides and they shrink to a speck.
TEST_F(ViewTest, ATopViewFramedOnObjectsShowsThemLargeOverTheFloor) {
  painter_->Remove();
  BaseObject::Free(painter_);
  // A square of side s at height y, in one display colour.
  const auto square = [&](Float s, Float y, Vector colour) {
    PolygonObject* q = PolygonObject::Alloc(4, 1);
    Vector* p = q->GetPointW();
    p[0] = {-s / 2, y, -s / 2}, p[1] = {-s / 2, y, s / 2}, p[2] = {s / 2, y, s / 2}, p[3] = {s / 2, y, -s / 2};
    q->GetPolygonW()[0] = {0, 1, 2, 3};
    q->GetDataInstance()->SetInt32(kObjectDisplayColourMode, kObjectDisplayColourOn);
    q->GetDataInstance()->SetVector(kObjectDisplayColour, colour);
    doc_->InsertObject(q, nullptr, nullptr);
    return q;
  };
  square(2400, 0, {1, 0, 0});
  PolygonObject* table = square(100, 80, {0, 0, 1});
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  struct Case {
    bool on_table;
    Float least, most;  // the table's width as a share of the picture's height
  } cases[] = {{true, 0.4, 0.9}, {false, 0, 0.1}};
  for (const Case& c : cases) {
    BaseDraw* bd = doc_->GetBaseDraw(Int32(StandardView::Top));
    doc_->SetActiveBaseDraw(Int32(StandardView::Top));
    bd->SetFrame(320, 200);
    Vector min, max;
    ASSERT_TRUE(c.on_table ? GetObjectsBounds({table}, &min, &max) : GetSceneBounds(doc_, &min, &max));
    bd->FrameBox(min, max);
    BaseBitmap* out = BaseBitmap::Alloc();
    ASSERT_TRUE(RenderView(doc_, bd, out));
    Int32 left = 320, right = -1, background = 0;
    for (Int32 y = 0; y < 200; ++y)
      for (Int32 x = 0; x < 320; ++x) {
        Int32 r = 0, g = 0, b = 0;
        out->GetPixel(x, y, &r, &g, &b);
        if (b > 2 * r + 20) left = std::min(left, x), right = std::max(right, x);
        if (r == 76 && g == 76 && b == 82) ++background;  // the viewport's own grey
      }
    BaseBitmap::Free(out);
    const Float share = Float(right - left + 1) / 200;
    EXPECT_GE(share, c.least) << c.on_table;
    EXPECT_LE(share, c.most) << c.on_table;
    if (c.on_table) {
      EXPECT_EQ(background, 0) << "the floor fills the view";
    }
  }
  EXPECT_FALSE(GetObjectsBounds({}, nullptr, nullptr));
}

// A material whose colour channel shows a picture lays it on a wall through the wall's UVW
// coordinates (shaded: head on, at full strength); without coordinates the wall keeps the
// material's colour.
TEST_F(ViewTest, AUvMappedPictureShowsThroughTheUvwCoordinates) {
  const auto dir = std::filesystem::temp_directory_path() / ("view_uvw_" + std::to_string(::getpid()));
  SaveQuadrants(dir / "wall.png");
  doc_->SetDocumentPath(Filename(dir));
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  mat->SetChannelState(0, true);
  BaseShader* bitmap = BaseShader::Alloc(kShaderBitmap);
  bitmap->GetDataInstance()->SetFilename(1000, Filename("wall.png"));
  mat->InsertShader(bitmap);
  mat->GetDataInstance()->SetLink(8000, bitmap);
  doc_->InsertMaterial(mat);
  painter_->Remove();
  BaseObject::Free(painter_);
  InsertEye(200);
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  struct Case {
    const char* name;
    bool uvw;
    Int32 tl[3], br[3];  // the wall's top left and bottom right quarters
  } cases[] = {
      {"with UVW coordinates", true, {255, 0, 0}, {255, 255, 0}},
      {"without", false, {204, 204, 204}, {204, 204, 204}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wall fills the middle 2 m of the view at 10 m (80 pixels), its UV square upright.
    PolygonObject* wall = PolygonObject::Alloc(4, 1);
    Vector* p = wall->GetPointW();
    p[0] = {-200, 200, 1000}, p[1] = {200, 200, 1000}, p[2] = {200, -200, 1000}, p[3] = {-200, -200, 1000};
    wall->GetPolygonW()[0] = {0, 1, 2, 3};
    doc_->InsertObject(wall, nullptr, nullptr);
    wall->MakeTag(kTagTexture)->GetDataInstance()->SetLink(1010, mat);
    if (c.uvw) {
      UVWTag* uvw = UVWTag::Alloc(1);
      uvw->SetSlow(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
      wall->InsertTag(uvw);
    }
    ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
    BaseBitmap* out = BaseBitmap::Alloc();
    ASSERT_TRUE(RenderView(doc_, bd, out));
    for (const auto& [x, y, rgb] : {std::tuple{75, 75, c.tl}, std::tuple{125, 125, c.br}}) {
      Int32 r = 0, g = 0, b = 0;
      out->GetPixel(x, y, &r, &g, &b);
      EXPECT_NEAR(r, rgb[0], 3) << x << "," << y;
      EXPECT_NEAR(g, rgb[1], 3) << x << "," << y;
      EXPECT_NEAR(b, rgb[2], 3) << x << "," << y;
    }
    if (c.uvw) {
      // The picture file saved anew is read anew.
      BaseBitmap* grey = BaseBitmap::Alloc();
      ASSERT_EQ(grey->Init(4, 4, 24), kImageOk);
      for (Int32 y = 0; y < 4; ++y)
        for (Int32 x = 0; x < 4; ++x) grey->SetPixel(x, y, 100, 100, 100);
      ASSERT_EQ(grey->Save(Filename(dir / "wall.png")), kImageOk);
      BaseBitmap::Free(grey);
      std::filesystem::last_write_time(dir / "wall.png",
                                       std::filesystem::last_write_time(dir / "wall.png") + std::chrono::seconds(5));
      ASSERT_TRUE(RenderView(doc_, bd, out));
      Int32 r = 0, g = 0, b = 0;
      out->GetPixel(75, 75, &r, &g, &b);
      EXPECT_NEAR(r, 100, 3) << "the new picture";
    }
    BaseBitmap::Free(out);
    wall->Remove();
    BaseObject* gone = wall;
    BaseObject::Free(gone);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(ViewTest, ScenePolygonsComeFirstAlsoFromGeneratorCachesThenObjectsThenSceneHooks) {
  BaseObject* sheet = BaseObject::Alloc(kSheet);
  Matrix m;
  m.off = {0, 0, 1000};
  sheet->SetMl(m);
  doc_->InsertObject(sheet, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  const DrawList& list = DrawView(doc_, doc_->GetActiveBaseDraw());
  ASSERT_FALSE(list.ops.empty());
  const auto* mesh = std::get_if<MeshOp>(&list.ops.front());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->object, sheet->GetCache()->GetGUID());
  const std::vector<Vector> triangles = {{-100, -50, 1000}, {100, -50, 1000}, {100, 50, 1000},
                                         {-100, -50, 1000}, {100, 50, 1000}, {-100, 50, 1000}};
  EXPECT_EQ(mesh->triangles, triangles);
  const std::vector<Vector> edges = {{-100, -50, 1000}, {100, -50, 1000}, {100, -50, 1000}, {100, 50, 1000},
                                     {100, 50, 1000},   {-100, 50, 1000}, {-100, 50, 1000}, {-100, -50, 1000}};
  EXPECT_EQ(mesh->edges, edges);
  // Passes: the sheet and the painter (document order), then the scene hook.
  std::vector<PassOp> passes = list.All<PassOp>();
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0], (PassOp{DrawPassKind::Object, sheet->GetGUID(), kDrawPassObject}));
  EXPECT_EQ(passes[1], (PassOp{DrawPassKind::Object, painter_->GetGUID(), kDrawPassObject}));
  EXPECT_EQ(passes[2].kind, DrawPassKind::SceneHook);
  EXPECT_EQ(passes[2].pass, kDrawFlagsDrawPass);
  EXPECT_EQ(list.PassOps(passes[2].node, kDrawFlagsDrawPass).back(), DrawOp(Line2DOp{{0, 0, 0}, {9, 9, 0}}));
}

// Picking finds the objects under a pixel, nearest first, a cache's polygons picking their
// generator.
TEST_F(ViewTest, PickObjectsFindsTheObjectsUnderThePixelNearestFirst) {
  BaseObject* far = BaseObject::Alloc(kSheet);
  BaseObject* near = BaseObject::Alloc(kSheet);
  Matrix m;
  m.off = {0, 0, 1000};
  far->SetMl(m);
  m.off = {80, 0, 400};
  near->SetMl(m);
  doc_->InsertObject(far, nullptr, nullptr);
  doc_->InsertObject(near, nullptr, nullptr);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  bd->SetProjection(kProjectionPerspective);
  bd->GetEditorCamera()->SetMl(Matrix{});  // at the origin, looking along +Z
  auto pixel = [&](Vector world) { return bd->WS(world); };
  const Vector both = pixel({80, 0, 1000});  // the near sheet covers part of the far one
  const Vector only_far = pixel({-90, 0, 1000});
  const Vector none = pixel({0, 300, 1000});
  EXPECT_EQ(PickObjects(doc_, bd, Int32(both.x), Int32(both.y)), (std::vector<BaseObject*>{near, far}));
  EXPECT_EQ(PickObjects(doc_, bd, Int32(only_far.x), Int32(only_far.y)), (std::vector<BaseObject*>{far}));
  EXPECT_TRUE(PickObjects(doc_, bd, Int32(none.x), Int32(none.y)).empty());
}

// The host's default detection projects each handle and tests it in range.
TEST_F(ViewTest, DefaultDetectHandleFindsTheProjectedHandle) {
  BaseDraw* bd = doc_->GetActiveBaseDraw();
  const Vector s = bd->WS(painter_->GetMg() * Vector{100, 0, 0});
  ObjectData* data = PainterData();
  EXPECT_EQ(data->DetectHandle(painter_, bd, Int32(s.x + 9), Int32(s.y - 9), 0), 0);
  EXPECT_EQ(data->DetectHandle(painter_, bd, Int32(s.x + 12), Int32(s.y), 0), -1);
  EXPECT_EQ(data->DetectHandle(nullptr, bd, Int32(s.x), Int32(s.y), 0), -1);
}

// Each constraint's new position under the mouse, in the front view (parallel, looking
// along +Z, 1 unit per pixel), the object moved to (0, 0, 500).
TEST_F(ViewTest, NewHandlePositionFollowsTheConstraint) {
  BaseDraw* bd = doc_->GetBaseDraw(static_cast<Int32>(StandardView::Front));
  const Matrix mg = painter_->GetMg();
  const ViewProjection v = bd->GetViewProjection();
  const Vector mouse{v.CentreX() + 30, v.CentreY() - 40, 0};  // world (30, 40) in front of the view
  struct Case {
    HandleInfo info;
    Vector expected;
  } cases[] = {
      {{{10, 0, 0}, {1, 0, 0}, {}, 0, kHandleConstraintLinear}, {30, 0, 0}},
      {{{10, 5, 0}, {0, 0, 1}, {}, 0, kHandleConstraintPlanar}, {30, 40, 0}},
      {{{10, 5, 7}, {}, {}, 0, kHandleConstraintFree}, {30, 40, 7}},
      {{{50, 0, 0}, {0, 0, 1}, {0, 0, 0}, 50, kHandleConstraintRadial}, {30, 40, 0}},
      {{{10, 5, 7}, {}, {}, 0, kHandleConstraintInvalid}, {10, 5, 7}},
  };
  for (const Case& c : cases) {
    const Vector p = c.info.CalculateNewPosition(bd, mg, mouse);
    EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.info.type;
    EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.info.type;
    EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.info.type;
  }
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

using namespace view_test;

// Four views draw at once on worker threads (draw lists and pictures) while the main thread
// edits an object the drawing does not read; each list is whole.
TEST_F(ViewTest, FourViewsDrawAtOnceOnWorkerThreads) {
  BaseObject* sheet = BaseObject::Alloc(kSheet);
  doc_->InsertObject(sheet, nullptr, nullptr);
  BaseObject* edited = BaseObject::Alloc(kObjectNull);
  doc_->InsertObject(edited, nullptr, nullptr);
  doc_->SetActiveObject(painter_);
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  for (Int32 i = 0; i < kViewCount; ++i) doc_->GetBaseDraw(i)->SetFrame(64, 48);
  ASSERT_NE(doc_->FindSceneHook(kOverlayHook), nullptr);
  testing::SetWorkerThreads(true);
  std::atomic<bool> done{false};
  std::vector<std::thread> views;
  std::vector<size_t> sizes(kViewCount);
  std::vector<char> rendered(kViewCount);
  for (Int32 i = 0; i < kViewCount; ++i) {
    views.emplace_back([&, i] {
      BaseDraw* bd = doc_->GetBaseDraw(i);
      for (int round = 0; round < 3; ++round) {
        BaseBitmap* bmp = BaseBitmap::Alloc();
        rendered[std::size_t(i)] = RenderView(doc_, bd, bmp);
        BaseBitmap::Free(bmp);
        sizes[std::size_t(i)] = bd->GetDrawList().ops.size();
      }
    });
  }
  std::thread finisher([&] {
    for (auto& v : views) v.join();
    done = true;
  });
  for (Int32 step = 0; !done; ++step) edited->SetParameter(DescID(1001), GeData(Float(step)));
  finisher.join();
  testing::SetWorkerThreads(false);
  const size_t expected = DrawView(doc_, doc_->GetBaseDraw(0)).ops.size();
  for (Int32 i = 0; i < kViewCount; ++i) {
    EXPECT_EQ(sizes[std::size_t(i)], expected) << i;
    EXPECT_TRUE(rendered[std::size_t(i)]) << i;
  }
  EXPECT_EQ(PainterData()->draws, kViewCount * 3 * 2 + 2);  // object and handle pass per drawing
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

// The views' free cameras are the host's own: an injected allocation failure is left for the
// allocation it was meant for.
TEST(ViewAllocation, FirstUseOfTheViewsTakesNoInjectedFailure) {
  testing::ResetHost();
  BaseDocument* doc = BaseDocument::Alloc();
  testing::SetFailures({.allocation_countdown = 1});
  ASSERT_NE(doc->GetActiveBaseDraw(), nullptr);
  EXPECT_NE(doc->GetActiveBaseDraw()->GetEditorCamera(), nullptr);
  EXPECT_EQ(BaseObject::Alloc(kObjectNull), nullptr);  // the failure meets the next allocation
  BaseDocument::Free(doc);
  testing::ResetHost();
}

}  // namespace
}  // namespace cinema
