// The attribute-manager gadgets' registration, data types and interface pattern, as the host
// meets them: through the registered classes, containers, scene files and the interfaces'
// function libraries.
#include <cmath>
#include <limits>

#include "cinema/custom_gui.h"
#include "cinema/description.h"
#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "core/calc_block_data.h"
#include "core/info_sheet_data.h"
#include "core/tr_scale_data.h"
#include "module_fixture.h"
#include "ui/am_gadget_base.h"
#include "ui/am_gadgets.h"

namespace {

using namespace cinema;
using talvo::CalcBlockData;
using talvo::InfoSheetData;
using talvo::TrScaleData;

// Written out here instead of being read from the gadget specs, so a changed id fails the tests.
// Each is a data type's id; its interface has another.
constexpr Int32 kInfoSheet = 1070179, kCalcBlock = 1069936, kTrScale = 1070177;

InfoSheetData Sheet(Int32 model, Int32 lens, Int32 frame) {
  InfoSheetData d;
  d.model = model, d.lens = lens, d.frame = frame;
  return d;
}

class AmGadgetsTest : public ModuleTest {
 protected:
  // The host has to be set up by the base class before anything registers with it; every test then
  // starts with all three gadgets registered.
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(talvo::RegisterAmGadgets());
  }
  // Gives the class the host itself would find for the type, so the tests call the registered
  // functions and not the records' own.
  static const CustomDataTypeClass& Class(Int32 type) {
    const CustomDataTypeClass* cls = FindCustomDataTypePlugin(type);
    EXPECT_NE(cls, nullptr) << type;
    return *cls;
  }
};

TEST_F(AmGadgetsTest, RegistersEachDataTypeWithItsInterfaceAndLibrary) {
  struct Case {
    Int32 data, gui;
    const char* name;
    const char* data_symbol;
    const char* gui_symbol;
    Int32 level;
  } cases[] = {
      {kInfoSheet, 1070180, "Projector Info Sheet", "VTINFOSHEET", "VTINFOSHEETGUI", 1},
      {kCalcBlock, 1070178, "Projector Calculation Block", "VTCALCBLOCK", "VTCALCBLOCKGUI", 0},
      {kTrScale, 1070175, "Projector Throw Ratio Scale", "VTTRSCALE", "VTTRSCALEGUI", 0},
  };
  // Interface libraries are no plugins and do not appear in this list, so three gadgets give six
  // entries, each data type directly before its interface.
  std::vector<std::pair<Int32, PluginKind>> order;
  for (const PluginInfo& p : ListPlugins()) order.push_back({p.id, p.kind});
  const std::vector<std::pair<Int32, PluginKind>> expected = {
      {kInfoSheet, PluginKind::CustomDataType}, {1070180, PluginKind::CustomGui},
      {kCalcBlock, PluginKind::CustomDataType}, {1070178, PluginKind::CustomGui},
      {kTrScale, PluginKind::CustomDataType},   {1070175, PluginKind::CustomGui}};
  EXPECT_EQ(order, expected);
  for (const Case& c : cases) {
    const auto data = FindPlugin(c.data, PluginKind::CustomDataType);
    const auto gui = FindPlugin(c.gui, PluginKind::CustomGui);
    ASSERT_TRUE(data && gui) << c.name;
    EXPECT_EQ(data->name, String(c.name));
    EXPECT_EQ(gui->name, String(c.name));
    EXPECT_EQ(data->info, 8);
    EXPECT_EQ(gui->info, 0);
    EXPECT_EQ(data->disk_level, c.level);
    EXPECT_STREQ(Class(c.data).GetResourceSym(), c.data_symbol);
    CustomGuiData* gui_data = FindCustomGuiPlugin(c.gui);
    ASSERT_NE(gui_data, nullptr);
    EXPECT_STREQ(gui_data->GetResourceSym(), c.gui_symbol);
    const Int32* types = nullptr;
    // The function sets the pointer and returns how many type ids stand there; one, since each
    // interface edits a single data type.
    ASSERT_EQ(gui_data->GetResourceDataType(types), 1);
    EXPECT_EQ(types[0], c.data);
    EXPECT_NE(FindCustomGuiLibrary(c.gui, 1000), nullptr);
    EXPECT_EQ(FindCustomGuiLibrary(c.gui, 1001), nullptr);  // installed as version 1000
    // The description of a parameter of the type picks its interface.
    EXPECT_EQ(GetCustomDataTypeDefault(c.data).GetInt32(kDescCustomGui), c.gui);
  }
}

