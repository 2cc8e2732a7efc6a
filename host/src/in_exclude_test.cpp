// The in/exclude list: copies, comparisons, scene files and links resolved in a document,
// caches included.
#include "cinema/in_exclude.h"

#include <gtest/gtest.h>

#include "cinema/document.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

// The container id under which the tests store a list in an object's data.
constexpr Int32 kList = 100000;

// Gives each test a document with two top-level objects, plain_ and generator_, where the
// generator's cache is light_ followed by cached_.
class InExcludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset here and again in TearDown, so that no state passes between tests in either direction.
    testing::ResetHost();
    doc_ = BaseDocument::Alloc();
    plain_ = BaseObject::Alloc(kObjectNull);
    plain_->SetName("Plain");
    generator_ = BaseObject::Alloc(kObjectNull);
    generator_->SetName("Generator");
    light_ = BaseObject::Alloc(kObjectLight);
    light_->SetName("Light");
    cached_ = BaseObject::Alloc(kObjectCube);
    cached_->SetName("Cached");
    generator_->SetCacheInternal(light_);
    // Placed beside light_ in the cache and never inserted into doc_ directly, so finding it calls
    // for a look inside caches.
    cached_->InsertAfter(light_);
    doc_->InsertObject(plain_, nullptr, nullptr);
    doc_->InsertObject(generator_, nullptr, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    testing::ResetHost();
  }

  BaseDocument* doc_ = nullptr;
  BaseObject *plain_ = nullptr, *generator_ = nullptr, *light_ = nullptr, *cached_ = nullptr;
};

TEST_F(InExcludeTest, ResolvesDocumentObjectsAndObjectsOfCaches) {
  InExcludeData list;
  EXPECT_TRUE(list.InsertObject(plain_, 15));
  EXPECT_TRUE(list.InsertObject(cached_, 3));
  // Tried with other flags on purpose: the check of GetFlags(1) below still expects 3, so a
  // refused insertion must not alter the entry.
  EXPECT_FALSE(list.InsertObject(cached_, 1));  // listed once
  EXPECT_FALSE(list.InsertObject(nullptr, 1));
  ASSERT_EQ(list.GetObjectCount(), 2);
  EXPECT_EQ(list.ObjectFromIndex(doc_, 0), plain_);
  EXPECT_EQ(list.ObjectFromIndex(doc_, 1), cached_);
  EXPECT_EQ(list.GetFlags(0), 15);
  EXPECT_EQ(list.GetFlags(1), 3);
  EXPECT_EQ(list.GetObjectIndex(cached_), 1);
  // With two entries, index 2 is the first one past the end.
  EXPECT_EQ(list.ObjectFromIndex(doc_, 2), nullptr);
  EXPECT_EQ(list.ObjectFromIndex(nullptr, 0), nullptr);
  // Another document, or an object gone, resolves to nothing.
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_EQ(list.ObjectFromIndex(other, 0), nullptr);
  BaseDocument::Free(other);
  EXPECT_TRUE(list.DeleteObject(0));
  EXPECT_FALSE(list.DeleteObject(5));
  // Deleting entry 0 moved cached_ from index 1 to index 0.
  EXPECT_EQ(list.ObjectFromIndex(doc_, 0), cached_);
}

TEST_F(InExcludeTest, CopiesAndComparesByLinksAndFlags) {
  InExcludeData list;
  list.InsertObject(plain_, 15);
  list.InsertObject(cached_, 15);
  // The list is stored in the object's data so that cloning the light has to carry it along.
  light_->GetDataInstance()->SetData(kList, GeData(list));
  const BaseObject* clone = light_->GetClone();
  ASSERT_TRUE(clone);
  const auto* copied =
      static_cast<const InExcludeData*>(clone->GetDataInstance()->GetCustomDataType(kList, kCustomDataTypeInExclude));
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->Equals(list));
  // The copied link still leads to the original cached_, since it is looked up by GUID in doc_ and
  // the clone is in no document.
  EXPECT_EQ(copied->ObjectFromIndex(doc_, 1), cached_);
  InExcludeData other = list;
  other.DeleteObject(1);
  // Puts the same link back with flags 1 instead of 15, so the two lists differ in nothing but the
  // flags of one entry. The deletion before it is needed, as a listed node would be refused.
  other.InsertObject(cached_, 1);
  EXPECT_FALSE(other.Equals(list));
  // The clone was never inserted into the document, so the test frees it itself; the cast is there
  // because Free takes a reference to a non-const pointer.
  BaseObject::Free(const_cast<BaseObject*&>(clone));
}

TEST_F(InExcludeTest, SceneFileKeepsTheListAndItsLinksResolveInTheLoadedDocument) {
  InExcludeData list;
  list.InsertObject(cached_, 15);
  // plain_ lists itself as entry 1, so the loaded list can be checked against the very object that
  // holds it.
  list.InsertObject(plain_, 7);
  plain_->GetDataInstance()->SetData(kList, GeData(list));
  std::string json, error;
  ASSERT_TRUE(SaveDocumentToText(doc_, &json, &error)) << error;
  BaseDocument* loaded = LoadDocumentFromText(json, &error);
  ASSERT_TRUE(loaded) << error;
  BaseObject* plain = loaded->SearchObject("Plain");
  ASSERT_TRUE(plain);
  const auto* read =
      static_cast<const InExcludeData*>(plain->GetDataInstance()->GetCustomDataType(kList, kCustomDataTypeInExclude));
  ASSERT_TRUE(read);
  // Equality across the two documents shows that the GUIDs, their order and the flags survive the
  // file.
  EXPECT_TRUE(read->Equals(list));
  // Expects the loaded document's own object, not plain_ of the document that was saved.
  EXPECT_EQ(read->ObjectFromIndex(loaded, 1), plain);
  EXPECT_EQ(read->GetFlags(1), 7);
  BaseDocument::Free(loaded);
}

}  // namespace
}  // namespace cinema
