/*
 * Loads descriptions from resource files in a temporary folder and checks the resulting entries,
 * their order and the console messages on failure. The fixture writes an object resource and the
 * card it includes, and registers an object plugin that names the first. A test then calls
 * InitResources before loading, unless it checks what happens without it. Description is tried
 * directly through LoadDescription, GetSettings and SetEntry, and through BuildNodeDescription,
 * where the node data takes part. DescribedObject has a static mode that selects how it answers
 * that call.
 */
#include "cinema/description.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cinema/memory.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "cinema/resource.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

constexpr Int32 kTestObject = 990100;
constexpr Int32 kTrScaleType = 1070177;
constexpr Int32 kTrScaleGui = 1070175;

// Entry 4007 stands outside any group, while 2016 and 2001 are both inside 2000. The tests below
// depend on this order and nesting, and on the include being the last line of group 4000.
const char* kObjectResource = R"(bool 4007 "Lock lens" guiset 1000 300000219 guiset 1001 300000218
group 2000 "Optics" {
  float 2002 "Image width" unit cm min 0 default 500
  group 2016 "Throw ratio" {
    float 2008 "Throw ratio" min 0.01
  }
  cycle 2001 "Mode" {
    1 "Screen width"
    2 "Throw ratio"
  }
}
group 4000 "Display" {
  bool 4011 "Slide"
  include "card" offset 41000
}
)";

// The ids are shifted by the offset of the including line: with 41000, group 900 becomes 41900,
// 1077 becomes 42077 and 1012 becomes 42012.
const char* kCardResource = R"(group 900 "Card" {
  int 1077 "Width" unit px min 1
  colour 1012 "Background"
}
)";

// Exists to tie the data type kTrScaleType to the interface kTrScaleGui at registration. No dialog
// is opened in these tests, so Alloc can return null and Free has nothing to release.
class TestGui : public CustomGuiData {
 public:
  Int32 GetId() const override { return kTrScaleGui; }
  CDialog* Alloc(const BaseContainer&) override { return nullptr; }
  void Free(CDialog*, void*) override {}
  const char* GetResourceSym() const override { return "TESTGUI"; }
  Int32 GetResourceDataType(const Int32*& table) const override {
    // The caller receives a pointer to this array, so it must outlive the call; the return value
    // is its length.
    static const Int32 types[] = {kTrScaleType};
    table = types;
    return 1;
  }
};

// Loads its description itself and hides 2002, or leaves it to the host, or fails.
class DescribedObject : public ObjectData {
 public:
  enum class Mode { Loads, LeavesItToTheHost, Fails };
  // Shared by all instances, because Alloc is a plain function through which a test cannot pass a
  // mode. A test that changes it sets it back to Loads.
  static inline Mode mode = Mode::Loads;
  static NodeData* Alloc(GeListNode*) { return NewObjClear<DescribedObject>(); }
  // Returning true is not enough to say that the description is loaded: without
  // kDescFlagsDescLoaded in flags, the host loads the registered resource itself. Returning false
  // makes the whole build fail.
  bool GetDDescription(const GeListNode*, Description* description, Int32& flags) const override {
    if (mode == Mode::Fails) return false;
    if (mode == Mode::LeavesItToTheHost) return true;
    if (!description->LoadDescription(kTestObject)) return false;
    // The loaded text must contain 2002, since GetSettingsWritable gives null for an unknown id.
    description->GetSettingsWritable(DescID(2002))->SetBool(kDescHide, true);
    flags |= kDescFlagsDescLoaded;
    return true;
  }
};

// Keeps the order of the entries, so comparing the result checks the layout as well as the set of
// ids.
std::vector<Int32> Ids(const Description& d) {
  std::vector<Int32> ids;
  for (const DescEntry& e : d.Entries()) ids.push_back(e.id.GetFirstId());
  return ids;
}

