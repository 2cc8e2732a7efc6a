// The structure check of the report's PDF files: files of the writer pass, each damage gives its
// message, and on damaged files the verdict agrees with qpdf's own check.
#include "report/pages/report_pdf_check.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/types.h"
#include "report/pages/qpdf_check.h"
#include "report/document/report_document.h"
#include "report/flow/report_pages.h"
#include "report/pages/report_pdf.h"
#include "report/scene/report_sample_data.h"

using namespace talvo;
namespace fs = std::filesystem;

namespace {

using Damage = std::function<std::string(std::string)>;

// An 8 x 8 RGB JPEG whose comment holds texts the check looks for ("xref", "1 0 obj", "%%EOF"),
// so a picture cannot mislead it.
constexpr char kJpeg[] =
    "\xFF\xD8\xFF\xFE\x00\x18\x78\x72\x65\x66\x0A\x30\x20\x39\x0A\x31\x20\x30\x20\x6F"
    "\x62\x6A\x20\x25\x25\x45\x4F\x46\xFF\xDB\x00\x43\x00\x10\x0B\x0C\x0E\x0C\x0A\x10"
    "\x0E\x0D\x0E\x12\x11\x10\x13\x18\x28\x1A\x18\x16\x16\x18\x31\x23\x25\x1D\x28\x3A"
    "\x33\x3D\x3C\x39\x33\x38\x37\x40\x48\x5C\x4E\x40\x44\x57\x45\x37\x38\x50\x6D\x51"
    "\x57\x5F\x62\x67\x68\x67\x3E\x4D\x71\x79\x70\x64\x78\x5C\x65\x67\x63\xFF\xDB\x00"
    "\x43\x01\x11\x12\x12\x18\x15\x18\x2F\x1A\x1A\x2F\x63\x42\x38\x42\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\xFF\xC0\x00\x11\x08\x00\x08\x00\x08\x03\x01\x22\x00\x02"
    "\x11\x01\x03\x11\x01\xFF\xC4\x00\x14\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\xFF\xC4\x00\x20\x10\x00\x01\x03\x02\x07\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01\x03\x05\x41\x04\x11\x21\x22\x31\x51"
    "\xD1\xFF\xC4\x00\x15\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x01\xFF\xC4\x00\x18\x11\x01\x00\x03\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x01\x00\x02\x31\xB1\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03"
    "\x11\x00\x3F\x00\x42\xC3\x42\xA4\x8C\x82\x2C\xF8\xA9\x76\x40\x3A\x73\x72\xCB\xA6"
    "\xF1\xAE\x88\x8A\xEA\xC1\x66\xB9\xC9\xFF\xD9";

std::vector<RbPage> Pages(const RbReport& report, bool rendered = false) {
  const cinema::RbSceneData scene = BuildSampleSceneData();
  RbFrameStateSource state;
  // Reports each frame as rendered. Otherwise the state source stays an empty function.
  if (rendered) state = [](int, int) { return cinema::RbFrameState::Rendered; };
  return PaginateReport(report, scene, state);
}

RbReport OneTextSection(int blocks) {
  RbReport report = NewReport();
  RbSection& section = AppendSection(report, "Notes");
  // Each block is a long unbroken run, its number and a second line. The number makes the blocks
  // differ, and the block count controls how many pages come out.
  for (int i = 0; i < blocks; ++i)
    AppendTextBlock(report, section, std::string(400, 'x') + " " + std::to_string(i) + "\n" + std::string(300, 'y'));
  return report;
}

// Without a picture source the file has no image objects: five fixed ones, the content stream as 6
// and the page as 7. Its table therefore has eight entries with the free one.
std::string OnePagePdf() { return BuildReportPdf(Pages(OneTextSection(1)), "Report", nullptr, nullptr); }

// The position of the cross-reference entry of the object (0 for the free entry).
size_t EntryAt(const std::string& pdf, int object) {
  // The leading line feed rules out "startxref", where a letter precedes "xref". Searching from
  // the end passes over such text in earlier streams.
  const size_t xref = pdf.rfind("\nxref\n") + 1;
  // Skips "xref" and the subsection line. With 20 bytes an entry, object 3 starts 60 bytes into
  // the table.
  return pdf.find('\n', xref + 5) + 1 + 20 * size_t(object);
}

std::string ReplaceFirst(std::string pdf, const std::string& from, const std::string& to) {
  const size_t at = pdf.find(from);
  // A text that is not found fails the test; otherwise a damage that changes nothing could go
  // unnoticed.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? pdf : pdf.replace(at, from.size(), to);
}

// The entry's ten offset digits replaced by the text, or moved by the delta.
Damage SetEntry(int object, std::string digits) {
  // The text must have ten characters, or the following entries shift and a different rule may
  // fail. The capture is by value because the returned function outlives the parameters.
  return [=](std::string pdf) { return pdf.replace(EntryAt(pdf, object), 10, digits); };
}
Damage MoveEntry(int object, long delta) {
  return [=](std::string pdf) {
    const size_t at = EntryAt(pdf, object);
    char digits[16];
    // Padding to ten digits keeps the entry's length: offset 15 moved by 1 becomes 0000000016.
    std::snprintf(digits, sizeof digits, "%010ld", std::stol(pdf.substr(at, 10)) + delta);
    return pdf.replace(at, 10, digits);
  };
}
Damage SetStartxref(std::string value) {
  return [=](std::string pdf) {
    const size_t at = pdf.rfind("startxref\n") + 10;
    // The new value may have another length, since no checked offset points past this place.
    return pdf.replace(at, pdf.find('\n', at) - at, value);
  };
}
std::string StartxrefValue(const std::string& pdf) {
  const size_t at = pdf.rfind("startxref\n") + 10;
  return pdf.substr(at, pdf.find('\n', at) - at);
}
std::string WithoutTrailer(std::string pdf) {
  const size_t trailer = pdf.rfind("trailer\n");
  // Removes the text from the trailer keyword up to startxref. The table and the objects lie
  // before it, so their offsets stay right and the missing trailer is the first rule to fail.
  return pdf.erase(trailer, pdf.rfind("startxref\n") - trailer);
}

// Gives each test a fresh temporary directory, removed with its contents afterwards, so tests
// running side by side cannot meet each other's files.
class PdfFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pdf_check_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real directory name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(PdfFileTest, FilesOfTheWriterPass) {
  const bool qpdf = HaveQpdf();
  struct Case {
    const char* name;
    std::vector<RbPage> pages;
    bool pictures = false;
  };
  std::vector<Case> cases;
  // Goes through BuildReportPdf directly, as WriteReportPdf refuses an empty list of pages.
  cases.push_back({"no page", {}});
  cases.push_back({"new report", Pages(NewReport())});
  cases.push_back({"one page", Pages(OneTextSection(1))});
  cases.push_back({"many pages", Pages(OneTextSection(40))});
  cases.push_back({"demo with pictures", Pages(MakeDemoReport(BuildSampleSceneData()), true), true});
  // These two guard the setup: if the text layout changes, the cases must still mean one page and
  // many pages.
  ASSERT_EQ(cases[2].pages.size(), 1u);
  ASSERT_GT(cases[3].pages.size(), 5u);