TEST_F(AmGadgetsTest, AFailedStepStopsTheRegistrationAndKeepsTheEarlierOnes) {
  struct Case {
    cinema::testing::Failures failure;
    std::size_t registered;
  } cases[] = {
      {{.library_id = 1070180}, 0},       // the Info Sheet's library: nothing registered
      {{.registration_id = kCalcBlock}, 2},  // the Calculation Block's data type
      {{.library_id = 1070175}, 4},       // the Throw Ratio Scale's library
      {{.registration_id = 1070175}, 5},  // its interface
      {{.registration_countdown = 2}, 1},  // the second registration, the Info Sheet's interface
  };
  // Each gadget takes three steps, library, data type, interface, of which the last two add a
  // plugin. A failing data type of the second gadget thus leaves 2, and a failing interface of the
  // third leaves 4 + 1 = 5.
  for (const Case& c : cases) {
    // Clears what SetUp or the previous case registered, so the count belongs to this case alone.
    cinema::testing::ResetHost();
    cinema::testing::SetFailures(c.failure);
    EXPECT_FALSE(talvo::RegisterAmGadgets()) << c.registered;
    EXPECT_EQ(ListPlugins().size(), c.registered);
  }
}

TEST_F(AmGadgetsTest, DataClassesRefuseNullArguments) {
  for (Int32 type : {kInfoSheet, kCalcBlock, kTrScale}) {
    const CustomDataTypeClass& cls = Class(type);
    CustomDataType* value = cls.AllocData();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetTypeId(), type);
    HyperFile file;
    EXPECT_FALSE(cls.CopyData(nullptr, value)) << type;
    EXPECT_FALSE(cls.CopyData(value, nullptr)) << type;
    // Compare has no way to report an error, so a null gives 0, the same as equal records; the
    // other functions return false.
    EXPECT_EQ(cls.Compare(nullptr, value), 0) << type;
    EXPECT_EQ(cls.Compare(value, nullptr), 0) << type;
    EXPECT_FALSE(cls.WriteData(nullptr, &file)) << type;
    EXPECT_FALSE(cls.WriteData(value, nullptr)) << type;
    EXPECT_FALSE(cls.ReadData(nullptr, &file, 0)) << type;
    EXPECT_FALSE(cls.ReadData(value, nullptr, 0)) << type;
    EXPECT_TRUE(file.Values().empty());
    cls.FreeData(value);
  }
}

TEST_F(AmGadgetsTest, AllocationGivesTheDefaultsOrNullWhenTheHostHasNoMemory) {
  const CustomDataTypeClass& cls = Class(kTrScale);
  CustomDataType* value = cls.AllocData();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(static_cast<TrScaleData*>(value)->ratio, 1.0);
  EXPECT_EQ(static_cast<TrScaleData*>(value)->scale_max, 2.0);
  cls.FreeData(value);
  // The next allocation fails, and AllocData passes that on as null for its caller to check.
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(cls.AllocData(), nullptr);
}

// Reads of an Info Sheet record: level -1 reads nothing, level 0 has no frame, a short or
// damaged file stops at the first value that is missing or of another type.
TEST_F(AmGadgetsTest, InfoSheetReadsTheFieldsOfItsStoredLevel) {
  const CustomDataTypeClass& cls = Class(kInfoSheet);
  using V = HyperFile::Value;
  const std::vector<V> full = {{GeData(Int32(7))}, {GeData(Int32(8))}, {GeData(Int32(9))}};
  const std::vector<V> two = {{GeData(Int32(7))}, {GeData(Int32(8))}};
  const std::vector<V> damaged = {{GeData(Int32(7))}, {GeData(Float(8))}, {GeData(Int32(9))}};
  struct Case {
    std::vector<V> values;
    Int32 level;
    bool ok;
    InfoSheetData expected;  // read over (1, 2, 3)
  } cases[] = {
      {full, -1, true, Sheet(1, 2, 3)},  {full, 0, true, Sheet(7, 8, 3)},    {two, 0, true, Sheet(7, 8, 3)},
      {full, 1, true, Sheet(7, 8, 9)},   {two, 1, false, Sheet(7, 8, 3)},    {damaged, 1, false, Sheet(7, 2, 3)},
      {{}, 0, false, Sheet(1, 2, 3)},    {full, 5, true, Sheet(7, 8, 9)},
  };
  // The record is read over in place, so a failed read keeps the fields it reached: {two, 1}
  // leaves 7 and 8 with the old 3, and {damaged, 1} stops at the float and leaves 7, 2, 3. A level
  // above the known one, such as 5, reads the same three fields as level 1.
  for (const Case& c : cases) {
    InfoSheetData r = Sheet(1, 2, 3);
    HyperFile file(c.values);
    EXPECT_EQ(cls.ReadData(&r, &file, c.level), c.ok) << c.level << " " << c.values.size();
    EXPECT_EQ(cls.Compare(&r, &c.expected), 0) << c.level << " " << r.model << r.lens << r.frame;
  }
}

