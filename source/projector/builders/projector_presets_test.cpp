// The projector's preset buttons: files chosen in the host's dialog, written whole or not at
// all, refused with the user's texts, and a load undone in one step.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cinema/console.h"
#include "cinema/entry.h"
#include "cinema/files.h"
#include "core/test_mode.h"
#include "module_fixture.h"
#include "projector/projector_params.h"
#include "projector/builders/projector_presets.h"

namespace {

using cinema::testing::FileSelectCall;
using talvo::kProjBodyWidth;
namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content, and binary mode keeps the length exact, which the size limit tests
// depend on.
void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to compare with a literal
  // list. Listing the whole folder also reveals leftover temporary files.
  std::sort(names.begin(), names.end());
  return names;
}

// Equal JSON trees, numbers within a relative 1e-12 (centimetres and back are not exact).
bool NearlyEqual(const nlohmann::json& a, const nlohmann::json& b) {
  // Tested before the types are compared, so an integer 90 and a floating-point 90.0 count as
  // equal.
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    // The bound never drops below 1e-12: values under 1 are compared absolutely, while 3840 may
    // differ by about 3.8e-9.
    return std::abs(x - y) <= 1e-12 * std::max(1.0, std::abs(y));
  }
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    // The sizes are already equal, so finding each key of a in b proves that the key sets match.
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !NearlyEqual(it.value(), b.at(it.key()))) return false;
    return true;
  }
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!NearlyEqual(a[i], b[i])) return false;
    return true;
  }
  // Strings, booleans and null have to match exactly.
  return a == b;
}

// Compares what would be written to a file. The name is part of that, so callers give both sides
// the same one.
bool SamePreset(const common_drave::CustomProjectorPreset& a, const common_drave::CustomProjectorPreset& b) {
  return NearlyEqual(nlohmann::json::parse(common_drave::CustomProjectorPresetToJson(a)),
                     nlohmann::json::parse(common_drave::CustomProjectorPresetToJson(b)));
}

// A preset unlike the object's defaults in every field.
common_drave::CustomProjectorPreset SamplePreset(bool frame) {
  common_drave::CustomProjectorPreset p;
  p.name = "Hall B";
  p.body_width = 0.52;
  p.body_height = 0.21;
  p.body_depth = 0.63;
  p.lens_mount_offset_x = 0.04;
  p.lens_mount_offset_y = -0.02;
  p.lens_type = 2;
  p.lens_diameter = 0.12;
  p.lens_l1 = 0.11;
  p.lens_l2 = 0.17;
  p.lens_l3 = 0.09;
  p.lens_rotation_deg = 90;
  p.matrix_width = 3840;
  p.matrix_height = 2160;
  p.lumens = 12000;
  // The four shifts differ from each other, so a mix-up between two directions would show in a
  // round trip.
  p.shift_up = 0.4;
  p.shift_down = 0.3;
  p.shift_left = 0.2;
  p.shift_right = 0.1;
  p.throw_ratio_min = 1.2;
  p.throw_ratio_max = 2.4;
  p.optical_centre_x = 0.05;
  p.optical_centre_y = -0.1;
  p.frame_enabled = frame;
  // The frame sizes are filled in even when the frame is off, so the tests can tell whether they
  // survive that state.
  p.frame_width = 0.7;
  p.frame_height = 0.3;
  p.frame_depth = 0.8;
  p.frame_tube_diameter = 0.04;
  return p;
}