  cinema::BaseBitmap* bitmap = cinema::BaseBitmap::Alloc();
  ASSERT_EQ(bitmap->Init(8, 8), cinema::kImageOk);
  // One bitmap serves each block and frame. The writer asks for a size of at least 1 x 1, and the
  // pointer is borrowed, so the bitmap is freed only after the loop.
  const RbPictureSource pictures = [bitmap](int, int) -> const cinema::BaseBitmap* { return bitmap; };
  const PdfJpegEncoder encoder = [](const cinema::BaseBitmap&, std::string& bytes) {
    // The length is given because the JPEG contains zero bytes; the subtraction drops the
    // literal's terminator.
    bytes.assign(kJpeg, sizeof kJpeg - 1);
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = BuildReportPdf(c.pages, "Report", c.pictures ? pictures : nullptr, encoder);
    // Makes sure that a picture really reached the file, since the writer leaves out missing ones
    // without an error.
    if (c.pictures) { ASSERT_NE(pdf.find("/Subtype /Image"), std::string::npos); }
    std::string message;
    EXPECT_TRUE(CheckPdfStructure(pdf, message));
    EXPECT_EQ(message, "");
    if (qpdf) { EXPECT_TRUE(QpdfAccepts(Write("written.pdf", pdf))); }
  }
  cinema::BaseBitmap::Free(bitmap);
  // Comes last so that the structure check has run on each case even without qpdf.
  if (!qpdf) GTEST_SKIP() << "qpdf is not installed (Debian package qpdf); its check of these files is skipped";
}

TEST(PdfStructureCheckTest, EachDamageGivesItsMessage) {
  const std::string good = OnePagePdf();
  const std::string x = StartxrefValue(good);
  // A starting text that the check does not produce, which tells a message left alone from one
  // that was set or emptied.
  const std::string untouched = "untouched";
  struct Case {
    const char* name;
    Damage damage;
    bool ok;
    std::string message;
  };
  // Each damage leaves the earlier rules intact so that the intended one fails first. "%PDF-1."
  // has 7 bytes, one under the minimum. Putting 9999999 before the count of 8 gives 99999998
  // entries, far more than fit. "00000001x7" stops after eight digits instead of ten. With entries
  // 2 and 3 both moved, the check reports 2 because it goes upwards.
  const std::vector<Case> cases = {
      {"as written", [](std::string pdf) { return pdf; }, true, untouched},
      {"empty", [](std::string) { return std::string(); }, false, "no header"},
      {"header cut short", [](std::string) { return std::string("%PDF-1."); }, false, "no header"},
      {"other version", [](std::string pdf) { return pdf.replace(7, 1, "7"); }, false, "no header"},
      {"truncated", [](std::string pdf) { return pdf.substr(0, pdf.size() / 2); }, false, "no startxref"},
      {"keyword without line feed",
       [](std::string pdf) { return ReplaceFirst(pdf, "startxref\n", "startxref "); }, false, "no startxref"},
      {"startxref one byte past", SetStartxref(std::to_string(std::stol(x) + 1)), false,
       "startxref does not point at xref"},
      {"startxref not a number", SetStartxref("xref"), false, "startxref does not point at xref"},
      {"startxref beyond the end", SetStartxref("99999999999999999999999999"), false,
       "startxref does not point at xref"},
      {"startxref after blanks", SetStartxref("  \t" + x), true, untouched},
      {"object 3 off by one", MoveEntry(3, 1), false, "xref entry 3 is off"},
      {"earlier bad entry first",
       [](std::string pdf) { return MoveEntry(3, -1)(MoveEntry(2, 1)(pdf)); }, false, "xref entry 2 is off"},
      {"offset beyond the end", SetEntry(4, "9999999999"), false, "xref entry 4 is off"},
      {"offset not a number", SetEntry(1, "00000001x7"), false, "xref entry 1 is off"},
      {"free entry never read", SetEntry(0, "garbage!!!"), true, untouched},
      {"count not a number", [](std::string pdf) { return ReplaceFirst(pdf, "xref\n0 ", "xref\n0 x"); }, false,
       "xref subsection is malformed"},
      {"count past the end",
       [](std::string pdf) { return ReplaceFirst(pdf, "xref\n0 ", "xref\n0 9999999"); }, false,
       "xref subsection is malformed"},
      {"subsection not at 0", [](std::string pdf) { return ReplaceFirst(pdf, "xref\n0 ", "xref\n1 "); }, false,
       "xref subsection is malformed"},
      {"no trailer", WithoutTrailer, false, "no trailer"},
      {"no end marker", [](std::string pdf) { return pdf.substr(0, pdf.rfind("%%EOF")); }, false, untouched},
      {"text after the end marker", [](std::string pdf) { return pdf + "trailing text\n"; }, true, untouched},
      {"no object at all",
       [](std::string) {
         // The header line takes 9 bytes, so xref starts at 9. A count of 1 covers the free entry
         // alone, and the loop over objects, which starts at 1, does not run.
         return std::string("%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< >>\nstartxref\n9\n%%EOF\n");
       },
       true, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = untouched;
    // The damage receives its own copy, so the good file stays unchanged for the next case.
    EXPECT_EQ(CheckPdfStructure(c.damage(good), message), c.ok);
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(PdfFileTest, ReadsTheWholeFileInBinary) {
  // The explicit length of 17 keeps the text after the zero byte. The carriage return, the zero
  // and 0x1A are bytes that reading in text mode or as a C string could change or cut.
  const std::string bytes("%PDF-1.4\r\n\0\x1A\xFF end", 17);
  EXPECT_EQ(ReadWholeFile(cinema::Filename(Write("binary.pdf", bytes))), bytes);
  // An empty file, a missing one and a directory all read as empty, which the check then rejects
  // at its first rule.
  for (const fs::path& path : {Write("empty.pdf", ""), dir_ / "missing.pdf", dir_}) {
    SCOPED_TRACE(path.string());
    const std::string read = ReadWholeFile(cinema::Filename(path));
    EXPECT_EQ(read, "");
    std::string message;
    EXPECT_FALSE(CheckPdfStructure(read, message));
    EXPECT_EQ(message, "no header");
  }
}

TEST_F(PdfFileTest, AWrittenReportReadsBackWellFormed) {
  const fs::path path = dir_ / "report.pdf";
  std::string error;
  // Covers the way through the disk. The default encoder is not called here, because the picture
  // source is null and the writer then skips images.
  ASSERT_TRUE(WriteReportPdf(cinema::Filename(path), Pages(MakeDemoReport(BuildSampleSceneData())), "Report",
                             nullptr, &error));
  std::string message;
  EXPECT_TRUE(CheckPdfStructure(ReadWholeFile(cinema::Filename(path)), message));
  EXPECT_EQ(message, "");
}

TEST_F(PdfFileTest, DamagedFilesComparedWithQpdf) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed (Debian package qpdf); the comparison is skipped";
  const std::string good = OnePagePdf();
  struct Case {
    const char* name;
    Damage damage;
    bool ok;
    // Marks the cases in which qpdf is expected to give the opposite verdict.
    bool qpdf_differs = false;
  };
  // The cut in the table ends 5 bytes into the entry of object 3, so startxref is gone as well.
  // The short trailing text has 14 bytes and leaves startxref within the part that qpdf searches,
  // so both accept it.
  const std::vector<Case> cases = {
      {"as written", [](std::string pdf) { return pdf; }, true},
      {"many pages", [](std::string) { return BuildReportPdf(Pages(OneTextSection(40)), "R", nullptr, nullptr); },
       true},
      {"truncated", [](std::string pdf) { return pdf.substr(0, pdf.size() / 2); }, false},
      {"truncated in the table", [](std::string pdf) { return pdf.substr(0, EntryAt(pdf, 3) + 5); }, false},
      {"wrong startxref", SetStartxref(std::to_string(std::stol(StartxrefValue(good)) + 1)), false},
      {"startxref past the end", SetStartxref("99999999"), false},
      {"wrong offset of object 3", MoveEntry(3, 1), false},
      {"wrong offset of the catalog", MoveEntry(1, 3), false},
      {"missing trailer", WithoutTrailer, false},
      {"short text after the end marker", [](std::string pdf) { return pdf + "trailing text\n"; }, true},
      // The two differ where the end marker is concerned: qpdf needs none, and looks for
      // startxref only in the last 1024 bytes, while the check wants "%%EOF" anywhere.
      {"no end marker", [](std::string pdf) { return pdf.substr(0, pdf.rfind("%%EOF")); }, false, true},
      {"long text after the end marker", [](std::string pdf) { return pdf + std::string(2000, 'x'); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is used for each case; opening the stream truncates the previous file.
    const fs::path path = Write("damaged.pdf", c.damage(good));
    std::string message;
    const bool ours = CheckPdfStructure(ReadWholeFile(cinema::Filename(path)), message);
    EXPECT_EQ(ours, c.ok) << message;
    // Where a difference is marked, agreement fails the test too, so a change in either verdict
    // shows up.
    EXPECT_EQ(QpdfAccepts(path), c.qpdf_differs ? !ours : ours);
  }
}

}  // namespace