// Writes stop at the first failure and report it: a file that takes only n values.
TEST_F(AmGadgetsTest, WritesStopAtTheFirstFailedValue) {
  struct Case {
    Int32 type;
    std::size_t stored;  // the persisted fields
  } cases[] = {{kInfoSheet, 3}, {kCalcBlock, 5}, {kTrScale, 1}};
  for (const Case& c : cases) {
    const CustomDataTypeClass& cls = Class(c.type);
    CustomDataType* value = cls.AllocData();
    HyperFile whole;
    EXPECT_TRUE(cls.WriteData(value, &whole));
    EXPECT_EQ(whole.Values().size(), c.stored) << c.type;
    // Tries each point of failure: with limit 2 of 5 the third write fails, WriteData returns
    // false and two values are in the file. A result of true would let a cut-off record pass as
    // saved.
    for (std::size_t limit = 0; limit < c.stored; ++limit) {
      HyperFile full_disk;
      full_disk.LimitWrites(limit);
      EXPECT_FALSE(cls.WriteData(value, &full_disk)) << c.type << " " << limit;
      EXPECT_EQ(full_disk.Values().size(), limit);
    }
    cls.FreeData(value);
  }
}

TEST_F(AmGadgetsTest, StoredFormsAndLevelNegativeReadNothing) {
  CalcBlockData block;
  block.mode = 3, block.width = 400, block.distance_needed = 590, block.pixel_size = 2.1, block.illuminance = 310;
  block.width_wanted = 500, block.distance = 600, block.height = 225;
  HyperFile file;
  ASSERT_TRUE(Class(kCalcBlock).WriteData(&block, &file));
  CalcBlockData back;
  HyperFile in(file.Values());
  ASSERT_TRUE(Class(kCalcBlock).ReadData(&back, &in, 0));
  EXPECT_EQ(back.mode, 3);
  EXPECT_EQ(back.width, 400);
  EXPECT_EQ(back.distance_needed, 590);
  EXPECT_EQ(back.pixel_size, 2.1);
  EXPECT_EQ(back.illuminance, 310);
  EXPECT_EQ(back.width_wanted, 0);  // the requests, distance and height are the projector's to refill
  EXPECT_EQ(back.distance, 0);

  TrScaleData scale;
  scale.ratio = 1.75;
  scale.band_count = 2;
  HyperFile tr;
  ASSERT_TRUE(Class(kTrScale).WriteData(&scale, &tr));
  ASSERT_EQ(tr.Values().size(), 1u);
  EXPECT_EQ(tr.Values()[0].data.GetFloat(), 1.75);

  for (Int32 type : {kCalcBlock, kTrScale}) {
    CustomDataType* value = Class(type).AllocData();
    CustomDataType* defaults = Class(type).AllocData();
    // The file holds the block's five values set above, so a block reader that went ahead at level
    // -1 would show up in the comparison with the defaults.
    HyperFile other(file.Values());
    EXPECT_TRUE(Class(type).ReadData(value, &other, -1));
    EXPECT_EQ(Class(type).Compare(value, defaults), 0);
    Class(type).FreeData(value);
    Class(type).FreeData(defaults);
  }
}