class DescriptionTest : public ::testing::Test {
 protected:
  // Resetting the host first drops what an earlier test registered. The process id in the folder
  // name keeps test processes running at the same time apart. Resources are not initialised here,
  // because one test needs the state before that.
  void SetUp() override {
    testing::ResetHost();
    folder_ = std::filesystem::temp_directory_path() / ("cinema_description_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "res" / "description");
    Write("testobj", kObjectResource);
    Write("card", kCardResource);
    ASSERT_TRUE(RegisterObjectPlugin(kTestObject, "Test", 0, DescribedObject::Alloc, "testobj", nullptr, 0));
  }
  void TearDown() override {
    testing::ResetHost();
    std::filesystem::remove_all(folder_);
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything loads it. Opening it replaces earlier text, which lets a test write the same name
    // again.
    std::ofstream(folder_ / "res" / "description" / (name + ".desc"), std::ios::binary) << text;
  }
  bool InitResources() { return resource_.Init(Filename(folder_)); }

  std::filesystem::path folder_;
  GeResource resource_;
};

TEST_F(DescriptionTest, LoadsReadsHidesAddsTheDynamicEntriesAndKeepsLayoutOrder) {
  ASSERT_TRUE(RegisterCustomGuiPlugin("Scale", 0, new TestGui()));
  ASSERT_TRUE(InitResources());
  Description d;
  ASSERT_TRUE(d.LoadDescription(kTestObject));
  EXPECT_EQ(d.GetLoadedType(), kTestObject);
  // Included entries take the place of the include line, so the three from the card follow 4011
  // inside group 4000.
  EXPECT_EQ(Ids(d), (std::vector<Int32>{4007, 2000, 2002, 2016, 2008, 2001, 4000, 4011, 41900, 42077, 42012}));

  const Description& read = d;
  const BaseContainer* width = read.GetSettings(DescID(2002));
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->GetString(kDescName), String("Image width"));
  EXPECT_EQ(width->GetInt32(kDescParentGroup), 2000);
  EXPECT_EQ(width->GetFloat(kDescDefault), 500.0);
  EXPECT_EQ(width->GetInt32(kDescAnimate), kDescAnimateOn);  // from the type's defaults
  EXPECT_EQ(read.GetSettings(DescID(4007))->GetInt32(1000), 300000219);
  // The text sets no animate option for the group either; its type's default differs from that of
  // a float.
  EXPECT_EQ(read.GetSettings(DescID(4000))->GetInt32(kDescAnimate), kDescAnimateOff);
  EXPECT_EQ(read.GetSettings(DescID(2001))->GetContainer(kDescCycle).GetString(2), String("Throw ratio"));
  EXPECT_EQ(read.GetSettings(DescID(12345)), nullptr);
  EXPECT_EQ(d.GetSettingsWritable(DescID(12345)), nullptr);

  // The included card: identifiers shifted, its top group placed in the including group.
  EXPECT_EQ(read.GetSettings(DescID(41900))->GetInt32(kDescParentGroup), 4000);
  // References to a parent are shifted with the ids: 1077 was in 900, so 42077 is in 41900.
  EXPECT_EQ(read.GetSettings(DescID(42077))->GetInt32(kDescParentGroup), 41900);
  EXPECT_EQ(read.GetSettings(DescID(42012))->GetInt32(kDescDataType), kDescTypeColour);

  // The writable pointer leads into the description itself, so the change shows through the const
  // reference.
  d.GetSettingsWritable(DescID(2002))->SetBool(kDescHide, true);
  EXPECT_TRUE(read.GetSettings(DescID(2002))->GetBool(kDescHide));