// Gives each test a projector named "Hall A" and an empty folder of its own. The projector op_,
// its container bc_ and the document doc_ come from the base fixture.
class ProjectorPresetTest : public ProjectorObjectTest {
 protected:
  void SetUp() override {
    // Has to run first, as op_ is used further down.
    ProjectorObjectTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "talvo_preset_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real folder path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    gen_ = op_->GetNodeData<cinema::ProjectorGenerator>();
    op_->SetName("Hall A");
    ::unsetenv("VT_PRESET_FILE");
    // The variable and the test mode are global to the process, so both are reset before and after
    // each test; otherwise one test could bypass the dialog in the next.
    talvo::SetTestModeActive(false);
  }
  void TearDown() override {
    ::unsetenv("VT_PRESET_FILE");
    talvo::SetTestModeActive(false);
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not keep the
    // base TearDown from running.
    fs::remove_all(dir_, ec);
    ProjectorObjectTest::TearDown();
  }
  // The dialog's answer has to be scripted before the command runs, because the command asks for
  // the file straight away.
  void Load(const fs::path& file) {
    cinema::testing::ScriptFileSelect(cinema::Filename(file));
    talvo::LoadProjectorPreset(gen_, op_);
  }
  void Save(const fs::path& file) {
    cinema::testing::ScriptFileSelect(cinema::Filename(file));
    talvo::SaveProjectorPreset(gen_, op_);
  }
  // Puts a preset into the test folder without going through the save command and returns its
  // path, ready for Load.
  fs::path WritePreset(const std::string& name, const common_drave::CustomProjectorPreset& p) {
    WriteBytes(dir_ / name, common_drave::CustomProjectorPresetToJson(p));
    return dir_ / name;
  }

  fs::path dir_;
  // Taken from op_ in SetUp and belonging to that object, so the tests do not free it.
  cinema::ProjectorGenerator* gen_ = nullptr;
};

// The full path through the commands: save from one projector, load into a second one, then
// compare both as presets.
TEST_F(ProjectorPresetTest, SavedPresetLoadsBackIntoAnotherProjector) {
  talvo::WritePresetToObject(bc_, SamplePreset(true));
  // A copy, so the comparison below does not depend on what happens to the first projector later.
  const cinema::BaseContainer saved = *bc_;
  Save(dir_ / "hall.json");
  // Stops the test if saving showed a message, since the rest needs the file.
  ASSERT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{});
  EXPECT_EQ(cinema::testing::StatusTexts(), std::vector<std::string>{"Saved " + (dir_ / "hall.json").string()});
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"hall.json"});

  cinema::BaseObject* other = cinema::BaseObject::Alloc(talvo::kProjectorGeneratorId);
  // In the document, so the load takes the branch that records an undo step.
  doc_->InsertObject(other, nullptr, nullptr);
  cinema::testing::ScriptFileSelect(cinema::Filename(dir_ / "hall.json"));
  talvo::LoadProjectorPreset(other->GetNodeData<cinema::ProjectorGenerator>(), other);
  EXPECT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{});
  EXPECT_EQ(cinema::testing::StatusTexts().back(), "Loaded " + (dir_ / "hall.json").string());
  // Both sides get the name "x", which leaves only the parameter values to be compared.
  EXPECT_TRUE(SamePreset(talvo::WriteCustomProjectorPreset(*other->GetDataInstance(), "x"),
                         talvo::WriteCustomProjectorPreset(saved, "x")));
  // The file holds the object's name.
  const common_drave::Result<common_drave::CustomProjectorPreset> parsed =
      common_drave::ParseCustomProjectorPreset(ReadBytes(dir_ / "hall.json"));
  ASSERT_TRUE(parsed);
  const common_drave::CustomProjectorPreset& read = parsed.value();
  // The sample preset was called "Hall B", but writing it to the object does not rename the
  // object, so the saved file carries "Hall A" from SetUp.
  EXPECT_EQ(read.name, "Hall A");
}

// Whatever a preset holds (within what a preset may hold), the object gives it back.
TEST_F(ProjectorPresetTest, ObjectKeepsEveryPresetValue) {
  for (const bool frame : {false, true}) {
    common_drave::CustomProjectorPreset p = SamplePreset(frame);
    talvo::WritePresetToObject(bc_, p);
    // The parameters do not keep the preset's name, so the expected record takes the name that is
    // passed in when reading back.
    p.name = "Stage";
    EXPECT_TRUE(SamePreset(talvo::WriteCustomProjectorPreset(*bc_, "Stage"), p))
        << "frame " << frame << "\n" << common_drave::CustomProjectorPresetToJson(talvo::WriteCustomProjectorPreset(*bc_, "Stage"));
  }
}