// A mode outside 1..4 would index the block's tables out of range: it is read as 1.
TEST_F(AmGadgetsTest, CalcBlockModeOutsideItsRangeIsReadAsOne) {
  // 0 and 5 lie just outside the range, 4 and 1 on its ends. The read succeeds for a bad mode too,
  // as a false result would refuse the whole scene.
  for (Int32 stored : {0, 5, -3, 2147483647, 4, 1}) {
    HyperFile file({{GeData(stored)}, {GeData(1.0)}, {GeData(2.0)}, {GeData(3.0)}, {GeData(4.0)}});
    CalcBlockData r;
    EXPECT_TRUE(Class(kCalcBlock).ReadData(&r, &file, 0));
    EXPECT_EQ(r.mode, stored >= 1 && stored <= 4 ? stored : 1) << stored;
  }
}

TEST_F(AmGadgetsTest, CompareOrdersByEachGadgetsRule) {
  const CustomDataTypeClass& sheet = Class(kInfoSheet);
  // Model decides first, then lens, then frame: (1, 9, 0) comes before (2, 0, 0) although its lens
  // is greater.
  struct SheetCase {
    InfoSheetData a, b;
    Int32 result;
  } sheets[] = {
      {Sheet(1, 2, 3), Sheet(1, 2, 3), 0},  {Sheet(1, 2, 3), Sheet(1, 2, 4), -1}, {Sheet(1, 2, 5), Sheet(1, 2, 4), 1},
      {Sheet(1, 9, 0), Sheet(2, 0, 0), -1}, {Sheet(3, 0, 0), Sheet(2, 9, 9), 1},  {Sheet(1, 1, 9), Sheet(1, 2, 0), -1},
  };
  for (const SheetCase& c : sheets) EXPECT_EQ(sheet.Compare(&c.a, &c.b), c.result);

  const CustomDataTypeClass& block = Class(kCalcBlock);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CalcBlockData a, b;
  EXPECT_EQ(block.Compare(&a, &b), 0);
  b.mode = 2;
  EXPECT_EQ(block.Compare(&a, &b), -1);
  EXPECT_EQ(block.Compare(&b, &a), 1);
  b = a;
  b.height = 5;  // the last number
  EXPECT_EQ(block.Compare(&a, &b), -1);
  // a is now greater in width and smaller in height; width comes earlier in the order, so the
  // result turns from -1 to 1.
  a.width = 1;  // an earlier difference decides
  EXPECT_EQ(block.Compare(&a, &b), 1);
  a = b;
  a.illuminance = nan;
  EXPECT_EQ(block.Compare(&a, &b), 1);  // NaN is never equal, and never the smaller
  // Even the same object differs from itself: NaN fails both == and <, which leaves 1. Code that
  // waits for 0 to see a value as unchanged will not get it while a NaN is in the record.
  EXPECT_EQ(block.Compare(&a, &a), 1);

  const CustomDataTypeClass& scale = Class(kTrScale);
  TrScaleData x, y;
  EXPECT_EQ(scale.Compare(&x, &y), 0);
  y.bands[3].red = 0.5;  // beyond the bands in use
  EXPECT_EQ(scale.Compare(&x, &y), 0);
  y.band_count = x.band_count = 4;
  // With band_count 4 the index 3 counts. The 1 in both directions says different, not greater, so
  // this comparison gives no order among records of equal ratio.
  EXPECT_EQ(scale.Compare(&x, &y), 1);  // a difference with equal ratios
  EXPECT_EQ(scale.Compare(&y, &x), 1);
  x = y;
  y.ratio = 1.5;
  EXPECT_EQ(scale.Compare(&x, &y), -1);
  // The explicit length 7 keeps the zero byte and the tail; built from the literal alone the
  // string would end at Z1 and test nothing.
  x.lens_name = std::string("Z1\0tail", 7);
  y = x;
  y.lens_name = "Z1";
  EXPECT_EQ(scale.Compare(&x, &y), 0);  // texts up to their zero byte
}

// The host copies and compares gadget values through their classes: containers, object
// copies and equality.
TEST_F(AmGadgetsTest, ValuesCopyInContainersAndCompareThroughTheirClass) {
  BaseContainer bc;
  bc.SetData(6100, GeData(Sheet(4, 2, -1)));
  const BaseContainer copy = bc;
  const auto* sheet = static_cast<const InfoSheetData*>(copy.GetCustomDataType(6100, kInfoSheet));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->model, 4);
  EXPECT_EQ(sheet->frame, -1);
  EXPECT_EQ(copy, bc);
  BaseContainer other;
  other.SetData(6100, GeData(Sheet(4, 2, 0)));
  EXPECT_FALSE(other == bc);

  // A copy the host cannot allocate is left out, not half made.
  cinema::testing::SetFailures({.allocation_countdown = 1});
  const GeData lost(*sheet);
  // GeData's constructor has no return value to report a failed copy, so an empty value is the
  // sign to look for.
  EXPECT_TRUE(lost.IsNone());
}

