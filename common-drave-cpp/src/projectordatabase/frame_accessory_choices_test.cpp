/*
 * Checks the rules behind a projector's frame and accessory menus and the compatibility record
 * built from the user's picks. The first tests feed hand-made values to the pure rules: choice
 * codes, conflict suffixes, label building and sorting. The later ones read a shared fixture
 * catalog, mostly as projector 1 with lens 10, and follow its accessories from the collected
 * candidates through the menus to the record with its frame, hand-added accessories, automatic
 * caps and clashes. Expected ids and labels are literals, so a change to the fixture rows has to
 * be matched here.
 */
#include "projectordatabase/frame_accessory_choices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projectordatabase/catalog_test_support.h"

namespace common_drave {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> Labels(const std::vector<FrameAccessoryChoice>& choices) {
  std::vector<std::string> labels;
  for (const FrameAccessoryChoice& c : choices) labels.push_back(c.DisplayLabel);
  return labels;
}

// Works for any entry type with an IdAccessory field, so candidates and record accessories can
// both be compared as plain id lists.
template <typename T>
std::vector<int32_t> Ids(const std::vector<T>& entries) {
  std::vector<int32_t> ids;
  for (const T& e : entries) ids.push_back(e.IdAccessory);
  return ids;
}

TEST(FrameAccessoryRules, StackFrameChoice) {
  struct Case {
    int32_t stored;
    bool legacy;
    int32_t expected;
  };
  // Only a stored 0 together with the legacy flag is rewritten, to 1. Any other value passes
  // through with the flag on or off, negatives included.
  for (const Case& c : {Case{0, true, 1}, Case{0, false, 0}, Case{1005, true, 1005}, Case{1, false, 1},
                        Case{-1, true, -1}, Case{1000, false, 1000}}) {
    EXPECT_EQ(ResolveStackFrameChoice(c.stored, c.legacy), c.expected) << c.stored << " " << c.legacy;
  }
}

TEST(FrameAccessoryRules, AutomaticTypeLabelIsExactlyCapInAnyAsciiCase) {
  struct Case {
    const char* label;
    bool automatic;
  };
  // The label must match in full: spaces are not trimmed and "caps" is no match. "c\xC3\xA1p"
  // holds a UTF-8 letter outside ASCII, which must not be folded to "a".
  for (const Case& c : {Case{"cap", true}, Case{"Cap", true}, Case{"CAP", true}, Case{"cAp", true},
                        Case{"cap ", false}, Case{" cap", false}, Case{"caps", false}, Case{"ca", false},
                        Case{"", false}, Case{"c\xC3\xA1p", false}, Case{"Lens cap", false}}) {
    EXPECT_EQ(IsAutomaticTypeLabel(c.label), c.automatic) << '"' << c.label << '"';
  }
}

TEST(FrameAccessoryRules, ConflictSuffixAndBlocking) {
  struct Case {
    int32_t type;
    const char* suffix;
    bool blocks;
  };
  // The suffix and the blocking are separate: type 1 adds a text but does not block, and only type
  // 2 does both. Values outside 1 and 2 act like no conflict.
  for (const Case& c : {Case{0, "", false}, Case{1, " -- shadowed by the lens", false},
                        Case{2, " -- collides with the lens", true}, Case{3, "", false}, Case{-2, "", false},
                        Case{5, "", false}}) {
    EXPECT_EQ(ConflictLabelSuffix(c.type), c.suffix) << c.type;
    EXPECT_EQ(AccessoryConflictBlocks(c.type), c.blocks) << c.type;
  }
}

TEST(FrameAccessoryRules, LensWatchAsksOnlyWhenTheLensOfTheSameProjectorChanges) {
  struct Step {
    int32_t projector, lens;
    bool clashing, expected;
  };
  LensClashWatch watch;  // (-1, -1), as the probes start it
  // The steps share one watch, so their order matters. 5/2 meets an unknown projector, 5/3 changes
  // the lens from 2 to 3 and asks, and the repeated 5/3 changes nothing. 6/4 is a new projector.
  // 6/7 changes the lens but nothing clashes, and 6/8 is then compared with 7.
  for (const Step& s : {Step{5, 2, true, false}, Step{5, 3, true, true}, Step{5, 3, true, false},
                        Step{6, 4, true, false}, Step{6, 7, false, false}, Step{6, 8, true, true}}) {
    EXPECT_EQ(WatchLensForClashingAccessories(watch, s.projector, s.lens, s.clashing), s.expected)
        << s.projector << "/" << s.lens;
    // The watch takes the new pair even when the answer is false; otherwise a later call would
    // compare with an outdated lens.
    EXPECT_EQ(watch.IdProjector, s.projector);
    EXPECT_EQ(watch.IdLens, s.lens);
  }
  // A lens that was unknown (-1) before does not count as a change.
  LensClashWatch unknown_lens{6, -1};
  EXPECT_FALSE(WatchLensForClashingAccessories(unknown_lens, 6, 4, true));
}

TEST(FrameAccessoryLabels, MenuTextsFromCandidates) {
  struct Case {
    AccessoryCandidate candidate;
    bool frames;
    const char* label;
    const char* name;
  };
  // The name falls back from label to ref to a fixed word, "Accessory" or, in a frame list,
  // "Frame". The type goes in front as "Mount - " for accessories, and the frame type goes behind
  // in brackets for frames; an empty type leaves out its separator or brackets too.
  const Case cases[] = {
      {{1, "Rig", "R", "Frame", true, "Full frame", 2}, true, "Rig (Full frame) -- collides with the lens", "Rig"},
      {{2, "", "", "Mount", false, "", 0}, false, "Mount - Accessory", "Accessory"},
      {{3, "", "", "", false, "", 0}, false, "Accessory", "Accessory"},
      {{4, "", "", "Frame", true, "", 0}, true, "Frame", "Frame"},
      {{5, "", "REF", "Filter", false, "", 1}, false, "Filter - REF -- shadowed by the lens", "REF"},
      {{6, "Odd", "", "Filter", false, "", 7}, false, "Filter - Odd", "Odd"},
      // A frame list shows the frame type, never the accessory type.
      {{7, "Half", "", "Frame", true, "", 0}, true, "Half", "Half"},
  };
  for (const Case& c : cases) {
    const auto choices = MakeAccessoryChoices({c.candidate}, c.frames);
    // Fatal, because the checks below index choices[0].
    ASSERT_EQ(choices.size(), 1u) << c.label;
    EXPECT_EQ(choices[0].DisplayLabel, c.label);
    EXPECT_EQ(choices[0].Name, c.name);
    // Codes are the accessory id plus 1000, so accessory 200 becomes 1200 and stays apart from the
    // small codes 0 and 1.
    EXPECT_EQ(choices[0].ChoiceCode, c.candidate.IdAccessory + 1000);
    EXPECT_EQ(choices[0].IsFrame, c.frames);
    EXPECT_EQ(choices[0].Collides, c.candidate.ConflictType == 2);
    EXPECT_EQ(choices[0].ConflictType, c.candidate.ConflictType);
  }
}

TEST(FrameAccessoryLabels, SortedByUnsignedBytesPrefixFirst) {
  std::vector<AccessoryCandidate> candidates;
  // All candidates share id 1, so the labels alone decide the order. Bytes must compare as
  // unsigned: 0xC3 is 195 and sorts after "b" (98), while as a signed char it would be negative
  // and come first.
  for (const char* label : {"b", "\xC3\xA9", "B", "ab", "a", "Z"}) candidates.push_back({1, label, "", "", false, "", 0});
  EXPECT_THAT(Labels(MakeAccessoryChoices(candidates, false)), ElementsAre("B", "Z", "a", "ab", "b", "\xC3\xA9"));
}

class FrameAccessoryTest : public ::testing::Test {
 protected:
  testing::CatalogDatabase fixture_;
  // Bound from fixture_, which must stay declared above it because members are initialized in
  // declaration order.
  const ProjectorDatabase& db_ = fixture_.db();
};

TEST_F(FrameAccessoryTest, CandidatesKeepTheProjectorsOrderWithLabelsAndConflicts) {
  const auto candidates = CollectAccessoryCandidates(db_, 1, 10);
  // 300 has no accessory row; 206 is listed twice.
  EXPECT_THAT(Ids(candidates), ElementsAre(200, 201, 202, 203, 204, 205, 206, 206, 207, 208, 209, 210, 212, 213,
                                           214, 215));
  // The indexes below are positions in the list above: 2 is accessory 202, 4 is 204, 6 is the
  // first 206 and 12 is 212.
  const AccessoryCandidate& rig = candidates[0];
  EXPECT_EQ(rig.Label, "Rig");
  EXPECT_EQ(rig.Ref, "RG-1");
  EXPECT_EQ(rig.TypeLabel, "Frame");
  EXPECT_TRUE(rig.IsFrame);
  EXPECT_EQ(rig.FrameTypeLabel, "Full frame");
  EXPECT_EQ(rig.ConflictType, 2);
  // A missing frame type row only empties the frame type label; the accessory is still a frame and
  // appears in the frame menu without brackets.
  EXPECT_TRUE(candidates[2].IsFrame);
  EXPECT_EQ(candidates[2].FrameTypeLabel, "");  // frame type 9 has no row
  EXPECT_EQ(candidates[4].TypeLabel, "");
  EXPECT_FALSE(candidates[4].IsFrame);
  EXPECT_EQ(candidates[6].ConflictType, 1);
  EXPECT_EQ(candidates[12].ConflictType, 5);  // stored as is

  // A lens id of 0 or below means no lens, so even the rig, type 2 with lens 10, reports 0.
  for (const int32_t lens : {0, -3}) {
    for (const AccessoryCandidate& c : CollectAccessoryCandidates(db_, 1, lens)) EXPECT_EQ(c.ConflictType, 0);
  }
  EXPECT_THAT(Ids(CollectAccessoryCandidates(db_, 2, 10)), ElementsAre(201));
  // Zero, a negative id and an id without a projector give an empty list rather than an error.
  for (const int32_t projector : {0, -1, 42}) EXPECT_THAT(CollectAccessoryCandidates(db_, projector, 10), IsEmpty());
}

TEST_F(FrameAccessoryTest, AutomaticAccessoryTypeFromTheTypeRow) {
  struct Case {
    int32_t id;
    bool automatic;
  };
  // CAP and Cap are automatic; "cap ", a type without row and a filter are not.
  for (const Case& c : {Case{205, true}, Case{210, true}, Case{209, false}, Case{204, false}, Case{206, false}}) {
    const AccessoryRow* row = db_.FindAccessory(c.id);
    // Fatal, because the row is dereferenced on the next line.
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(IsAutomaticAccessoryType(db_, *row), c.automatic) << c.id;
  }
}

TEST_F(FrameAccessoryTest, FrameAndAccessoryMenus) {
  // The 16 candidates split into 6 frames here, 8 entries in the accessory menu below and 2
  // automatic caps in neither. Accessory 206 is listed twice for the projector and appears twice
  // in the menu, since repeats are not merged.
  EXPECT_THAT(Labels(ListAccessoryChoices(db_, 1, 10, true)),
              ElementsAre("Frame B (Full frame)", "Frame E (Full frame)", "Frame P (Full frame)", "HF-3",
                          "Rig (Full frame) -- collides with the lens", "Stack frame (Half frame)"));
  // Lens caps (types CAP and Cap) are left out; "cap " and "caps" are not caps.
  EXPECT_THAT(Labels(ListAccessoryChoices(db_, 1, 10, false)),
              ElementsAre("Accessory", "Filter - Blue filter -- shadowed by the lens",
                          "Filter - Blue filter -- shadowed by the lens", "Filter - Hood -- collides with the lens",
                          "Filter - Odd conflict", "Mount - Accessory", "cap  - Spare cap", "caps - Caps box"));
  // Without a lens no label carries a suffix.
  EXPECT_THAT(Labels(ListAccessoryChoices(db_, 1, 0, true)),
              ElementsAre("Frame B (Full frame)", "Frame E (Full frame)", "Frame P (Full frame)", "HF-3",
                          "Rig (Full frame)", "Stack frame (Half frame)"));
  // Dropping the lens clears the conflict fields as well as the label suffixes, while the choice
  // codes stay the same.
  for (const FrameAccessoryChoice& c : ListAccessoryChoices(db_, 1, 0, false)) {
    EXPECT_EQ(c.ConflictType, 0);
    EXPECT_FALSE(c.Collides);
    EXPECT_EQ(c.ChoiceCode, c.IdAccessory + 1000);
  }
  EXPECT_THAT(ListAccessoryChoices(db_, 0, 10, true), IsEmpty());
  EXPECT_THAT(ListAccessoryChoices(db_, -5, 10, false), IsEmpty());
}

TEST_F(FrameAccessoryTest, AddableAccessoriesLeaveOutCollidingAndHandAdded) {
  const auto candidates = CollectAccessoryCandidates(db_, 1, 10);
  // Starts from the 8 entries of the accessory menu: Hood goes because it collides, and both
  // entries of 206 go because it was already added by hand. That leaves 5. Id 999 matches no
  // candidate and has no effect.
  EXPECT_THAT(Labels(ListAddableAccessories(candidates, {206, 999})),
              ElementsAre("Accessory", "Filter - Odd conflict", "Mount - Accessory", "cap  - Spare cap",
                          "caps - Caps box"));
}

TEST_F(FrameAccessoryTest, HandAccessoriesAutomaticCapsAndTheClashSequence) {
  // The first occurrence of an id fixes its place, so 207, 206, 212 and 203 survive in that order
  // and the indexes into HandAccessories below depend on it.
  const std::vector<int32_t> hand = {207, 206, 207, 205, 201, 999, 0, -4, 212, 203, 206};
  const FrameAccessoryCompat record = BuildFrameAccessoryCompat(db_, 1, 10, 1200, hand);
  EXPECT_EQ(record.FrameChoice, 1200);
  EXPECT_FALSE(record.IsCustomFrame);
  ASSERT_TRUE(record.Frame.Found);
  EXPECT_EQ(record.Frame.IdAccessory, 200);
  EXPECT_EQ(record.Frame.Name, "Rig");
  EXPECT_EQ(record.Frame.ConflictType, 2);
  // A repeat, a lens cap, a frame, an accessory the projector does not take, 0 and negatives are dropped.
  EXPECT_THAT(Ids(record.HandAccessories), ElementsAre(207, 206, 212, 203));
  EXPECT_EQ(record.HandAccessories[0].Name, "Hood");
  // The record keeps the name empty here, while the menus put the word "Accessory" in its place.
  EXPECT_EQ(record.HandAccessories[3].Name, "");  // no label and no ref
  // Caps are added without being asked for. Since 205 was dropped from the hand list, it appears
  // in the record once.
  EXPECT_THAT(Ids(record.AutomaticAccessories), ElementsAre(205, 210));
  EXPECT_EQ(record.AutomaticAccessories[1].Name, "Cap B");

  // The frame comes first, then the hand accessories. Only conflict type 2 counts: 206 has type 1
  // and 212 has type 5, so neither is listed.
  ASSERT_EQ(record.Clashes.size(), 2u);
  EXPECT_EQ(record.Clashes[0].IdAccessory, 200);
  EXPECT_TRUE(record.Clashes[0].IsFrame);
  EXPECT_EQ(record.Clashes[0].Name, "Rig");
  EXPECT_EQ(record.Clashes[1].IdAccessory, 207);
  EXPECT_FALSE(record.Clashes[1].IsFrame);
  EXPECT_EQ(record.Clashes[1].Name, "Hood");

  // With lens 11 the cap collides and is no longer added by itself.
  EXPECT_THAT(Ids(BuildFrameAccessoryCompat(db_, 1, 11, 0, {}).AutomaticAccessories), ElementsAre(210));
  // With no lens nothing conflicts.
  const FrameAccessoryCompat no_lens = BuildFrameAccessoryCompat(db_, 1, 0, 1200, hand);
  EXPECT_THAT(Ids(no_lens.AutomaticAccessories), ElementsAre(205, 210));
  EXPECT_THAT(no_lens.Clashes, IsEmpty());
  for (const CompatAccessory& a : no_lens.HandAccessories) EXPECT_EQ(a.ConflictType, 0);
}

TEST_F(FrameAccessoryTest, FrameChoiceCodes) {
  struct Case {
    int32_t projector, choice;
    bool custom, found;
    int32_t id;
  };
  // Code 1 means a custom frame, even with an invalid projector, and never finds a row. Codes
  // above 1000 are looked up as id plus 1000, and the frame must belong to that projector: 1200
  // resolves for projector 1 but not for projector 2, which takes only 201. Code 1000 would stand
  // for id 0 and finds nothing.
  const Case cases[] = {
      {1, 1, true, false, 0},       {1, 0, false, false, 0},     {1, -1, false, false, 0},
      {1, 1000, false, false, 0},   {1, 1200, false, true, 200}, {1, 1201, false, true, 201},
      {1, 1211, false, false, 0},   // a frame the projector does not take
      {1, 1203, false, false, 0},   // an accessory that is no frame
      {1, 1216, false, false, 0},   // a frame row without accessory row
      {1, 1300, false, false, 0},   // no accessory at all
      {0, 1200, false, false, 0},   {-1, 1, true, false, 0},     {2, 1201, false, true, 201},
      {2, 1200, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.projector << " " << c.choice);
    // Accessory 206 is valid for projector 1, so the empty lists expected below for projector ids
    // of 0 or less come from the projector.
    const FrameAccessoryCompat record = BuildFrameAccessoryCompat(db_, c.projector, 10, c.choice, {206});
    // The record repeats the requested code even when no frame was found for it.
    EXPECT_EQ(record.FrameChoice, c.choice);
    EXPECT_EQ(record.IsCustomFrame, c.custom);
    EXPECT_EQ(record.Frame.Found, c.found);
    EXPECT_EQ(record.Frame.IdAccessory, c.id);
    if (c.projector <= 0) {
      EXPECT_THAT(record.AutomaticAccessories, IsEmpty());
      EXPECT_THAT(record.HandAccessories, IsEmpty());
      EXPECT_THAT(record.Clashes, IsEmpty());
    }
  }
}

TEST_F(FrameAccessoryTest, FrameDetailsFromRowsAndModel) {
  const FrameDetails rig = BuildFrameAccessoryCompat(db_, 1, 10, 1200, {}).Frame;
  EXPECT_EQ(rig.IdFrameType, 1);
  EXPECT_EQ(rig.StackMaxTableMount, 4);
  EXPECT_EQ(rig.StackMaxCeilingMount, 2);
  EXPECT_DOUBLE_EQ(rig.StackHeight, 0.3);
  EXPECT_DOUBLE_EQ(rig.Weight, 12.5);
  EXPECT_EQ(rig.IdPbrMaterial, 3);
  EXPECT_EQ(rig.Model3DName, "rig_model");
  EXPECT_TRUE(rig.HasExtents);
  // The sizes are computed from the model's geometry, hence the tolerance; the values above are
  // compared as stored.
  EXPECT_NEAR(rig.SizeX, 2.0, 1e-9);
  EXPECT_NEAR(rig.SizeY, 1.0, 1e-9);
  EXPECT_NEAR(rig.SizeZ, 0.5, 1e-9);
  EXPECT_TRUE(rig.HasPolygons);

  // No values stay -1; no model, a procedural one, one that does not build
  // and one without vertices give no extents.
  struct Case {
    int32_t id;
    const char* model;
  };
  for (const Case& c : {Case{201, ""}, Case{213, "frame_proc"}, Case{214, "frame_broken"}, Case{215, "frame_empty"}}) {
    const FrameDetails f = DescribeFrameAccessoryForSheet(db_, 1, 10, c.id);
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(f.Found);
    // The model name is reported even if no geometry could be had from it, so a name alone does
    // not promise extents.
    EXPECT_EQ(f.Model3DName, c.model);
    EXPECT_FALSE(f.HasExtents);
    EXPECT_FALSE(f.HasPolygons);
    // Without extents the size stays 0, so HasExtents has to be checked before a size is used.
    EXPECT_EQ(f.SizeX, 0.0);
    EXPECT_EQ(f.IdPbrMaterial, 0);
  }
  const FrameDetails stack = DescribeFrameAccessoryForSheet(db_, 1, 10, 201);
  EXPECT_EQ(stack.StackMaxCeilingMount, -1);
  EXPECT_EQ(stack.StackHeight, -1.0);
  EXPECT_EQ(stack.Weight, -1.0);
  EXPECT_EQ(stack.ConflictType, 0);
}

TEST_F(FrameAccessoryTest, SheetDetailsOnlyForAcceptedFrames) {
  const FrameDetails rig = DescribeFrameAccessoryForSheet(db_, 1, 10, 200);
  EXPECT_TRUE(rig.Found);
  EXPECT_EQ(rig.ConflictType, 2);
  EXPECT_EQ(rig.StackMaxTableMount, 4);
  EXPECT_TRUE(rig.HasExtents);
  // These are plain accessory ids, not choice codes. 211 is a frame the projector does not take,
  // 203 is no frame, 216 has no accessory row, and 300 is listed for the projector without a row.
  // The last is the largest int32_t, to which 1000 could not be added.
  for (const int32_t id : {0, -200, 211, 203, 216, 300, 2147483647}) {
    const FrameDetails f = DescribeFrameAccessoryForSheet(db_, 1, 10, id);
    EXPECT_FALSE(f.Found) << id;
    // A rejected id is not echoed back: the details keep their defaults, 0 for the id and -1 for
    // the stack limits.
    EXPECT_EQ(f.IdAccessory, 0) << id;
    EXPECT_EQ(f.StackMaxTableMount, -1) << id;
  }
  EXPECT_FALSE(DescribeFrameAccessoryForSheet(db_, 0, 10, 200).Found);
}

TEST_F(FrameAccessoryTest, AccessoryModelsAndMaterials) {
  // Choice 0 selects no frame. The automatic entries are then 205 and 210, and the hand entries
  // 207 and 206 in the order given.
  const FrameAccessoryCompat record = BuildFrameAccessoryCompat(db_, 1, 10, 0, {207, 206});
  ASSERT_EQ(record.AutomaticAccessories.size(), 2u);
  const CompatAccessory& cap = record.AutomaticAccessories[0];
  EXPECT_EQ(cap.IdPbrMaterial, 1);
  EXPECT_EQ(cap.Model3DName, "cap_model");
  EXPECT_TRUE(cap.HasGeometry);
  EXPECT_FALSE(record.AutomaticAccessories[1].HasGeometry);  // its model does not build
  ASSERT_EQ(record.HandAccessories.size(), 2u);
  EXPECT_EQ(record.HandAccessories[0].IdPbrMaterial, 0);  // material 99 has no row
  EXPECT_FALSE(record.HandAccessories[0].HasGeometry);    // procedural
  EXPECT_EQ(record.HandAccessories[1].Model3DName, "");
  EXPECT_FALSE(record.HandAccessories[1].HasGeometry);

  // An id without a row leaves the accessory entry untouched, so values that were already set
  // survive.
  CompatAccessory unknown{555, "kept", 2, 9, "name", true};
  FillCompatAccessoryModel(db_, unknown);
  EXPECT_EQ(unknown.Name, "kept");
  EXPECT_EQ(unknown.IdPbrMaterial, 9);
  EXPECT_TRUE(unknown.HasGeometry);

  FrameDetails gone;
  // Set beforehand to show that the frame version behaves differently: for an id without a row it
  // resets the whole entry, Found included.
  gone.Found = true;
  gone.IdAccessory = 555;
  gone.Name = "x";
  FillFrameDetails(db_, gone);
  EXPECT_FALSE(gone.Found);
  EXPECT_EQ(gone.Name, "");
}

TEST(FrameAccessoryEmptyDatabase, EverythingIsEmptyOrNotFound) {
  ProjectorDatabase db("/nowhere/projectors.db");  // never loaded: empty tables, no file
  EXPECT_THAT(CollectAccessoryCandidates(db, 1, 1), IsEmpty());
  EXPECT_THAT(ListAccessoryChoices(db, 1, 1, true), IsEmpty());
  // The same ids resolve in the fixture catalog, so the empty result comes from the empty tables.
  const FrameAccessoryCompat record = BuildFrameAccessoryCompat(db, 1, 1, 1200, {200, 201});
  EXPECT_FALSE(record.Frame.Found);
  EXPECT_THAT(record.HandAccessories, IsEmpty());
  EXPECT_FALSE(DescribeFrameAccessoryForSheet(db, 1, 1, 200).Found);
}

}  // namespace
}  // namespace common_drave
