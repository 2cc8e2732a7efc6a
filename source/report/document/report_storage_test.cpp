// The report stored in the scene document: saved with the scene file and loaded back equal;
// damaged or hostile stored data loads bounded and repaired, or is refused.
#include "report/document/report_storage.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>

#include "cinema/document.h"
#include "cinema/scene_file.h"

using namespace cinema;
using namespace talvo;

namespace {

// Gives each test its own new document and frees it afterwards, even when an ASSERT ends the test
// early, so a report stored by one test is not seen by the next.
class ReportStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { doc_ = BaseDocument::Alloc(); }
  void TearDown() override { BaseDocument::Free(doc_); }
  BaseContainer* Stored() { return doc_->GetDataInstance()->GetContainerInstance(kReportContainerId); }
  BaseDocument* doc_ = nullptr;
};

// The switches are set against what the reader falls back to: showHeader is false and vpColumns 3
// where absent entries read true and 2, so a field that is not stored shows up as a difference.
// Identifiers follow the order of creation: First is 1 with blocks 2 and 3, Second is 4 with
// blocks 5, 6 and 7, and Empty is 8. Tests that edit the stored form rely on this order of
// sections and blocks.
RbReport FullReport() {
  RbReport r = NewReport();
  r.venue = "Caf\u00e9 \u00abLa Halle\u00bb";
  r.client = "Client";
  r.dates = "12 \u2013 21";
  r.summary = "Line one\nLine two";
  r.showHeader = false;
  RbSection& s = AppendSection(r, "First");
  s.reservedFlag = true;
  s.newPage = true;
  AppendTextBlock(r, s, "Paragraph");
  RbBlock frames = MakeStandardBlock(r, RbBlockKind::RenderFrames);
  frames.caption = "Cones";
  frames.layout = RbFrameLayout::TwoSmallOneLarge;
  frames.ratio = RbFrameRatio::Ratio4x3;
  frames.quality = RbRenderQuality::Realistic;
  // The three per-frame lists hold 5, 5 and 1 entries, so storage has to keep each length as it
  // is, neither cut to the layout's frames nor padded to match the others. The empty second key
  // must come back as an entry of its own, or the keys after it would move to other frames.
  frames.cameras = {"top", "", "proj:0123456789abcdef", "cam:00000000000000c5", "view"};  // longer than 3 frames
  frames.testPattern = {false, true, true, false, true};
  frames.solo = {true};
  s.blocks.push_back(frames);
  RbSection& t = AppendSection(r, "Second");
  RbBlock empty = MakeStandardBlock(r, RbBlockKind::RenderFrames);
  // An empty camera list has to load back as empty, not as the cameras a standard block may start
  // with.
  empty.cameras.clear();
  t.blocks.push_back(empty);
  RbBlock all = MakeStandardBlock(r, RbBlockKind::AllVpsView);
  all.vpColumns = 3;
  all.testPatternAll = false;
  all.soloAll = true;
  t.blocks.push_back(all);
  RbBlock table = MakeStandardBlock(r, RbBlockKind::Table);
  table.tableKind = RbTableKind::Rigs;
  table.expandStacks = false;
  table.flagShifts = false;
  t.blocks.push_back(table);
  // A section without blocks must be kept too, not dropped as if it were a damaged entry.
  AppendSection(r, "Empty");
  return r;
}