// A scene saved and loaded back holds the stored fields of each value; a file that records
// level 0 for the Info Sheet has no frame, and a damaged value refuses the scene.
TEST_F(AmGadgetsTest, ValuesSurviveASceneSaveAndLoadAtTheirStoredLevel) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(5140);  // a null object holds the parameters
  ASSERT_NE(op, nullptr);
  op->SetName(String("Carrier"));
  doc->InsertObject(op, nullptr, nullptr);
  CalcBlockData block;
  block.mode = 4, block.width = 320, block.illuminance = 450, block.width_wanted = 999;
  TrScaleData scale;
  scale.ratio = 2.25;
  scale.SetLensName("Zoom");
  BaseContainer* bc = op->GetDataInstance();
  bc->SetData(6100, GeData(Sheet(12, 34, 56)));
  bc->SetData(2015, GeData(block));
  bc->SetData(2017, GeData(scale));
  std::string text, error;
  ASSERT_TRUE(SaveDocumentToText(doc, &text, &error)) << error;
  // The document owns the inserted object, so this frees both; everything after works from the
  // text.
  BaseDocument::Free(doc);

  BaseDocument* back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  const BaseContainer* loaded = back->SearchObject(String("Carrier"))->GetDataInstance();
  const auto* s = static_cast<const InfoSheetData*>(loaded->GetCustomDataType(6100, kInfoSheet));
  const auto* b = static_cast<const CalcBlockData*>(loaded->GetCustomDataType(2015, kCalcBlock));
  const auto* t = static_cast<const TrScaleData*>(loaded->GetCustomDataType(2017, kTrScale));
  ASSERT_TRUE(s && b && t);
  const InfoSheetData stored = Sheet(12, 34, 56);
  EXPECT_EQ(Class(kInfoSheet).Compare(s, &stored), 0);
  EXPECT_EQ(b->mode, 4);
  EXPECT_EQ(b->width, 320);
  EXPECT_EQ(b->illuminance, 450);
  EXPECT_EQ(b->width_wanted, 0);
  EXPECT_EQ(t->ratio, 2.25);
  EXPECT_EQ(t->lens_name, "");
  // s, b and t point into this document and are dangling from here on; s is set anew before its
  // next use.
  BaseDocument::Free(back);

  // Changes the first match in a copy of the scene, so each case starts from the text as saved. A
  // pattern that is not found fails the test, since an unedited scene would otherwise be loaded
  // and prove nothing.
  const auto with = [&text](const std::string& from, const std::string& to) {
    std::string edited = text;
    const std::size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) edited.replace(at, from.size(), to);
    return edited;
  };
  // The Info Sheet's entry as the writer stored it, then stored at level 0.
  ASSERT_NE(text.find("\"level\": 1"), std::string::npos);
  // Of the three gadgets the Info Sheet alone is registered with level 1, so the first match is
  // its entry. All three values remain in the text, and the reader has to choose by the level.
  BaseDocument* old = LoadDocumentFromText(with("\"level\": 1", "\"level\": 0"), &error);
  ASSERT_NE(old, nullptr) << error;
  s = static_cast<const InfoSheetData*>(
      old->SearchObject(String("Carrier"))->GetDataInstance()->GetCustomDataType(6100, kInfoSheet));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->model, 12);
  EXPECT_EQ(s->lens, 34);
  EXPECT_EQ(s->frame, 0);
  BaseDocument::Free(old);

  // The Info Sheet's lens stored as a float: a damaged value.
  EXPECT_EQ(LoadDocumentFromText(with("\"int32\": 34", "\"float\": 34.5"), &error), nullptr);
  EXPECT_NE(error.find("1070179"), std::string::npos) << error;
}