// Nine decimals in metres have to arrive as 12.3456789 centimetres; any rounding of the length
// would show here.
TEST_F(ProjectorPresetTest, LoadWritesLengthsInCentimetresWithoutRounding) {
  common_drave::CustomProjectorPreset p = SamplePreset(false);
  p.body_width = 0.123456789;
  talvo::WritePresetToObject(bc_, p);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjBodyWidth), 12.3456789);
  EXPECT_DOUBLE_EQ(bc_->GetFloat(talvo::kProjShiftUp), 0.8);  // the object keeps twice the shift
  EXPECT_EQ(bc_->GetInt32(talvo::kProjLensType), 2);
}

TEST_F(ProjectorPresetTest, FrameOfThePresetReplacesTheFrameChoice) {
  // Each row starts from another mix of old frame choice and legacy switch. Only the preset's own
  // flag decides the outcome, so even an earlier choice of 1005 is replaced.
  struct Case {
    bool frame;
    int32_t choice_before;
    bool legacy_before;
    int32_t choice_after;
  } cases[] = {{true, 0, true, 1}, {true, 1005, false, 1}, {false, 1005, false, 0}, {false, 0, true, 0}};
  for (const Case& c : cases) {
    bc_->SetInt32(talvo::kProjFrameChoice, c.choice_before);
    bc_->SetBool(talvo::kProjLegacyFrame, c.legacy_before);
    bc_->SetInt32(talvo::kProjSource, 0);
    talvo::WritePresetToObject(bc_, SamplePreset(c.frame));
    EXPECT_EQ(bc_->GetInt32(talvo::kProjFrameChoice), c.choice_after) << c.choice_before;
    EXPECT_FALSE(bc_->GetBool(talvo::kProjLegacyFrame));
    // The body of the sample preset, 0.52 by 0.21 by 0.63 m, in centimetres.
    EXPECT_EQ(bc_->GetVector(talvo::kProjCasingBodyAtRefit), (cinema::Vector{52, 21, 63}));
    EXPECT_EQ(bc_->GetInt32(talvo::kProjSource), 0);  // a database projector stays one
  }
}

// Compares the whole container, so a parameter written outside the undo step would be noticed.
TEST_F(ProjectorPresetTest, LoadIsUndoneInOneStep) {
  const cinema::BaseContainer before = *bc_;
  Load(WritePreset("p.json", SamplePreset(true)));
  // The load must really have changed something, or the comparison after the undo would prove
  // nothing.
  ASSERT_FALSE(*bc_ == before);
  ASSERT_EQ(doc_->GetUndoCount(), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(*op_->GetDataInstance(), before);
}

// The upper edge of the accepted size: a file of exactly kMaxPresetFileBytes still loads. One byte
// more is refused in the next test.
TEST_F(ProjectorPresetTest, FourMebibytePresetLoadsAndUndoesInOneStep) {
  std::string text = common_drave::CustomProjectorPresetToJson(SamplePreset(false));
  text.resize(size_t(talvo::kMaxPresetFileBytes), ' ');  // JSON allows trailing blanks
  WriteBytes(dir_ / "big.json", text);
  const cinema::BaseContainer before = *bc_;
  Load(dir_ / "big.json");
  EXPECT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjBodyWidth), 52);
  ASSERT_EQ(doc_->GetUndoCount(), 1);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(*op_->GetDataInstance(), before);
}

