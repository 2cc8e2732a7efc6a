/*
 * Pins down what callers of BaseContainer, HyperFile and the matrix functions may rely on. The
 * container tests cover defaults for absent ids, reads under another type, copies that share
 * nothing, and merging. The HyperFile test writes values and reads them back from the same object,
 * in the same order. The matrix tests run fixed-seed random transforms through an operation and
 * its inverse, and compare within 1e-9.
 */
#include "cinema/container.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "cinema/hyperfile.h"

namespace cinema {
namespace {

// Equals casts without looking at the type, so both sides must be Knots; CompareCustomData calls
// it only once the type ids match.
struct Knot : CustomDataType {
  Float position = 0;
  Int32 GetTypeId() const override { return 4242; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<Knot>(*this); }
  bool Equals(const CustomDataType& o) const override { return static_cast<const Knot&>(o).position == position; }
  bool Write(HyperFile& f) const override { return f.WriteFloat(position); }
  bool Read(HyperFile& f, Int32) override { return f.ReadFloat(&position); }
};

TEST(BaseContainer, TellsAbsentFromPresentAndGivesTheCallersDefault) {
  BaseContainer bc;
  EXPECT_FALSE(bc.Contains(7));
  EXPECT_EQ(bc.GetInt32(7, -5), -5);
  EXPECT_EQ(bc.GetFloat(7, 2.5), 2.5);
  EXPECT_TRUE(bc.GetBool(7, true));
  EXPECT_EQ(bc.GetType(7), Int32(DataType::None));
  // A stored 0 must count as present, so the reads below give 0 and false, not the defaults -5 and
  // true.
  bc.SetInt32(7, 0);
  EXPECT_TRUE(bc.Contains(7));
  EXPECT_EQ(bc.GetInt32(7, -5), 0);
  EXPECT_FALSE(bc.GetBool(7, true));
  EXPECT_TRUE(bc.RemoveData(7));
  EXPECT_FALSE(bc.RemoveData(7));
  EXPECT_EQ(bc.GetInt32(7, -5), -5);
}

TEST(BaseContainer, TypedReadsOfAnotherTypeGiveTheDefault) {
  BaseContainer bc;
  bc.SetString(1, "x");
  bc.SetFloat(2, 2.75);
  EXPECT_EQ(bc.GetVector(1, {1, 2, 3}), (Vector{1, 2, 3}));
  EXPECT_EQ(bc.GetString(2, "d"), String("d"));
  // 2.75 is cut to 2, not rounded to 3.
  EXPECT_EQ(bc.GetInt32(2), 2);  // numbers convert between each other
  // A string read as a float gives 0.0 here, not the caller's 9.0.
  EXPECT_EQ(bc.GetFloat(1, 9.0), 0.0);
}

TEST(BaseContainer, SubContainersAreDeepCopies) {
  BaseContainer inner(1068537);
  inner.SetVector(1000, {1, 2, 3});
  BaseContainer bc;
  bc.SetContainer(5, inner);
  BaseContainer copy = bc;
  // Writes through the pointer into the copy's own sub-container; bc must still hold 1, 2, 3
  // afterwards.
  copy.GetContainerInstance(5)->SetVector(1000, {9, 9, 9});
  EXPECT_EQ(bc.GetContainer(5).GetVector(1000), (Vector{1, 2, 3}));
  EXPECT_EQ(copy.GetContainer(5).GetVector(1000), (Vector{9, 9, 9}));
  EXPECT_EQ(bc.GetContainer(5).GetId(), 1068537);
  EXPECT_EQ(bc.GetContainerInstance(6), nullptr);
  EXPECT_NE(bc, copy);
}

TEST(BaseContainer, CustomDataIsFoundByItsType) {
  Knot k;
  k.position = 0.66;
  BaseContainer bc;
  bc.SetData(2015, GeData(k));
  EXPECT_EQ(bc.GetType(2015), 4242);
  ASSERT_NE(bc.GetCustomDataType(2015, 4242), nullptr);
  EXPECT_EQ(static_cast<const Knot*>(bc.GetCustomDataType(2015, 4242))->position, 0.66);
  // A wrong type id gives null, which is what makes the static_cast above valid for a matching id.
  EXPECT_EQ(bc.GetCustomDataType(2015, 1), nullptr);
  BaseContainer copy = bc;
  EXPECT_EQ(copy, bc);
}

TEST(BaseContainer, MergeKeepsEntriesOnlyInTheTarget) {
  BaseContainer a, b;
  a.SetInt32(1, 1);
  a.SetInt32(2, 2);
  b.SetInt32(2, 20);
  b.SetInt32(3, 30);
  a.MergeContainer(b);
  EXPECT_EQ(a.GetInt32(1), 1);
  EXPECT_EQ(a.GetInt32(2), 20);
  EXPECT_EQ(a.GetInt32(3), 30);
}

// Merged lists stay sorted by id, each id once, the merged-in value winning.
TEST(BaseContainer, MergeInterleavesBothListsInOrder) {
  // The +100 shows which side an entry came from: id 4 is in both lists of the first case and must
  // come out as 104, while 6 stays 6.
  struct Case {
    std::vector<Int32> target, source;  // ids; a target value is its id, a source value its id + 100
    std::vector<std::pair<Int32, Int32>> expected;
  };
  const Case cases[] = {
      {{1, 4, 6, 9}, {0, 4, 5, 10}, {{0, 100}, {1, 1}, {4, 104}, {5, 105}, {6, 6}, {9, 9}, {10, 110}}},
      {{}, {3, 7}, {{3, 103}, {7, 107}}},
      {{3, 7}, {}, {{3, 3}, {7, 7}}},
      {{2, 3}, {5, 8}, {{2, 2}, {3, 3}, {5, 105}, {8, 108}}},
      {{5, 8}, {2, 3}, {{2, 102}, {3, 103}, {5, 5}, {8, 8}}},
      {{1, 2, 3}, {1, 3}, {{1, 101}, {2, 2}, {3, 103}}},  // every id already held
  };
  for (const Case& c : cases) {
    BaseContainer a, b;
    for (Int32 id : c.target) a.SetInt32(id, id);
    for (Int32 id : c.source) b.SetInt32(id, id + 100);
    a.MergeContainer(b);
    std::vector<std::pair<Int32, Int32>> got;
    for (const auto& [id, value] : a.Entries()) got.push_back({id, value.GetInt32()});
    EXPECT_EQ(got, c.expected);
  }
  // Source and target are the same object here, so merging must neither double the entries nor
  // lose the string while reading it.
  BaseContainer self;
  self.SetInt32(1, 1);
  self.SetString(2, "two");
  self.MergeContainer(self);
  ASSERT_EQ(self.Entries().size(), 2u);
  EXPECT_EQ(self.GetString(2).GetUtf8(), "two");
}

TEST(HyperFile, ReadsBackInOrderAndRefusesOtherTypes) {
  HyperFile f;
  f.WriteInt32(3);
  f.WriteVector({1, 2, 3});
  f.WriteBool(true);
  Int32 i = 0;
  Vector v;
  bool b = false;
  EXPECT_TRUE(f.ReadInt32(&i));
  EXPECT_TRUE(f.ReadVector(&v));
  EXPECT_TRUE(f.ReadBool(&b));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(v, (Vector{1, 2, 3}));
  EXPECT_TRUE(b);
  EXPECT_FALSE(f.ReadInt32(&i));  // past the end
  EXPECT_TRUE(f.HasError());

  HyperFile g;
  g.WriteBool(false);
  // 77 shows that a refused read leaves the caller's variable untouched.
  Int32 unchanged = 77;
  EXPECT_FALSE(g.ReadInt32(&unchanged));  // a bool is not an Int32
  EXPECT_EQ(unchanged, 77);
}

TEST(Matrix, InverseUndoesTheMatrixForRandomTransforms) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<Float> u(-3, 3);
  for (int n = 0; n < 500; ++n) {
    Matrix m = HPBToMatrix({u(rng), u(rng), u(rng)});
    // The factor lies between 0.1 and 3.1, so no axis shrinks to nothing and the matrix keeps an
    // inverse. v3 stays unscaled, which makes the scale uneven.
    m.v1 = m.v1 * (0.1 + std::abs(u(rng)));
    m.v2 = m.v2 * (0.1 + std::abs(u(rng)));
    m.off = {u(rng) * 100, u(rng) * 100, u(rng) * 100};
    const Vector p{u(rng), u(rng), u(rng)};
    const Vector back = Inverse(m) * (m * p);
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    EXPECT_NEAR(back.z, p.z, 1e-9);
  }
}

TEST(Matrix, HeadingPitchBankRoundTrip) {
  std::mt19937 rng(11);
  // Heading and bank stay inside ±pi and pitch inside ±pi/2. Beyond these limits another triple
  // describes the same rotation, and the comparison by angle would fail.
  std::uniform_real_distribution<Float> h(-3.1, 3.1), p(-1.5, 1.5);
  for (int n = 0; n < 500; ++n) {
    const Vector hpb{h(rng), p(rng), h(rng)};
    const Vector back = MatrixToHPB(HPBToMatrix(hpb));
    EXPECT_NEAR(back.x, hpb.x, 1e-9);
    EXPECT_NEAR(back.y, hpb.y, 1e-9);
    EXPECT_NEAR(back.z, hpb.z, 1e-9);
  }
}

}  // namespace
}  // namespace cinema