// The interface pattern through the host's library: set data takes a value of its type and
// the mixed state, get data gives the cached value back, mixed forced on.
TEST_F(AmGadgetsTest, InterfacesTakeTheTriStateAndGiveTheirValueBack) {
  CustomGuiData* plugin = FindCustomGuiPlugin(1070180);
  const CustomGuiLibrary* lib = FindCustomGuiLibrary(1070180);
  ASSERT_TRUE(plugin && lib);
  // The host works with the CDialog handle while the test also needs the object behind it;
  // DialogOfHandle leads from one to the other, and the dynamic_cast proves that it is a custom
  // interface.
  CDialog* handle = plugin->Alloc(BaseContainer());
  ASSERT_NE(handle, nullptr);
  auto* gui = dynamic_cast<iCustomGui*>(DialogOfHandle(handle));
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->GetPlugin(), plugin);
  EXPECT_EQ(lib->CustomGuiWidth(handle), 380);

  TriState<GeData> one;
  one.Add(GeData(Sheet(5, 6, 7)));
  one.Add(GeData(Sheet(5, 6, 7)));
  EXPECT_EQ(one.GetState(), 0);
  ASSERT_TRUE(lib->SetData(handle, one));
  TriState<GeData> got = lib->GetData(handle);
  EXPECT_EQ(got.GetState(), 0);
  EXPECT_EQ(got.GetValue(), GeData(Sheet(5, 6, 7)));

  TriState<GeData> several = one;
  several.Add(GeData(Sheet(5, 6, 8)));
  EXPECT_EQ(several.GetState(), 1);
  ASSERT_TRUE(lib->SetData(handle, several));
  got = lib->GetData(handle);
  EXPECT_EQ(got.GetState(), 1);
  EXPECT_EQ(got.GetValue(), GeData(Sheet(5, 6, 7)));  // the first value merged

  // A value of another type keeps the cache but still takes the state.
  TriState<GeData> foreign;
  // The state was 1 before this call, so the 0 read back shows that it was taken from the foreign
  // TriState while the sheet stayed as it was.
  foreign.Add(GeData(Int32(3)));
  ASSERT_TRUE(lib->SetData(handle, foreign));
  got = lib->GetData(handle);
  EXPECT_EQ(got.GetState(), 0);
  EXPECT_EQ(got.GetValue(), GeData(Sheet(5, 6, 7)));

  foreign.Add(GeData(Int32(4)));  // now mixed
  ASSERT_TRUE(lib->SetData(handle, foreign));
  got = lib->GetData(handle);
  EXPECT_EQ(got.GetState(), 1);
  EXPECT_EQ(got.GetValue(), GeData(Sheet(5, 6, 7)));

  plugin->Free(handle, static_cast<void*>(gui));
  plugin->Free(nullptr, nullptr);  // nothing to free
  cinema::testing::SetFailures({.allocation_countdown = 1});
  EXPECT_EQ(plugin->Alloc(BaseContainer()), nullptr);
}

TEST_F(AmGadgetsTest, PaletteMixesTheHostColoursOrItsOwn) {
  using am_gadgets::GadgetPalette;
  using am_gadgets::VtDrawnArea;
  GadgetPalette p;
  // Without a host colour GetColorRGB fails and the fallbacks come through exactly.
  cinema::testing::SetInterfaceColor(1000, std::nullopt);
  cinema::testing::SetInterfaceColor(1003, std::nullopt);
  VtDrawnArea::ReadPalette(&p);
  EXPECT_EQ(p.background, Vector(0.086, 0.094, 0.149));
  EXPECT_EQ(p.text, Vector(0.914, 0.914, 0.929));
  // 51 / 255 is 0.2. Background (0, 0.2, 1) and text (1, 1, 0) make each check plain: x gives the
  // text's share, z the background's, and y a blend of two nonzero values, 0.2 x 0.85 + 0.15 =
  // 0.32 for tint15.
  cinema::testing::SetInterfaceColor(1000, std::array<Int32, 3>{0, 51, 255});
  cinema::testing::SetInterfaceColor(1003, std::array<Int32, 3>{255, 255, 0});
  VtDrawnArea::ReadPalette(&p);
  EXPECT_EQ(p.background, Vector(0, 0.2, 1));
  struct Case {
    Vector GadgetPalette::*entry;
    double text_share;
  } cases[] = {{&GadgetPalette::tint5, 0.05},  {&GadgetPalette::tint9, 0.09},  {&GadgetPalette::tint15, 0.15},
               {&GadgetPalette::tint60, 0.60}, {&GadgetPalette::tint95, 0.95}, {&GadgetPalette::tint38, 0.38}};
  for (const Case& c : cases) {
    const Vector v = p.*c.entry;
    EXPECT_NEAR(v.x, c.text_share, 1e-12);
    EXPECT_NEAR(v.y, 0.2 * (1 - c.text_share) + c.text_share, 1e-12);
    EXPECT_NEAR(v.z, 1 - c.text_share, 1e-12);
  }
  const Vector accent = am_gadgets::GadgetAccent(p);
  EXPECT_NEAR(accent.z, 0.45 + 0.4312, 1e-12);
}

