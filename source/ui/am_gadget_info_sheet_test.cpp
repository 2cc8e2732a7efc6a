// The Info Sheet gadget: its cells from a database with made-up edge-case rows, its drawing as
// the recorded canvas shows it, and the attribute manager showing it over a selection.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cinema/attribute_manager.h"
#include "cinema/custom_gui.h"
#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/resource.h"
#include "core/info_sheet_data.h"
#include "module_fixture.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_switches.h"
#include "projectordatabase/database_registry.h"
#include "projectordatabase/packed_database.h"
#include "projectordatabase/projector_database.h"
#include "ui/am_gadget_info_sheet.h"

namespace {

using namespace cinema;
using nlohmann::json;

// Rows added to the sample database: 17 has no label and no 3D model; 18 a brand without
// series; 19 unknown measures and lumens; 20 quad-pixel drive; relations with known losses and
// commercial ratios.
constexpr const char* kEdgeRows = R"(
INSERT INTO Brands (IdBrand, Label) VALUES (40, 'A');
INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (40, 40, 'S');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, IdSerie) VALUES (17, 40, '', 'R17', 1920, 1200, 40);
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, LumensNormalISO, PowerNormal220,
  PowerEco220, Width, Height, Depth) VALUES (18, 40, 'Eighteen', 'R18', 1920, 1080, 5000, 300, 250, 0.5, -1, 0.3);
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, IdSerie) VALUES (19, 40, 'Nineteen', 'R19', 1920, 1080, 40);
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, HasQuadPixelDrive, IdSerie)
  VALUES (20, 40, 'Twenty', 'R20', 1920, 1080, 1, 40);
INSERT INTO Lenses (IdLens, Ref, Label, IdBrand) VALUES (40, 'L40', 'Even', 40), (41, 'L41', 'Ramp', 40), (42, 'L42', 'Half', 40);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault, LuminosityLossW, LuminosityLossT)
  VALUES (18, 40, 1.5, 1.5, 1, 12.5, 12.5), (18, 41, 1.0, 2.0, 0, 10, 20), (18, 42, 1.2, 2.4, 0, 10, NULL),
         (20, 40, 1.5, 1.5, 1, NULL, NULL);
)";

// The sample database unpacked into a private folder, with the edge-case rows added.
class EdgeDatabase {
 public:
  // Each early return leaves ok_ false, and the fixture's SetUp turns that into a failed
  // assertion. mkdtemp writes the unique name over the X characters, so the pattern has to be a
  // writable string.
  EdgeDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo_info_sheet_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    // Stored as soon as the folder exists, so the destructor removes it even when a later step
    // fails.
    folder_ = pattern;
    std::ifstream in(TALVO_SAMPLE_DATABASE, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> plain;
    if (!common_drave::UnpackDatabaseImage(packed, &plain)) return;
    path_ = folder_ / "projectors.db";
    // The stream is a temporary that is closed at the end of this statement, so the whole file is
    // written before SQLite opens it.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    sqlite3* sql = nullptr;
    if (sqlite3_open(path_.string().c_str(), &sql) != SQLITE_OK) return;
    char* message = nullptr;
    // Runs all statements of kEdgeRows in one call and stops at the first that fails. ok_ becomes
    // true only here.
    ok_ = sqlite3_exec(sql, kEdgeRows, nullptr, nullptr, &message) == SQLITE_OK;
    // Reports SQLite's own text, which points to the faulty row much faster than the failed
    // assertion in SetUp. sqlite3_free accepts a null pointer, so the call after it needs no
    // check.
    if (message) ADD_FAILURE() << message;
    sqlite3_free(message);
    sqlite3_close(sql);
  }
  ~EdgeDatabase() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return ok_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_, path_;
  bool ok_ = false;
};

// The cell's value, or null when the sheet has no such cell.
const json* Cell(const json& sheet, const std::string& section, const std::string& label) {
  // The pointer goes into the sheet that was passed in and is valid only as long as that sheet
  // lives.
  for (const json& s : sheet["sections"])
    if (s["caption"] == section)
      for (const json& c : s["cells"])
        if (c[0] == label) return &c[1];
  return nullptr;
}

std::string CellText(const json& sheet, const std::string& section, const std::string& label) {
  // Copies the text out, so a temporary sheet may be passed. "<no cell>" separates a cell that
  // does not exist from one that has no value, which reads "".
  const json* v = Cell(sheet, section, label);
  return v ? v->get<std::string>() : "<no cell>";
}

class InfoSheetTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_TRUE(edge_.ok());
    // The registry must point at the edge-case file before Acquire, as that call opens what the
    // locations name. The gadgets later read the shared database while Sheet uses db_ directly.
    common_drave::GetProjectorDatabaseRegistry().SetLocations({edge_.path()});
    db_ = common_drave::GetProjectorDatabaseRegistry().Acquire();
    ASSERT_TRUE(db_);
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    ASSERT_TRUE(talvo::RegisterProjectorGenerator());
    ASSERT_TRUE(GeResource().Init(Filename(TALVO_PLUGIN_DIR)));  // the description resources
  }
  void TearDown() override {
    // The documents go before the base class tears the module down, and the locations are emptied
    // so that no later test finds this file.
    for (BaseDocument* d : docs_) BaseDocument::Free(d);
    common_drave::GetProjectorDatabaseRegistry().SetLocations({});
    ModuleTest::TearDown();
  }
  json Sheet(Int32 model, Int32 lens, Int32 frame, bool loss = false, double tr = 0, bool several = false,
             bool quad = false) {
    // A new area for each call, so no text or flag carries over from one sheet to the next.
    InfoSheetArea area;
    return InfoSheet(&area, db_.get(), model, lens, frame, loss, tr, several, quad);
  }
  // A document, made active, with database projectors of (model, lens, throw ratio, quad
  // pixel), all selected.
  std::vector<BaseObject*> SelectedProjectors(const std::vector<std::tuple<Int32, Int32, double, bool>>& specs) {
    BaseDocument* doc = BaseDocument::Alloc();
    // Recorded before anything else is done with it, so TearDown frees it however the test ends.
    docs_.push_back(doc);
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    std::vector<BaseObject*> out;
    for (const auto& [model, lens, tr, quad] : specs) {
      BaseObject* op = BaseObject::Alloc(talvo::kProjectorGeneratorId);
      // Each object goes behind the last one. This fixes which projector is scanned last, and so
      // which throw ratio the sheet reports for a selection.
      doc->InsertObject(op, nullptr, out.empty() ? nullptr : out.back());  // in the given order
      BaseContainer* bc = op->GetDataInstance();
      bc->SetInt32(talvo::kProjSource, 0);
      bc->SetInt32(talvo::kProjModel, model);
      bc->SetInt32(talvo::kProjLens, lens);
      bc->SetFloat(talvo::kProjThrowRatio, tr);
      bc->SetBool(talvo::kProjQuadPixel, quad);
      // The gadget's own value repeats model and lens. The manager compares these values across
      // the selection to decide between one sheet and the mixed view, while the scans read the
      // separate parameters set above.
      talvo::InfoSheetData sheet;
      sheet.model = model, sheet.lens = lens;
      bc->SetData(talvo::kProjInfoSheet, GeData(sheet));
      // The first object replaces any selection and the others are added to it; with kSelectionNew
      // throughout only the last would stay selected.
      doc->SetActiveObject(op, out.empty() ? kSelectionNew : kSelectionAdd);
      out.push_back(op);
    }
    return out;
  }
  // Declared before db_, so it is destroyed after it: the database is released before its folder
  // is deleted.
  EdgeDatabase edge_;
  std::shared_ptr<const common_drave::ProjectorDatabase> db_;
  std::vector<BaseDocument*> docs_;
};

TEST_F(InfoSheetTest, EmptyViewsOfTheJsonModel) {
  // 0 and -3 never reach the database because InfoSheet fills only for a positive id. 42 does
  // reach it, is not found, and is named in the reason.
  struct Case {
    Int32 model;
    const char* reason;
  } cases[] = {{0, "No model selected."}, {-3, "No model selected."}, {42, "Model 42 is not in this database."}};
  for (const Case& c : cases) {
    InfoSheetArea area;
    const json sheet = InfoSheet(&area, db_.get(), c.model, 0, 0, false, 0, false, false);
    EXPECT_EQ(sheet["empty_reason"], c.reason);
    EXPECT_EQ(sheet["sections"], json::array());
    EXPECT_EQ(sheet["title"], "");
    EXPECT_EQ(area.ContentHeight(), 90);
  }
  // A valid model without a database also gives a sheet without sections.
  InfoSheetArea area;
  EXPECT_EQ(InfoSheet(&area, nullptr, 18, 40, 0, false, 0, false, false)["sections"], json::array());
}