  BaseContainer group = GetCustomDataTypeDefault(kDescTypeGroup);
  group.SetInt32(kDescColumns, 1);
  group.SetBool(kDescScaleH, true);
  group.SetString(kDescName, String());
  // A new entry goes behind the last one in its group. Group 2016 holds only 2008, so 2018 lands
  // right after that and before 2001, which belongs to the outer group 2000.
  ASSERT_TRUE(d.SetEntry(DescID(2018), group, DescID(2016)));
  BaseContainer scale = GetCustomDataTypeDefault(kTrScaleType);
  EXPECT_EQ(scale.GetInt32(kDescCustomGui), kTrScaleGui);  // the registered interface of the type
  scale.SetInt32(kDescAnimate, kDescAnimateOff);
  scale.SetBool(kDescScaleH, true);
  // The parent is 2018, which must already exist, so the group is added before its member.
  ASSERT_TRUE(d.SetEntry(DescID(2017), scale, DescID(2018)));
  EXPECT_EQ(Ids(d),
            (std::vector<Int32>{4007, 2000, 2002, 2016, 2008, 2018, 2017, 2001, 4000, 4011, 41900, 42077, 42012}));
  EXPECT_EQ(read.GetSettings(DescID(2017))->GetInt32(kDescParentGroup), 2018);
  EXPECT_EQ(read.GetSettings(DescID(2017))->GetInt32(kDescDataType), kTrScaleType);

  // Replacing in the same group keeps the place; another group moves the entry with its own.
  scale.SetBool(kDescHide, true);
  ASSERT_TRUE(d.SetEntry(DescID(2017), scale, DescID(2018)));
  EXPECT_TRUE(read.GetSettings(DescID(2017))->GetBool(kDescHide));
  // Moving 2018 from 2016 to 4000 takes its member 2017 along. Both go behind everything in 4000,
  // including the nested card group that ends with 42012.
  ASSERT_TRUE(d.SetEntry(DescID(2018), group, DescID(4000)));
  EXPECT_EQ(Ids(d),
            (std::vector<Int32>{4007, 2000, 2002, 2016, 2008, 2001, 4000, 4011, 41900, 42077, 42012, 2018, 2017}));
  // An empty parent id means the top level, so 9 comes after all groups.
  ASSERT_TRUE(d.SetEntry(DescID(9), GetCustomDataTypeDefault(kDescTypeButton), DescID()));
  EXPECT_EQ(Ids(d).back(), 9);
}

TEST_F(DescriptionTest, SetEntryRefusesWhatWouldBreakTheLayout) {
  ASSERT_TRUE(InitResources());
  Description d;
  ASSERT_TRUE(d.LoadDescription(kTestObject));
  // Taken before the refused calls, to show that none of them leaves a partial change.
  const auto before = Ids(d);
  const BaseContainer text = GetCustomDataTypeDefault(kDescTypeStaticText);
  EXPECT_FALSE(d.SetEntry(DescID(), text, DescID(2000)));      // no id
  EXPECT_FALSE(d.SetEntry(DescID(5), text, DescID(777)));      // no such group
  EXPECT_FALSE(d.SetEntry(DescID(5), text, DescID(2002)));     // not a group
  // 2016 lies inside 2000, so this move would make the group a descendant of itself. The next call
  // is the shortest form of the same loop.
  EXPECT_FALSE(d.SetEntry(DescID(2000), text, DescID(2016)));  // into its own group
  EXPECT_FALSE(d.SetEntry(DescID(2016), text, DescID(2016)));
  EXPECT_EQ(Ids(d), before);
}

