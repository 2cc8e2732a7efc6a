/*
 * These tests pin down how the host measures objects and what it preserves about them. Boxes are
 * checked as a centre from GetMp and a half-size from GetRad, first for single objects and then
 * for a generator whose cached children are merged. Two further tests cover the editor mode
 * surviving a clone and a save-load round trip, and string hashing. The fixture resets the host
 * before and after each test.
 */
#include <gtest/gtest.h>

#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

class ObjectBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetHost(); }
  void TearDown() override { testing::ResetHost(); }
};

TEST_F(ObjectBoundsTest, BoxesOfPolygonsCubesAndOtherObjects) {
  PolygonObject* poly = PolygonObject::Alloc(3, 1);
  poly->GetPointW()[0] = {-10, 0, 4};
  poly->GetPointW()[1] = {30, 6, 4};
  // The points span x -10 to 30, y 0 to 6 and z 4 to 8, so the centre is (10, 3, 6) and the
  // half-size (20, 3, 2).
  poly->GetPointW()[2] = {10, 2, 8};
  EXPECT_EQ(poly->GetMp(), (Vector{10, 3, 6}));
  EXPECT_EQ(poly->GetRad(), (Vector{20, 3, 2}));
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  cube->GetDataInstance()->SetVector(kCubeSize, Vector{40, 60, 80});
  cube->SetRelPos({500, 0, 0});  // the box is in the object's own space
  EXPECT_EQ(cube->GetMp(), (Vector{}));
  EXPECT_EQ(cube->GetRad(), (Vector{20, 30, 40}));
  BaseObject* null = BaseObject::Alloc(kObjectNull);
  EXPECT_EQ(null->GetRad(), (Vector{}));
  BaseObject* p = poly;
  BaseObject::Free(p);
  BaseObject::Free(cube);
  BaseObject::Free(null);
}

TEST_F(ObjectBoundsTest, AGeneratorsBoxHoldsItsCacheInItsOwnSpace) {
  BaseObject* gen = BaseObject::Alloc(kObjectNull);
  gen->SetRelPos({1000, 0, 0});
  BaseObject* root = BaseObject::Alloc(kObjectNull);
  BaseObject* cube = BaseObject::Alloc(kObjectCube);
  cube->GetDataInstance()->SetVector(kCubeSize, Vector{4, 4, 4});
  cube->SetRelPos({-2, 0, 0});  // reaches from -4 to 0 along x
  cube->InsertUnder(root);
  PolygonObject* poly = PolygonObject::Alloc(2, 0);
  poly->GetPointW()[0] = {0, 0, 0};
  poly->GetPointW()[1] = {10, 10, 10};
  poly->SetRelPos({5, 0, 0});
  poly->InsertUnder(root);
  gen->SetCacheInternal(root);
  // The cube covers x -4 to 0 and the polygon object, shifted by 5, covers 5 to 15; together -4 to
  // 15 gives centre 5.5 and half-size 9.5. In y and z, -2 to 2 joined with 0 to 10 gives 4 and 6.
  // The generator's own offset of 1000 must not appear.
  EXPECT_EQ(gen->GetMp(), (Vector{5.5, 4, 4}));
  EXPECT_EQ(gen->GetRad(), (Vector{9.5, 6, 6}));
  BaseObject::Free(gen);
}

TEST_F(ObjectBoundsTest, TheEditorModeIsKeptBySceneFilesAndClones) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kObjectCube);
  // A new object starts undefined, so finding kModeOff later proves the value was carried over and
  // is not a default.
  EXPECT_EQ(op->GetEditorMode(), kModeUndef);
  op->SetEditorMode(kModeOff);
  doc->InsertObject(op, nullptr, nullptr);
  BaseObject* clone = op->GetClone();
  EXPECT_EQ(clone->GetEditorMode(), kModeOff);
  BaseObject::Free(clone);
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc, &text, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(text, &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->GetFirstObject()->GetEditorMode(), kModeOff);
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
}

TEST_F(ObjectBoundsTest, StringHashesAreFnv1aOfTheText) {
  EXPECT_EQ(String().GetHashCode(), 0xcbf29ce484222325ull);
  // One byte takes one FNV-1a round: xor into the offset basis, then multiply by the prime modulo
  // 2^64.
  EXPECT_EQ(String("a").GetHashCode(), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(String("Projector").GetHashCode(), String(std::string("Projector")).GetHashCode());
  EXPECT_NE(String("Projector").GetHashCode(), String("Projector 2").GetHashCode());
}

}  // namespace
}  // namespace cinema