// Goes through the ways a load can be refused and checks the message, the parameters, the undo
// count and the status line for each.
TEST_F(ProjectorPresetTest, RefusedFilesLeaveTheProjectorAsItWas) {
  const std::string valid = common_drave::CustomProjectorPresetToJson(SamplePreset(false));
  // Well-formed JSON that belongs to another format, so it passes the reading stage and is refused
  // by the parser.
  std::string procedural = R"({"format": "talvo.procedural3d", "version": 1, "units": "m", "kind": "lens"})";
  const common_drave::Result<common_drave::CustomProjectorPreset> refused =
      common_drave::ParseCustomProjectorPreset(procedural);
  ASSERT_FALSE(refused);
  // The parser's own wording is reused in the expected text, so rewording it does not break this
  // test.
  const std::string& parse_message = refused.message();
  const std::string unreadable = "The preset was not loaded: the file could not be read, or is not a preset.";
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no file; "/": a folder
    std::string first_paragraph;
    // True for files that were read but not accepted by the parser. Only that message ends with
    // the paragraph about the projector; the read failures stop after the path.
    bool left_as_it_was;
  } cases[] = {
      {"empty", std::string(), unreadable, false},
      {"5 MiB", valid + std::string(5 * 1024 * 1024 - valid.size(), ' '), unreadable, false},
      {"one byte over 4 MiB", valid + std::string(size_t(talvo::kMaxPresetFileBytes) + 1 - valid.size(), ' '),
       unreadable, false},
      {"missing", std::nullopt, unreadable, false},
      {"folder", std::string("/"), unreadable, false},
      {"procedural", procedural, "The preset was not loaded: " + parse_message + ".", true},
      {"not JSON", std::string("{\"format\":"), "", true},
  };
  const cinema::BaseContainer before = *bc_;
  for (const Case& c : cases) {
    // Clears the dialogs and status texts recorded for the previous case, so exactly one message
    // can be expected for each.
    cinema::testing::ResetHost();
    ASSERT_TRUE(talvo::RegisterAmGadgets());
    const fs::path file = dir_ / (std::string(c.what) + ".json");
    if (c.bytes && *c.bytes == "/") fs::create_directory(file);
    else if (c.bytes) WriteBytes(file, *c.bytes);
    Load(file);
    const auto texts = cinema::testing::MessageDialogTexts();
    ASSERT_EQ(texts.size(), 1u) << c.what;
    const std::string expected_start = c.first_paragraph + "\n\n" + file.string();
    // The row with broken JSON leaves the first paragraph empty. Its exact wording is not fixed,
    // and only the start and the end of the message are checked.
    if (!c.first_paragraph.empty()) {
      EXPECT_EQ(texts[0], c.left_as_it_was ? expected_start + "\n\nThe projector was left as it was." : expected_start)
          << c.what;
    } else {
      EXPECT_TRUE(texts[0].starts_with("The preset was not loaded: ")) << texts[0];
      EXPECT_TRUE(texts[0].ends_with(".\n\n" + file.string() + "\n\nThe projector was left as it was.")) << texts[0];
    }
    EXPECT_EQ(cinema::testing::MessageDialogCalls()[0].style, 48);
    EXPECT_EQ(*bc_, before) << c.what;
    // Zero, because a refused file returns before the undo step is opened.
    EXPECT_EQ(doc_->GetUndoCount(), 0) << c.what;
    EXPECT_EQ(cinema::testing::StatusTexts(), std::vector<std::string>{}) << c.what;
  }
}

// The file is valid and of normal size, so it opens and passes the length check. The forced read
// failure then leads to the second, shorter message, which does not suggest that the file is no
// preset.
TEST_F(ProjectorPresetTest, FileThatCannotBeReadIsReported) {
  const fs::path file = WritePreset("p.json", SamplePreset(false));
  cinema::testing::Failures f;
  f.file_reads = true;
  cinema::testing::SetFailures(f);
  const cinema::BaseContainer before = *bc_;
  Load(file);
  EXPECT_EQ(cinema::testing::MessageDialogTexts(),
            std::vector<std::string>{"The preset was not loaded: the file could not be read.\n\n" + file.string()});
  EXPECT_EQ(*bc_, before);
}

TEST_F(ProjectorPresetTest, CancelledDialogsDoNothing) {
  const cinema::BaseContainer before = *bc_;
  // An empty script entry stands for the user cancelling the dialog.
  cinema::testing::ScriptFileSelect(std::nullopt);
  talvo::LoadProjectorPreset(gen_, op_);
  cinema::testing::ScriptFileSelect(std::nullopt);
  talvo::SaveProjectorPreset(gen_, op_);
  // Shows that both commands did reach their dialog, so the silence checked below comes from the
  // cancel and not from an earlier return.
  EXPECT_EQ(cinema::testing::FileSelectCalls().size(), 2u);
  EXPECT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{});
  EXPECT_EQ(cinema::testing::StatusTexts(), std::vector<std::string>{});
  EXPECT_EQ(*bc_, before);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{});
}