TEST_F(ReportStorageTest, AReportSavedWithTheSceneFileLoadsBackEqual) {
  const RbReport report = FullReport();
  // Read before the save, because the test can tell that the document was marked changed by a rise
  // in this count alone.
  const UInt32 dirty = doc_->GetDirty();
  SaveReportToDocument(doc_, report);
  EXPECT_GT(doc_->GetDirty(), dirty);
  EXPECT_EQ(doc_->GetDataInstance()->GetInt32(1018), 1);
  // mkdtemp writes the chosen name over the X characters in place, so after the call pattern
  // itself is the directory's path, used below for the file and for the removal.
  std::string pattern = (std::filesystem::temp_directory_path() / "talvo_report_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path file = std::filesystem::path(pattern) / "show.scene.json";
  std::string error;
  ASSERT_TRUE(SaveDocument(doc_, Filename(String(file.string())), &error)) << error;
  BaseDocument* back = LoadDocument(Filename(String(file.string())), &error);
  // Removed before the result of the load is asserted, so a failed load does not leave the
  // directory behind.
  std::filesystem::remove_all(pattern);
  ASSERT_NE(back, nullptr) << error;
  RbReport loaded;
  ASSERT_TRUE(LoadReportFromDocument(back, &loaded));
  // The loaded report is a value of its own and is compared after its document is gone; freeing
  // here also means that a failing ASSERT below cannot leak the document.
  BaseDocument::Free(back);
  // The fields are compared one by one first so that a failure names the field, or the section and
  // block index, that differs. The comparison of whole reports at the end then covers whatever has
  // no line here.
  EXPECT_EQ(loaded.title, report.title);
  EXPECT_EQ(loaded.venue, report.venue);
  EXPECT_EQ(loaded.client, report.client);
  EXPECT_EQ(loaded.dates, report.dates);
  EXPECT_EQ(loaded.version, report.version);
  EXPECT_EQ(loaded.summary, report.summary);
  EXPECT_EQ(loaded.nextId, report.nextId);
  EXPECT_EQ(loaded.showHeader, report.showHeader);
  ASSERT_EQ(loaded.sections.size(), report.sections.size());
  for (size_t i = 0; i < report.sections.size(); ++i) {
    const RbSection &a = loaded.sections[i], &b = report.sections[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.reservedFlag, b.reservedFlag);
    EXPECT_EQ(a.newPage, b.newPage);
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (size_t j = 0; j < b.blocks.size(); ++j) EXPECT_EQ(a.blocks[j], b.blocks[j]) << i << "/" << j;
  }
  EXPECT_EQ(loaded, report);
}

// The caller's report starts out full and is compared only after the last refused load, so a
// reader that wrote even one field before finding the container unusable would fail here.
TEST_F(ReportStorageTest, NothingStoredOrNoReportLeavesTheCallersReport) {
  RbReport kept = FullReport();
  const RbReport before = kept;
  EXPECT_FALSE(LoadReportFromDocument(nullptr, &kept));
  EXPECT_FALSE(LoadReportFromDocument(doc_, &kept));
  SaveReportToDocument(nullptr, kept);  // nothing happens
  // Key 1 of the report's container holds the format version. Both values lie below 1, so the
  // container counts as no report although the rest of it is intact.
  for (int version : {0, -4}) {
    BaseContainer bc = WriteReportContainer(NewReport());
    bc.SetInt32(1, version);
    doc_->GetDataInstance()->SetContainer(kReportContainerId, bc);
    EXPECT_FALSE(LoadReportFromDocument(doc_, &kept)) << version;
  }
  BaseContainer unversioned = WriteReportContainer(NewReport());
  unversioned.RemoveData(1);
  doc_->GetDataInstance()->SetContainer(kReportContainerId, unversioned);
  EXPECT_FALSE(LoadReportFromDocument(doc_, &kept));
  // Not a container at all.
  doc_->GetDataInstance()->SetString(kReportContainerId, "garbage");
  EXPECT_FALSE(LoadReportFromDocument(doc_, &kept));
  EXPECT_EQ(kept, before);
}

// The stored version decides whether a container is read, not how: 7 is accepted with the same
// keys. The number is not carried into the report either, or the loaded report would differ from
// the one written.
TEST_F(ReportStorageTest, ALaterFormatVersionReadsTheSameWay) {
  const RbReport report = FullReport();
  BaseContainer bc = WriteReportContainer(report);
  bc.SetInt32(1, 7);
  doc_->GetDataInstance()->SetContainer(kReportContainerId, bc);
  RbReport loaded;
  ASSERT_TRUE(LoadReportFromDocument(doc_, &loaded));
  EXPECT_EQ(loaded, report);
}

// Damage inside the report must stay there: the scene goes through its text form and must come
// back with its object, whether or not the report can be used.
TEST_F(ReportStorageTest, ASceneWithADamagedReportStillLoads) {
  BaseObject* op = BaseObject::Alloc(kObjectNull);
  op->SetName("Kept");
  doc_->InsertObject(op, nullptr, nullptr);
  struct Damage {
    const char* what;
    void (*apply)(BaseContainer& report);
    // Whether the report is still expected to load. A broken list costs its entries, while an
    // unusable version costs the whole report.
    bool loads;
  };
  // Key 9 holds the list of sections, with the first section under its key 1. Replacing the list
  // loses all three sections, and replacing its first entry loses that one. The version stored as
  // the text "1" is not taken as the number 1, so that report is refused.
  const Damage damages[] = {
      {"sections not a container", [](BaseContainer& r) { r.SetString(9, "x"); }, true},
      {"a section not a container", [](BaseContainer& r) { r.GetContainerInstance(9)->SetInt32(1, 5); }, true},
      {"version a text", [](BaseContainer& r) { r.SetString(1, "1"); }, false},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Written afresh in each round, so the damage of one case does not carry over into the next.
    BaseContainer bc = WriteReportContainer(FullReport());
    d.apply(bc);
    doc_->GetDataInstance()->SetContainer(kReportContainerId, bc);
    std::string text, error;
    ASSERT_TRUE(SaveDocumentToText(doc_, &text, &error)) << error;
    BaseDocument* back = LoadDocumentFromText(text, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_NE(back->SearchObject("Kept"), nullptr);
    // Starts as a new report so that a refused load can be recognised below by the report still
    // being equal to a new one.
    RbReport loaded = NewReport();
    EXPECT_EQ(LoadReportFromDocument(back, &loaded), d.loads);
    if (d.loads) {
      EXPECT_LT(loaded.sections.size(), FullReport().sections.size());
      EXPECT_EQ(loaded.title, "Untitled installation report");
    } else {
      EXPECT_EQ(loaded, NewReport());
    }
    BaseDocument::Free(back);
  }
}

TEST_F(ReportStorageTest, StoredValuesAreClampedAndDefaulted) {
  // Built by hand because the writer starts from a valid report. Kind 7 under key 2 has to end at
  // the last kind, AllVpsView, and 0 columns under key 11 at the lowest count, 1.
  BaseContainer block;
  block.SetInt32(1, 5);
  block.SetInt32(2, 7);
  block.SetInt32(6, -2);
  block.SetInt32(8, 9);
  block.SetInt32(9, 5);
  block.SetInt32(11, 0);
  BaseContainer bare;  // no 11, 12, 15, 16: their defaults
  // This block has no kind and must read as Text, while the ratio 99 under key 5 ends at the last
  // one, Panoramic.
  bare.SetInt32(1, 6);
  bare.SetInt32(5, 99);
  BaseContainer blocks;
  // A stored list keeps its count under key 0 and its elements from key 1 on, so the two blocks
  // sit under 1 and 2.
  blocks.SetInt32(0, 2);
  blocks.SetContainer(1, block);
  blocks.SetContainer(2, bare);
  BaseContainer section;
  // The section is 4 and its blocks are 5 and 6, so the next identifier has to be 7.
  section.SetInt32(1, 4);
  section.SetContainer(3, blocks);
  BaseContainer sections;
  sections.SetInt32(0, 1);
  sections.SetContainer(1, section);
  BaseContainer report;
  report.SetInt32(1, 1);
  report.SetContainer(9, sections);
  RbReport loaded;
  ASSERT_TRUE(ReadReportContainer(report, &loaded));
  EXPECT_EQ(loaded.nextId, 7);  // absent nextId: 1, raised above every identifier
  EXPECT_TRUE(loaded.showHeader);
  const RbBlock& a = loaded.sections.at(0).blocks.at(0);
  EXPECT_EQ(a.kind, RbBlockKind::AllVpsView);
  EXPECT_EQ(a.layout, RbFrameLayout::OneFrame);
  EXPECT_EQ(a.tableKind, RbTableKind::Rigs);
  EXPECT_EQ(a.quality, RbRenderQuality::Realistic);
  EXPECT_EQ(a.vpColumns, 1);
  EXPECT_TRUE(a.caption.empty());  // the stored caption (absent) over the kind's standard one
  const RbBlock& b = loaded.sections.at(0).blocks.at(1);
  EXPECT_EQ(b.kind, RbBlockKind::Text);
  EXPECT_EQ(b.ratio, RbFrameRatio::Panoramic);
  // Absent and out of range are different cases: a missing column count gives the default 2, while
  // the stored 0 of the block above was raised to 1.
  EXPECT_EQ(b.vpColumns, 2);
  EXPECT_TRUE(b.testPatternAll);
  EXPECT_TRUE(b.expandStacks);
  EXPECT_TRUE(b.flagShifts);
  EXPECT_FALSE(b.soloAll);
  EXPECT_TRUE(b.cameras.empty());
}

TEST_F(ReportStorageTest, NextIdRisesAboveTheLoadedIdentifiers) {
  RbReport r = NewReport();
  RbSection& s = AppendSection(r, "S");
  AppendTextBlock(r, s, "t");
  r.sections[0].blocks[0].id = 41;
  // The counter is put below an identifier in use: with 41 stored and 3 as the counter, loading
  // must raise it to 42. Kept at 3, it would in time hand out 41 a second time.
  r.nextId = 3;
  RbReport loaded;
  ASSERT_TRUE(ReadReportContainer(WriteReportContainer(r), &loaded));
  EXPECT_EQ(loaded.nextId, 42);
  EXPECT_EQ(MakeStandardBlock(loaded, RbBlockKind::Text).id, 42);
}

TEST_F(ReportStorageTest, StoredCountsAreBoundedByTheEntriesPresent) {
  // The stored count, the keys that really hold a section, and the number of sections expected.
  // Both limits apply: count 1 with entries 1 and 2 reads one section, since entry 2 lies past the
  // count.
  struct Case {
    Int32 count;
    std::vector<Int32> present;
    size_t sections;
  };
  // Count 3 with entries 1 and 3: two sections; a huge or negative count reads no phantoms.
  for (const Case& c : {Case{3, {1, 3}, 2}, Case{INT_MAX, {1, 2}, 2}, Case{-5, {1, 2}, 0}, Case{1, {1, 2}, 1},
                        Case{INT_MAX, {}, 0}}) {
    BaseContainer sections;
    sections.SetInt32(0, c.count);
    for (Int32 k : c.present) {
      BaseContainer sc;
      // Sections get 11 to 13 and blocks 21 to 23, so no identifier is repeated and the cases test
      // the counts alone.
      sc.SetInt32(1, 10 + k);
      BaseContainer cams;
      // One camera at index 2 under a count of INT_MAX must give a list of two: the gap before it
      // is filled, and nothing is added after it.
      cams.SetInt32(0, INT_MAX);
      cams.SetString(2, "top");
      BaseContainer blocks;
      blocks.SetInt32(0, INT_MAX);
      BaseContainer block;
      block.SetInt32(1, 20 + k);
      block.SetInt32(2, 1);
      block.SetContainer(7, cams);
      BaseContainer bools;
      // A negative count reads as an empty list even though element 1 is there.
      bools.SetInt32(0, -1);
      bools.SetBool(1, true);
      block.SetContainer(10, bools);
      blocks.SetContainer(1, block);
      sc.SetContainer(3, blocks);
      sections.SetContainer(k, sc);
    }
    BaseContainer report;
    report.SetInt32(1, 1);
    report.SetContainer(9, sections);
    RbReport loaded;
    ASSERT_TRUE(ReadReportContainer(report, &loaded));
    ASSERT_EQ(loaded.sections.size(), c.sections) << c.count;
    for (const RbSection& s : loaded.sections) {
      ASSERT_EQ(s.blocks.size(), 1u);
      EXPECT_EQ(s.blocks[0].cameras, (std::vector<std::string>{"", "top"}));  // absent element 1 reads empty
      EXPECT_TRUE(s.blocks[0].testPattern.empty());
    }
  }
}

TEST_F(ReportStorageTest, AbsentAndDuplicateIdentifiersAreRenewed) {
  RbReport r = NewReport();
  RbSection& s = AppendSection(r, "A");
  AppendTextBlock(r, s, "1");
  AppendTextBlock(r, s, "2");
  AppendTextBlock(r, s, "3");
  RbSection& t = AppendSection(r, "B");
  AppendTextBlock(r, t, "4");
  // Before the damage, section A is 1 with blocks 2, 3 and 4, section B is 5 with block 6, and the
  // next identifier is 7.
  BaseContainer bc = WriteReportContainer(r);
  BaseContainer* sections = bc.GetContainerInstance(9);
  // These pointers lead into bc itself, so the edits below change the container that is read
  // afterwards.
  BaseContainer* first = sections->GetContainerInstance(1)->GetContainerInstance(3);
  first->GetContainerInstance(1)->RemoveData(1);          // absent: 0
  first->GetContainerInstance(2)->SetInt32(1, 1);         // the section's identifier again
  first->GetContainerInstance(3)->SetInt32(1, -3);        // negative
  sections->GetContainerInstance(2)->GetContainerInstance(3)->GetContainerInstance(1)->SetInt32(1, 5);  // = section B
  RbReport loaded;
  ASSERT_TRUE(ReadReportContainer(bc, &loaded));
  std::vector<int32_t> ids;
  for (const RbSection& sec : loaded.sections) {
    ids.push_back(sec.id);
    for (const RbBlock& b : sec.blocks) ids.push_back(b.id);
  }
  // Section A 1, its blocks renewed from nextId 7 on, section B 5, its block renewed.
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 7, 8, 9, 5, 10}));
  EXPECT_EQ(loaded.nextId, 11);
  // An intact report keeps every identifier.
  RbReport intact;
  ASSERT_TRUE(ReadReportContainer(WriteReportContainer(r), &intact));
  EXPECT_EQ(intact, r);
}