TEST_F(DescriptionTest, LoadingFailsWithoutRegistrationFolderOrFileAndTellsWhyForADamagedFile) {
  Description d;
  // Has to come before InitResources, which would otherwise provide the folder.
  EXPECT_FALSE(d.LoadDescription(kTestObject));  // the module's resources were never initialised
  ASSERT_TRUE(InitResources());
  EXPECT_FALSE(d.LoadDescription(424242));  // nothing registered
  ASSERT_TRUE(RegisterObjectPlugin(990101, "No file", 0, DescribedObject::Alloc, "nofile", nullptr, 0));
  ASSERT_TRUE(RegisterObjectPlugin(990102, "Bad name", 0, DescribedObject::Alloc, "../testobj", nullptr, 0));
  testing::ConsoleCapture capture;
  EXPECT_FALSE(d.LoadDescription(990101));
  // A registered resource without a file fails silently, while a name that is not allowed is
  // reported on the console.
  EXPECT_TRUE(capture.Texts().empty());
  EXPECT_FALSE(d.LoadDescription(990102));
  ASSERT_EQ(capture.Texts().size(), 1u);
  EXPECT_EQ(capture.Texts()[0], "Description resource: ../testobj: not a resource name");

  // The expected messages use forward slashes, which generic_string gives on every platform.
  const std::string path = (folder_ / "res" / "description").generic_string();
  struct Case {
    std::string object, card, line;
  };
  const std::vector<Case> cases = {
      {"float 1 \"A\"\nfloat 1 \"B\"\n", kCardResource, path + "/testobj.desc:2: duplicate id 1 (first on line 1)"},
      {"include \"missing\"\n", kCardResource, path + "/testobj.desc:1: included resource \"missing\" not found"},
      {"include \"card\"\n", "include \"testobj\"\n", path + "/card.desc:1: an included resource cannot include another"},
      {"int 1012 \"A\"\ninclude \"card\"\n", kCardResource, path + "/testobj.desc:2: id 1012 of included \"card\" is taken"},
      {"include \"card\" offset 2147483000\n", kCardResource,
       path + "/testobj.desc:1: offset 2147483000 takes id 900 of \"card\" out of range"},
      {"include \"card\"\n", "widget 3\n", path + "/card.desc:1: unknown type \"widget\""},
  };
  for (const Case& c : cases) {
    // Both files change after InitResources, so each load has to read the current text from disk.
    Write("testobj", c.object);
    Write("card", c.card);
    // Dropping the earlier messages lets the count below cover this case alone.
    capture.Clear();
    EXPECT_FALSE(d.LoadDescription(kTestObject)) << c.line;
    EXPECT_TRUE(d.Entries().empty());
    ASSERT_EQ(capture.Texts().size(), 1u) << c.line;
    EXPECT_EQ(capture.Texts()[0], "Description resource: " + c.line);
  }
}

TEST_F(DescriptionTest, NodeDescriptionComesFromTheNodeDataOrElseFromTheRegisteredResource) {
  ASSERT_TRUE(InitResources());
  BaseObject* op = BaseObject::Alloc(kTestObject);
  ASSERT_NE(op, nullptr);
  Description d;
  DescribedObject::mode = DescribedObject::Mode::Loads;
  // The description is built by the node data here, and the host must not load the resource over
  // it, or 2002 would be visible again.
  ASSERT_TRUE(BuildNodeDescription(op, &d));
  EXPECT_TRUE(d.GetSettings(DescID(2002))->GetBool(kDescHide));  // the node data's change stays

  DescribedObject::mode = DescribedObject::Mode::LeavesItToTheHost;
  ASSERT_TRUE(BuildNodeDescription(op, &d));
  EXPECT_EQ(d.GetLoadedType(), kTestObject);
  // The same Description held a hidden 2002 from the first build, so this shows that a new load
  // replaces the old settings instead of merging with them.
  EXPECT_FALSE(d.GetSettings(DescID(2002))->GetBool(kDescHide));

  DescribedObject::mode = DescribedObject::Mode::Fails;
  // A refusal by the node data is final: the host does not fall back to the registered resource,
  // although that would load.
  EXPECT_FALSE(BuildNodeDescription(op, &d));
  EXPECT_FALSE(BuildNodeDescription(nullptr, &d));
  EXPECT_FALSE(BuildNodeDescription(op, nullptr));
  // The mode is static and outlives this test, so it goes back to its starting value.
  DescribedObject::mode = DescribedObject::Mode::Loads;
  BaseObject::Free(op);
}

}  // namespace
}  // namespace cinema