// Checks the exact dialog arguments and how an object name becomes a file name. Slashes, colons,
// bars and question marks turn into underscores, outer blanks and a final dot are dropped, and a
// name with nothing left gives no proposal.
TEST_F(ProjectorPresetTest, DialogsAndSuggestedFileNames) {
  struct Case {
    const char* name;
    const char* proposed;
  } cases[] = {{"Hall A", "Hall A.json"}, {"", ""},        {"../../etc/passwd", ".._.._etc_passwd.json"},
               {"A:B|C?", "A_B_C_.json"}, {" Stage. ", "Stage.json"}, {"..", ""}};
  for (const Case& c : cases) {
    cinema::testing::ResetHost();
    op_->SetName(c.name);
    // Cancelled, since only the recorded call is of interest and no file should be written.
    cinema::testing::ScriptFileSelect(std::nullopt);
    talvo::SaveProjectorPreset(gen_, op_);
    EXPECT_EQ(cinema::testing::FileSelectCalls(),
              (std::vector<FileSelectCall>{{cinema::FileSelectMode::Save, "Save Custom Projector Preset", "json", c.proposed}}))
        << c.name;
  }
  cinema::testing::ResetHost();
  cinema::testing::ScriptFileSelect(std::nullopt);
  talvo::LoadProjectorPreset(gen_, op_);
  // Loading passes neither a suffix nor a suggested name.
  EXPECT_EQ(cinema::testing::FileSelectCalls(),
            (std::vector<FileSelectCall>{{cinema::FileSelectMode::Load, "Load Custom Projector Preset", "", ""}}));
}

// A name that is not valid UTF-8 is saved with its bad bytes replaced, never refused.
TEST_F(ProjectorPresetTest, NameThatIsNotUtf8IsSavedRepaired) {
  // The byte 0xFF cannot occur in valid UTF-8.
  op_->SetName("Hall \xff");
  Save(dir_ / "hall.json");
  EXPECT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{});
  const common_drave::Result<common_drave::CustomProjectorPreset> parsed =
      common_drave::ParseCustomProjectorPreset(ReadBytes(dir_ / "hall.json"));
  ASSERT_TRUE(parsed);
  const common_drave::CustomProjectorPreset& read = parsed.value();
  // These three bytes are U+FFFD, the replacement character; the rest of the name is kept.
  EXPECT_EQ(read.name, "Hall \xef\xbf\xbd");
}

// The chosen name has no extension, yet the only file in the folder ends in ".json".
TEST_F(ProjectorPresetTest, SaveAddsTheForcedSuffix) {
  Save(dir_ / "hall");
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"hall.json"});
}

// Checks that saving replaces the file in one go: a write that breaks off must leave neither a
// damaged preset nor an extra file.
TEST_F(ProjectorPresetTest, FailedSaveKeepsTheEarlierPresetByteForByte) {
  const std::string earlier = common_drave::CustomProjectorPresetToJson(SamplePreset(true));
  WriteBytes(dir_ / "hall.json", earlier);
  cinema::testing::Failures f;
  f.file_writes = true;  // the write stops halfway
  cinema::testing::SetFailures(f);
  Save(dir_ / "hall.json");
  EXPECT_EQ(ReadBytes(dir_ / "hall.json"), earlier);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"hall.json"});  // no temporary file left
  const std::string failure = "The preset was not saved: the file could not be written.\n\n" +
                              (dir_ / "hall.json").string() +
                              "\n\nCheck that you are allowed to write in this folder and that the file is not "
                              "open elsewhere.";
  EXPECT_EQ(cinema::testing::MessageDialogTexts(), std::vector<std::string>{failure});
  // The "Saved" text may appear only after a successful write.
  EXPECT_EQ(cinema::testing::StatusTexts(), std::vector<std::string>{});

  // Into a folder that does not exist.
  cinema::testing::ResetHost();
  // The target cannot be created because its folder is absent, so the same message has to appear
  // without a forced failure.
  Save(dir_ / "missing" / "hall.json");
  ASSERT_EQ(cinema::testing::MessageDialogTexts().size(), 1u);
  EXPECT_TRUE(cinema::testing::MessageDialogTexts()[0].starts_with("The preset was not saved"));
}