// The stored frames block of FullReport's first section.
BaseContainer* FramesBlock(BaseContainer& report) {
  // Follows sections, first section, blocks, second block; the paragraph is the first block there.
  // The pointer leads into the given container, which must have been written from FullReport.
  return report.GetContainerInstance(9)->GetContainerInstance(1)->GetContainerInstance(3)->GetContainerInstance(2);
}

// A single element stored at the highest index: no list reads as long as that index.
TEST_F(ReportStorageTest, AStrayElementAtAHugeIndexReadsNoLongerThanTheEntriesPresent) {
  struct Case {
    const char* what;
    void (*apply)(BaseContainer& report);
  };
  const Case cases[] = {
      {"cameras", [](BaseContainer& r) {
         // The list already holds five cameras, and the count now claims INT_MAX. The five must
         // come back unchanged, without the stray key and without empty entries leading up to it.
         BaseContainer* cams = FramesBlock(r)->GetContainerInstance(7);
         cams->SetInt32(0, INT_MAX);
         cams->SetString(INT_MAX, "proj:0123456789abcdef");
       }},
      {"test patterns", [](BaseContainer& r) {
         BaseContainer* bools = FramesBlock(r)->GetContainerInstance(10);
         bools->SetInt32(0, INT_MAX);
         bools->SetBool(INT_MAX, true);
       }},
      {"solo", [](BaseContainer& r) {
         BaseContainer* bools = FramesBlock(r)->GetContainerInstance(13);
         bools->SetInt32(0, INT_MAX);
         bools->SetBool(INT_MAX, true);
       }},
      {"blocks", [](BaseContainer& r) {
         BaseContainer* blocks = r.GetContainerInstance(9)->GetContainerInstance(1)->GetContainerInstance(3);
         blocks->SetInt32(0, INT_MAX);
         // The copy repeats the first block's identifier. If it were read, the section would have
         // one block too many.
         blocks->SetContainer(INT_MAX, *blocks->GetContainerInstance(1));
       }},
      {"sections", [](BaseContainer& r) {
         BaseContainer* sections = r.GetContainerInstance(9);
         sections->SetInt32(0, INT_MAX);
         sections->SetContainer(INT_MAX, *sections->GetContainerInstance(1));
       }},
  };
  const RbReport full = FullReport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer bc = WriteReportContainer(full);
    c.apply(bc);
    RbReport loaded;
    ASSERT_TRUE(ReadReportContainer(bc, &loaded));
    ASSERT_EQ(loaded.sections.size(), full.sections.size());  // the stray element lies past the sane maximum
    for (size_t i = 0; i < full.sections.size(); ++i) {
      ASSERT_EQ(loaded.sections[i].blocks.size(), full.sections[i].blocks.size());
      for (size_t j = 0; j < full.sections[i].blocks.size(); ++j) {
        const RbBlock &a = loaded.sections[i].blocks[j], &b = full.sections[i].blocks[j];
        EXPECT_EQ(a.cameras, b.cameras);
        EXPECT_EQ(a.testPattern, b.testPattern);
        EXPECT_EQ(a.solo, b.solo);
      }
    }
  }
}