TEST_F(InfoSheetTest, HeaderTitleSubtitleAndFrame) {
  // Model 17 has neither label nor 3D model and falls back to its number; 18 has a brand but no
  // series, so its subtitle has no dash. Frame -1 is named without a lookup, frame 1 is found in
  // the sample data, and 99 is not, which leaves both frame texts empty.
  struct Case {
    Int32 model, frame;
    const char* title;
    const char* subtitle;
    const char* frame_label;
    const char* frame_ref;
  } cases[] = {
      {17, 0, "Reference 17", "A - S", "", ""},
      {18, 0, "Eighteen", "A", "", ""},
      {18, -1, "Eighteen", "A", "Frame", "Custom Frame"},
      {1, 1, "Nova 5K", "Aurora Lumen - Nova", "Frame", "AL-RF1"},
      {1, 99, "Nova 5K", "Aurora Lumen - Nova", "", ""},  // a frame the database lacks
  };
  for (const Case& c : cases) {
    const json sheet = Sheet(c.model, 0, c.frame);
    EXPECT_EQ(sheet["title"], c.title) << c.model;
    EXPECT_EQ(sheet["subtitle"], c.subtitle) << c.model;
    EXPECT_EQ(sheet["frame"], c.frame_label) << c.model << " " << c.frame;
    EXPECT_EQ(sheet["frame_ref"], c.frame_ref) << c.model << " " << c.frame;
    // The stack limits come from the frame's database record, so the custom frame has a header
    // text but no such cell.
    EXPECT_EQ(Cell(sheet, "PHYSICAL AND ELECTRICAL", "WITH FRAME (TABLE / CEILING)") != nullptr,
              std::string(c.frame_ref) == "AL-RF1");
  }
  EXPECT_EQ(CellText(Sheet(1, 0, 1), "PHYSICAL AND ELECTRICAL", "WITH FRAME (TABLE / CEILING)"), "2 / 2");
}

TEST_F(InfoSheetTest, CellTextsOfKnownAndUnknownMeasures) {
  // The lenses of model 18 cover the loss texts. Lens 40 loses 12.5 at both ends and shows one
  // number; lens 42 has no tele loss and shows "N.C" for it. Lens 41 rises from 10 at ratio 1.0 to
  // 20 at 2.0, so 1.5 gives 15, and 0.9 and 2.5 stay at the end values. "Multiple" wins over a
  // usable ratio, and with the loss switched off the two cells are missing, not empty.
  struct Case {
    json sheet;
    const char* section;
    const char* label;
    const char* value;
  } cases[] = {
      {Sheet(18, 40, 0), "LUMINOSITY", "CENTER LUMENS", ""},
      {Sheet(18, 40, 0), "LUMINOSITY", "NORMAL (ISO / ANSI)", "5000 / N.C"},
      {Sheet(18, 40, 0), "LUMINOSITY", "ECO (ISO / ANSI)", ""},
      {Sheet(18, 40, 0), "PHYSICAL AND ELECTRICAL", "POWER (STRIKE / NORMAL / ECO)", "N.C / 300 / 250 W"},
      {Sheet(19, 0, 0), "PHYSICAL AND ELECTRICAL", "POWER (STRIKE / NORMAL / ECO)", ""},
      // An unknown part of the size reads N.C, not -1.000.
      {Sheet(18, 40, 0), "PHYSICAL AND ELECTRICAL", "DIMENSIONS (W x H x D)", "0.500 x N.C x 0.300 m"},
      {Sheet(19, 0, 0), "PHYSICAL AND ELECTRICAL", "DIMENSIONS (W x H x D)", ""},
      {Sheet(18, 40, 0), "IMAGING", "NATIVE RESOLUTION", "1920 x 1080"},
      {Sheet(18, 40, 0), "IMAGING", "IMAGE RATIO", "16/9"},
      {Sheet(17, 0, 0), "IMAGING", "IMAGE RATIO", "16/10"},
      {Sheet(18, 40, 0), "IMAGING", "QUAD PIXEL DRIVE", "No"},
      {Sheet(20, 40, 0, false, 0, false, true), "IMAGING", "ENHANCED RESOLUTION", "3840 x 2160"},
      {Sheet(20, 40, 0, false, 0, false, false), "IMAGING", "NATIVE RESOLUTION", "1920 x 1080"},
      {Sheet(20, 40, 0, false, 0, false, true), "IMAGING", "QUAD PIXEL DRIVE", "Yes"},
      {Sheet(18, 0, 0), "LENS", "MODEL", ""},
      {Sheet(18, 0, 0), "LENS", "REFERENCE", ""},
      {Sheet(18, 40, 0), "LENS", "MODEL", "Even"},
      {Sheet(18, 40, 0), "LENS", "REFERENCE", "L40"},
      {Sheet(18, 40, 0), "LENS", "THROW RATIO", "1.500"},
      {Sheet(18, 42, 0), "LENS", "THROW RATIO", "1.200 - 2.400"},
      {Sheet(18, 40, 0, true), "LENS", "LIGHT LOSS (WIDE / TELE)", "12.5 %"},
      {Sheet(18, 42, 0, true), "LENS", "LIGHT LOSS (WIDE / TELE)", "10.0 % / N.C"},
      {Sheet(18, 41, 0, true, 1.5), "LENS", "AT CURRENT THROW", "15.0 %"},
      {Sheet(18, 41, 0, true, 0.9), "LENS", "AT CURRENT THROW", "10.0 %"},
      {Sheet(18, 41, 0, true, 2.5), "LENS", "AT CURRENT THROW", "20.0 %"},
      {Sheet(18, 41, 0, true, 1.5, true), "LENS", "AT CURRENT THROW", "Multiple"},
      {Sheet(18, 41, 0, true, 0), "LENS", "AT CURRENT THROW", ""},
      {Sheet(18, 41, 0, false, 1.5), "LENS", "AT CURRENT THROW", "<no cell>"},
      {Sheet(18, 41, 0, false, 1.5), "LENS", "LIGHT LOSS (WIDE / TELE)", "<no cell>"},
  };
  // CellText gives "<no cell>" for a misspelt section or label, so a wrong table entry cannot pass
  // as an empty value.
  for (const Case& c : cases) EXPECT_EQ(CellText(c.sheet, c.section, c.label), c.value) << c.section << " " << c.label;
}