// The old content is not a preset, so a successful parse shows that it was replaced and not kept
// or added to.
TEST_F(ProjectorPresetTest, SaveReplacesAnEarlierPreset) {
  WriteBytes(dir_ / "hall.json", "old");
  Save(dir_ / "hall.json");
  EXPECT_TRUE(common_drave::ParseCustomProjectorPreset(ReadBytes(dir_ / "hall.json")));
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"hall.json"});
}

// The variable stands in for the dialog only in the test mode.
TEST_F(ProjectorPresetTest, PresetFileVariableOnlyInTestMode) {
  const fs::path file = WritePreset("env.json", SamplePreset(false));
  // In the value column, "set" is only a marker for the real path of the preset file. The last row
  // has to stay last, because the save at the end relies on the test mode and the variable it
  // leaves behind.
  struct Case {
    bool test_mode;
    const char* value;  // null: unset
    bool dialog;
  } cases[] = {{true, nullptr, true}, {true, "", true}, {false, "set", true}, {true, "set", false}};
  for (const Case& c : cases) {
    cinema::testing::ResetHost();
    talvo::SetTestModeActive(c.test_mode);
    if (c.value) ::setenv("VT_PRESET_FILE", *c.value ? file.c_str() : "", 1);
    else ::unsetenv("VT_PRESET_FILE");
    cinema::testing::ConsoleCapture console;
    // Any dialog that does open is cancelled, so a changed parameter can only come from the
    // variable.
    cinema::testing::ScriptFileSelect(std::nullopt);
    // Neither the default nor the 52 of the preset file, so the width afterwards tells whether the
    // load happened: 10 after a cancelled dialog, 52 after a load.
    bc_->SetFloat(kProjBodyWidth, 10);
    talvo::LoadProjectorPreset(gen_, op_);
    EXPECT_EQ(cinema::testing::FileSelectCalls().size(), c.dialog ? 1u : 0u) << c.test_mode << c.value;
    EXPECT_DOUBLE_EQ(bc_->GetFloat(kProjBodyWidth), c.dialog ? 10 : 52);
    const auto lines = console.Texts();
    const bool logged = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l == "Preset file from VT_PRESET_FILE: " + file.string();
    });
    EXPECT_EQ(logged, !c.dialog);
  }
  // Saving goes to the same file without a dialog.
  cinema::testing::ResetHost();
  talvo::SaveProjectorPreset(gen_, op_);
  // The variable is still set from the last row, and resetting the host does not clear it.
  EXPECT_EQ(cinema::testing::FileSelectCalls().size(), 0u);
  EXPECT_EQ(cinema::testing::StatusTexts(), std::vector<std::string>{"Saved " + file.string()});
}

// The host hands its command line to the module, which switches the test mode on.
TEST_F(ProjectorPresetTest, TestModeFromTheCommandLine) {
  // The first option is one letter short of the real one, so a match on the beginning alone would
  // switch the mode on too early.
  std::string a0 = "host", a1 = "-vt_test_mod", a2 = "-vt_test_mode";
  char* without[] = {a0.data(), a1.data(), nullptr};
  // The count of 2 leaves out the closing null pointer.
  cinema::CommandLineArgs args{2, without};
  PluginMessage(cinema::kMessageCommandLine, &args);
  EXPECT_FALSE(talvo::IsTestModeActive());
  // A null entry in the middle has to be stepped over, and the option after it still found.
  char* with[] = {a0.data(), nullptr, a2.data()};
  args = {3, with};
  PluginMessage(cinema::kMessageCommandLine, &args);
  EXPECT_TRUE(talvo::IsTestModeActive());
}

// One call lacks the object and the other the generator. Both have to return before the dialog
// opens, so the scripted file name stays unused.
TEST_F(ProjectorPresetTest, NothingWithoutAnObject) {
  cinema::testing::ScriptFileSelect(cinema::Filename(dir_ / "x.json"));
  talvo::LoadProjectorPreset(gen_, nullptr);
  talvo::SaveProjectorPreset(nullptr, op_);
  EXPECT_EQ(cinema::testing::FileSelectCalls().size(), 0u);
}

}  // namespace