// Identifiers at the top of the 32-bit range: no duplicate is handed out, none turns negative
// and the next identifier stays above every one, after loading and for the blocks made later.
TEST_F(ReportStorageTest, IdentifiersAtTheTopOfTheRangeAreRenewedWithoutOverflow) {
  struct Case {
    const char* what;
    std::vector<int32_t> ids;  // section A, its two blocks, section B, its block
    int32_t next;
  };
  // INT_MAX cannot stay an identifier, as no 32-bit counter lies above it, so the cases that store
  // it need it replaced. The other cases leave few or no numbers between the highest identifier
  // and the end of the range, so new ones must come from free numbers elsewhere.
  const Case cases[] = {
      {"the highest identifier twice", {INT_MAX, INT_MAX, 3, 4, 5}, INT_MAX},
      {"the highest identifier and repairs", {INT_MAX - 1, 0, -7, INT_MAX - 1, INT_MAX}, 6},
      {"a counter at the top", {1, 2, 3, 4, 5}, INT_MAX},
      {"every identifier high", {INT_MAX - 4, INT_MAX - 3, INT_MAX - 2, INT_MAX - 1, INT_MAX - 1}, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RbReport r = NewReport();
    RbSection& a = AppendSection(r, "A");
    AppendTextBlock(r, a, "1");
    AppendTextBlock(r, a, "2");
    RbSection& b = AppendSection(r, "B");
    AppendTextBlock(r, b, "3");
    r.sections[0].id = c.ids[0];
    r.sections[0].blocks[0].id = c.ids[1];
    r.sections[0].blocks[1].id = c.ids[2];
    r.sections[1].id = c.ids[3];
    r.sections[1].blocks[0].id = c.ids[4];
    r.nextId = c.next;
    RbReport loaded;
    ASSERT_TRUE(ReadReportContainer(WriteReportContainer(r), &loaded));
    // Round 0 checks the report as loaded, and rounds 1 and 2 check it after one and two more
    // blocks. The third block added is covered by the save and load that follow.
    for (int added = 0; added < 3; ++added) {
      std::set<int32_t> ids;
      size_t count = 0;
      for (const RbSection& s : loaded.sections) {
        ids.insert(s.id);
        ++count;
        for (const RbBlock& blk : s.blocks) {
          ids.insert(blk.id);
          ++count;
        }
      }
      // A set drops repeats, so it is as large as the count only if no identifier occurs twice.
      // Being ordered, it also gives the lowest and the highest at its two ends.
      EXPECT_EQ(ids.size(), count) << "no duplicate after " << added << " added";
      EXPECT_GT(*ids.begin(), 0);
      EXPECT_LT(*ids.rbegin(), loaded.nextId);
      loaded.sections[1].blocks.push_back(MakeStandardBlock(loaded, RbBlockKind::Text));
    }
    RbReport again;
    ASSERT_TRUE(ReadReportContainer(WriteReportContainer(loaded), &again));
    // A repaired report must load again without further change, or identifiers would shift with
    // each save.
    EXPECT_EQ(again, loaded);
  }
}

// The document's counter at its end hands out identifiers no section or block holds.
TEST_F(ReportStorageTest, AnExhaustedCounterHandsOutFreeIdentifiers) {
  RbReport r = NewReport();
  r.nextId = INT_MAX - 1;
  RbSection& s = AppendSection(r, "S");  // INT_MAX - 1
  AppendTextBlock(r, s, "a");            // the counter is at its end: 1
  AppendTextBlock(r, s, "b");            // 2
  // The two low identifiers are swapped, so the last one handed out is no longer the highest of
  // them. The next must still be 3: counting on from the last block's 1 would give 2, which is
  // taken.
  r.sections[0].blocks[0].id = 2;
  r.sections[0].blocks[1].id = 1;
  AppendTextBlock(r, s, "c");
  std::vector<int32_t> ids{s.id};
  for (const RbBlock& b : s.blocks) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{INT_MAX - 1, 2, 1, 3}));
  // Once at the end, the counter stays there rather than wrapping to a negative number.
  EXPECT_EQ(r.nextId, INT_MAX);
}

}  // namespace