TEST_F(InfoSheetTest, SectionsInOrderAndTheCellTextHelpers) {
  // The loss is switched on, which makes LENS its longest: four cells for the lens, two for the
  // loss and one for the throw ratio.
  const json sheet = Sheet(18, 40, 0, true, 1.5);
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const json& s : sheet["sections"]) shape.push_back({s["caption"], s["cells"].size()});
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"IMAGING", 8}, {"LUMINOSITY", 3}, {"PHYSICAL AND ELECTRICAL", 7}, {"LENS", 7}};
  EXPECT_EQ(shape, expected);

  EXPECT_EQ(IntText(5, " kg"), String("5 kg"));
  // Together with the 0 passed to NumberText below, this pins the difference between the helpers:
  // an integer 0 is unknown, a measured 0 is shown.
  EXPECT_EQ(IntText(0, " kg"), String());
  // A pair with both parts unknown is empty as a whole; one known part is enough to spell out the
  // other as "N.C".
  EXPECT_EQ(IntPairText(-1, -1), String());
  EXPECT_EQ(IntPairText(-1, 4), String("N.C / 4"));
  EXPECT_EQ(NumberText(0, "%.1f"), String("0.0"));
  EXPECT_EQ(NumberText(-0.5, "%.1f"), String());
  EXPECT_EQ(NumberText(1e300, "%.0f").GetUtf8().size(), 301u);  // no fixed buffer cuts it
  // Without a stated ratio the matrix decides; with a zero side in the matrix as well there is
  // nothing to reduce.
  EXPECT_EQ(InfoSheetRatio(0, 0, 1920, 1200), String("16/10"));
  EXPECT_EQ(InfoSheetRatio(0, 0, 0, 1080), String());
  EXPECT_EQ(talvo::StringToStdString(String()), "");
  EXPECT_EQ(HostStringFromUtf8("\xff"), String());  // not UTF-8
}