TEST_F(AmGadgetsTest, ElideStringOutlineAndCaretStops) {
  am_gadgets::VtDrawnArea area;
  area.DrawSetFont(kFontStandard);
  const String text("Projector Info Sheet");
  const Int32 full = area.DrawGetTextWidth(text);
  const Int32 dots = area.DrawGetTextWidth(String("..."));
  EXPECT_EQ(area.ElideString(text, 0), String());
  EXPECT_EQ(area.ElideString(text, -5), String());
  EXPECT_EQ(area.ElideString(text, full), text);
  // The dots are given even where they do not fit, so the result can be wider than the width asked
  // for; a width of 0 or less gives an empty string instead.
  EXPECT_EQ(area.ElideString(text, dots - 1), String("..."));
  const String cut = area.ElideString(text, full - 1);
  EXPECT_LE(area.DrawGetTextWidth(cut), full - 1);
  EXPECT_EQ(cut.GetUtf8().substr(cut.GetUtf8().size() - 3), "...");
  // rfind from position 0 can match only at the start, so this says that the text before the dots
  // is a prefix of the original.
  EXPECT_EQ(text.GetUtf8().rfind(cut.GetUtf8().substr(0, cut.GetUtf8().size() - 3), 0), 0u);

  area.OutlineRect(2, 3, 4, 5, Vector(1, 0, 0));
  std::vector<std::array<Int32, 4>> rects;
  for (const AreaRectOp& r : area.GetDrawList().All<AreaRectOp>()) rects.push_back({r.x1, r.y1, r.x2, r.y2});
  // Top, bottom, left, right, with inclusive ends: 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7. The corners
  // are drawn twice.
  const std::vector<std::array<Int32, 4>> expected = {{2, 3, 5, 3}, {2, 7, 5, 7}, {2, 3, 2, 7}, {5, 3, 5, 7}};
  EXPECT_EQ(rects, expected);

  // Runs of text on one baseline: each starts where the last ended, in its colours.
  am_gadgets::VtDrawnArea runs;
  runs.DrawSetFont(kFontStandard);
  Int32 baseline = 9;
  // The run holds a pointer to baseline, so the 12 set below applies to the next call without
  // building a new run. With a null measure the width comes from the drawing area.
  const am_gadgets::DrawTextRun run{&runs, Vector(1, 1, 0), &baseline, nullptr};
  const Int32 after_first = run(4, "Throw", Vector(0, 0, 1));
  EXPECT_EQ(after_first, 4 + am_gadgets::MeasureUtf8Width(&runs, "Throw"));
  baseline = 12;
  EXPECT_EQ(run(after_first, "\xff", Vector(0, 0, 1)), after_first);  // not UTF-8: nothing, no width
  const std::vector<AreaTextOp> drawn = runs.GetDrawList().All<AreaTextOp>();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].x, 4);
  EXPECT_EQ(drawn[0].y, 9);
  EXPECT_EQ(drawn[0].colour, Vector(1, 1, 0));
  EXPECT_TRUE(drawn[0].has_background);
  EXPECT_EQ(drawn[0].background, Vector(0, 0, 1));

  struct Case {
    std::vector<Int32> stops;
    Int32 x;
    size_t index;
  } cases[] = {{{}, 5, 0}, {{10}, 99, 0}, {{0, 10, 20}, 5, 0}, {{0, 10, 20}, 15, 1},
               {{0, 10, 20}, 16, 2}, {{0, 10, 20}, -7, 0}, {{0, 10, 20}, 40, 2}};
  // x 5 and x 15 lie midway between two stops and go to the earlier one, 16 goes to the later. An
  // x beyond the ends takes the nearest end, and no stops at all give 0.
  for (const Case& c : cases) EXPECT_EQ(am_gadgets::NearestCaretStop(c.stops, c.x), c.index) << c.x;
}

}  // namespace