// The content height: the header, each section's caption and rows of two cells, a margin.
TEST_F(InfoSheetTest, ContentHeightFollowsTheCells) {
  InfoSheetArea area;
  // Fills the area directly with blank cells, since the height depends only on how many cells each
  // section has and not on their texts.
  const auto sections = [&area](std::initializer_list<int> cells) {
    area.sections.clear();
    for (int n : cells) area.sections.push_back({String("S"), std::vector<std::pair<String, String>>(std::size_t(n))});
  };
  sections({8, 3, 7, 7});
  // 8 and 7 cells both need four rows, 19 + 4 * 38 = 171; 3 cells need two, 19 + 2 * 38 = 95.
  EXPECT_EQ(area.ContentHeight(), 44 + 171 + 95 + 171 + 171 + 6);
  EXPECT_EQ(area.ContentHeight(), 658);
  sections({1});
  EXPECT_EQ(area.ContentHeight(), 44 + 19 + 38 + 6);
  // The sections are still there, so the 90 shows that the mixed flag wins over them.
  area.multiple = true;
  EXPECT_EQ(area.ContentHeight(), 90);
  sections({});
  // With the flag off again, the 90 now comes from the empty section list.
  area.multiple = false;
  EXPECT_EQ(area.ContentHeight(), 90);
}

// The drawing as recorded: the header texts and the first cells where they belong, values in
// the bold font, a cell without value as "N.C" in the dim colour.
TEST_F(InfoSheetTest, DrawingReadFromTheRecordedCanvas) {
  std::vector<BaseObject*> selection = SelectedProjectors({{18, 40, 1.5, false}});
  AttributeManager manager(500);
  ASSERT_TRUE(manager.Show(selection));
  iCustomGui* gui = manager.FindGadget(talvo::kProjInfoSheet);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->CustomGuiWidth(), 380);
  // The cast checks that the gadget's user area really is the sheet's own class; a different one
  // would give null and stop the test below.
  auto* area = dynamic_cast<InfoSheetArea*>(gui->FindUserArea(1000));
  ASSERT_NE(area, nullptr);
  // Runs the drawing code, which leaves its operations in the draw list that the checks read.
  area->Paint();
  const AreaDrawList& list = area->GetDrawList();
  // 8, 3, 7 and 5 cells (no frame; no light-loss cells while preference 1170 is off).
  EXPECT_EQ(area->ContentHeight(), 44 + (19 + 4 * 38) + (19 + 2 * 38) + (19 + 4 * 38) + (19 + 3 * 38) + 6);
  EXPECT_EQ(gui->CustomGuiHeight(), area->ContentHeight());
  EXPECT_EQ(list.height, area->ContentHeight());
  const Int32 half = list.width / 2;
  const std::vector<AreaTextOp> text_ops = list.All<AreaTextOp>();  // kept: find points into it
  const auto find = [&text_ops](const std::string& text) -> const AreaTextOp* {
    for (const AreaTextOp& t : text_ops)
      if (t.text == text) return &t;
    return nullptr;
  };
  // Positions follow from the layout constants: 44 for the header, 19 for a caption, 38 for a row,
  // then 4 to the label or 17 to the value. The first section is 19 + 4 * 38 = 171 high, so the
  // first value row of LUMINOSITY lies at 44 + 171 + 19 + 17 = 251.
  struct Case {
    const char* text;
    Int32 x, y, font;
  } cases[] = {
      {"Eighteen", 12, 6, kFontBold},
      {"A", 12, 23, kFontStandard},
      {"IMAGING", 12, 44 + (19 - area->DrawGetFontHeight()) / 2, kFontStandard},
      {"CHIP TECHNOLOGY", 6, 44 + 19 + 4, kFontStandard},
      {"LAMP TYPE", half + 6, 44 + 19 + 4, kFontStandard},
      {"NATIVE RESOLUTION", 6, 44 + 19 + 38 + 4, kFontStandard},
      {"1920 x 1080", 6, 44 + 19 + 38 + 17, kFontBold},
      {"16/9", half + 6, 44 + 19 + 38 + 17, kFontBold},
      {"5000 / N.C", half + 6, 44 + 171 + 19 + 17, kFontBold},
  };
  for (const Case& c : cases) {
    const AreaTextOp* t = find(c.text);
    // Has to be an ASSERT: a missing text would otherwise be dereferenced in the lines after it.
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(t->x, c.x) << c.text;
    EXPECT_EQ(t->y, c.y) << c.text;
    EXPECT_EQ(t->font, c.font) << c.text;
  }
  am_gadgets::GadgetPalette p;
  am_gadgets::VtDrawnArea::ReadPalette(&p);
  // CENTER LUMENS, the first cell of LUMINOSITY, has no value.
  const auto texts = list.All<AreaTextOp>();
  // DrawMsg draws a label and right after it the value, so the next recorded text belongs to this
  // cell.
  const auto center = std::find_if(texts.begin(), texts.end(), [](const AreaTextOp& t) { return t.text == "CENTER LUMENS"; });
  ASSERT_NE(center, texts.end());
  ASSERT_NE(center + 1, texts.end());
  EXPECT_EQ((center + 1)->text, "N.C");
  EXPECT_EQ((center + 1)->font, kFontStandard);
  EXPECT_EQ((center + 1)->colour, p.tint38);
  // The header band, its accent rule and the divider of the first right-hand cell.
  const auto rects = list.All<AreaRectOp>();
  // Compares all four corners and the colour, so a rectangle that is one pixel off does not count.
  const auto has = [&rects](Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& c) {
    return std::any_of(rects.begin(), rects.end(), [&](const AreaRectOp& r) {
      return r.x1 == x1 && r.y1 == y1 && r.x2 == x2 && r.y2 == y2 && r.colour == c;
    });
  };
  EXPECT_TRUE(has(0, 0, list.width - 1, 42, p.tint9));
  EXPECT_TRUE(has(0, 43, list.width - 1, 43, am_gadgets::GadgetAccent(p)));
  // The first row starts at 44 + 19 = 63 and is 38 high, so with inclusive corners the divider
  // ends at 100.
  EXPECT_TRUE(has(half, 63, half, 63 + 37, p.tint15));
}

// Over a selection the manager hands one tri-state: the same model and lens give the sheet
// (with the live scans), different models the mixed view.
TEST_F(InfoSheetTest, SelectionsOfProjectorsAsTheManagerShowsThem) {
  // The second case differs by 1e-7, below the tolerance of 1e-6, and so counts as one ratio, with
  // the last projector's number reported. The third differs by 0.3 and sets several. One projector
  // without quad pixel is enough to switch it off for the sheet. In the mixed case the scans do
  // not run, which leaves 0 and false.
  struct Case {
    std::vector<std::tuple<Int32, Int32, double, bool>> projectors;
    bool multiple;
    const char* first_text;
    double live_ratio;
    bool several, quad;
  } cases[] = {
      {{{18, 40, 1.5, false}, {19, 0, 1.5, false}}, true, "Multiple projectors selected", 0, false, false},
      {{{18, 40, 1.5, false}, {18, 40, 1.5000001, false}}, false, "Eighteen", 1.5000001, false, false},
      {{{18, 40, 1.5, false}, {18, 40, 1.8, false}}, false, "Eighteen", 1.8, true, false},
      {{{20, 40, 1.5, true}, {20, 40, 1.5, true}}, false, "Twenty", 1.5, false, true},
      {{{20, 40, 1.5, true}, {20, 40, 1.5, false}}, false, "Twenty", 1.5, false, false},
  };
  for (const Case& c : cases) {
    AttributeManager manager;
    ASSERT_TRUE(manager.Show(SelectedProjectors(c.projectors)));
    iCustomGui* gui = manager.FindGadget(talvo::kProjInfoSheet);
    ASSERT_NE(gui, nullptr);
    // The tri-state is the manager's verdict on the selection; the area's own flag, checked
    // further down, must agree with it.
    EXPECT_EQ(gui->GetData().IsTri(), c.multiple);
    auto* area = dynamic_cast<InfoSheetArea*>(gui->FindUserArea(1000));
    ASSERT_NE(area, nullptr);
    area->Paint();
    const std::vector<std::string> texts = area->GetDrawList().Texts();
    ASSERT_FALSE(texts.empty());
    // The title is the first text drawn on a sheet, and the headline the first in the mixed view,
    // so the front of the list tells which view was painted.
    EXPECT_EQ(texts.front(), c.first_text);
    EXPECT_EQ(area->multiple, c.multiple);
    // Exact equality holds because the scan hands on the stored number without any arithmetic.
    EXPECT_EQ(area->liveThrowRatio, c.live_ratio);
    EXPECT_EQ(area->liveSeveral, c.several);
    EXPECT_EQ(area->quadPixel, c.quad);
    if (c.multiple) {
      // Comparing the whole list also proves that no header or cell is drawn in the mixed view.
      EXPECT_EQ(texts, (std::vector<std::string>{"Multiple projectors selected",
                                                 "They are different models, so there is no one datasheet to show."}));
      EXPECT_EQ(gui->CustomGuiHeight(), 90);
    }
    // Only model 20 has the quad-pixel drive; there the label and the number must change together.
    if (std::get<0>(c.projectors[0]) == 20) {
      const bool enhanced = std::find(texts.begin(), texts.end(), "ENHANCED RESOLUTION") != texts.end();
      EXPECT_EQ(enhanced, c.quad);
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.quad ? "3840 x 2160" : "1920 x 1080"), texts.end());
    }
  }
}

// The empty views of the gadget itself: not from the database, no database loaded.
TEST_F(InfoSheetTest, EmptyViewsOfTheGadget) {
  InfoSheetArea area;
  EXPECT_EQ(area.emptyReason, String("No model selected."));
  // For a model of 0 the gadget says that the projector is not from the database, where the JSON
  // model keeps the general "No model selected."
  area.SetSheetData(0, 0, 0, false);
  EXPECT_EQ(area.emptyReason, String("No model selected -- this projector is not from the database."));
  area.SetSheetData(42, 0, 0, false);
  EXPECT_EQ(area.emptyReason, String("Model 42 is not in this database."));
  EXPECT_EQ(area.ContentHeight(), 90);
  EXPECT_TRUE(area.SetSheetData(18, 40, 0, false));  // the height grew
  // The same values build the same cells, so the height is unchanged and no new layout is
  // reported.
  EXPECT_FALSE(area.SetSheetData(18, 40, 0, false));
  // The fixture's db_ still holds the old database, but with no locations the shared lookup finds
  // none. The sheet drops back to the empty view, and the height change makes the next call return
  // true.
  common_drave::GetProjectorDatabaseRegistry().SetLocations({});
  EXPECT_TRUE(area.SetSheetData(18, 40, 0, false));
  EXPECT_EQ(area.emptyReason, String("The projector database is not loaded."));
  area.Paint();
  EXPECT_EQ(area.GetDrawList().Texts(), std::vector<std::string>{"The projector database is not loaded."});
}

// A change in the document reaches the sheet as core message 604: a changed throw ratio of
// the selection or the light-loss preference rebuilds it and asks the page for a new layout.
TEST_F(InfoSheetTest, DocumentChangesRebuildOnlyWhenALiveInputChanged) {
  std::vector<BaseObject*> selection = SelectedProjectors({{18, 41, 1.5, false}});
  AttributeManager manager;
  ASSERT_TRUE(manager.Show(selection));
  iCustomGui* gui = manager.FindGadget(talvo::kProjInfoSheet);
  auto* area = dynamic_cast<InfoSheetArea*>(gui->FindUserArea(1000));
  ASSERT_TRUE(gui && area);
  EXPECT_FALSE(area->lossShown);
  // Taken after Show, so that requests made while the gadget was being set up do not count.
  const Int32 requests = manager.LayoutRequests();
  SendCoreMessage(kCoreMessageChange);
  EXPECT_EQ(manager.LayoutRequests(), requests);  // nothing changed

  // The preference alone does nothing visible; the sheet notices it at the next change message.
  // The two loss cells take LENS from 5 to 7 cells and so from three rows to four.
  talvo::SetProjectorPref(1170, 1);
  SendCoreMessage(kCoreMessageChange);
  EXPECT_TRUE(area->lossShown);
  EXPECT_EQ(manager.LayoutRequests(), requests + 1);
  // This only changes the text of one cell. The height stays the same, yet the count still rises,
  // because the parent is told after each rebuild.
  selection[0]->GetDataInstance()->SetFloat(talvo::kProjThrowRatio, 2.5);
  SendCoreMessage(kCoreMessageChange);
  EXPECT_EQ(area->liveThrowRatio, 2.5);
  EXPECT_EQ(manager.LayoutRequests(), requests + 2);
  area->Paint();
  const std::vector<std::string> texts = area->GetDrawList().Texts();
  // Lens 41 ends at ratio 2.0, so a live ratio of 2.5 gives the tele loss of 20. The value is the
  // text drawn right after its label.
  const auto cell = std::find(texts.begin(), texts.end(), "AT CURRENT THROW");
  ASSERT_NE(cell, texts.end());
  EXPECT_EQ(*(cell + 1), "20.0 %");
}

}  // namespace
