// The report's PDF writer: file structure, cross-reference offsets, content operators, image
// embedding and the written file.
#include "report/pages/report_pdf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/types.h"
#include "cinema_testing.h"

using namespace talvo;
namespace fs = std::filesystem;

namespace {

// Builds PDFs from hand-made page items and compares the bytes with the exact objects and
// operators expected. Items are placed in points from the top of the page while PDF counts from
// the bottom, so expected heights are 841.89 less the item's lower edge or baseline.
// CheckCrossReferences serves files built in memory, files with images and a file read back from
// disk. The picture tests swap in callbacks that count lookups and encodings, and the writing
// tests inject failures that must be switched off again afterwards.
RbPageItem Text(std::string text, double x, double y, bool bold = false) {
  RbPageItem item;
  item.kind = RbItemKind::TextRun;
  item.text = std::move(text);
  item.x = x;
  item.y = y;
  item.bold = bold;
  item.font_size = 9;
  item.colour = {0.125, 0.125, 0.125};
  return item;
}

// Block and frame form the key under which the writer asks for the bitmap; x and y are the top
// left corner of the box.
RbPageItem Picture(int block, int frame, double x, double y, double w, double h) {
  RbPageItem item;
  item.kind = RbItemKind::Image;
  item.block_id = block;
  item.frame_index = frame;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  return item;
}

// Passes neither picture lookup nor encoder, so it is meant for pages of text and shapes.
std::string Pdf(const std::vector<RbPage>& pages, std::string_view title = "Report") {
  return BuildReportPdf(pages, title, nullptr, nullptr);
}

// Parses the cross-reference table from startxref and checks every entry against the object
// it names; returns the object count.
int CheckCrossReferences(const std::string& pdf) {
  // Searches from the end, where the offset of the table stands; 10 is the length of
  // "startxref\n".
  const size_t start = pdf.rfind("startxref\n");
  EXPECT_NE(start, std::string::npos);
  const size_t xref = std::stoull(pdf.substr(start + 10));
  EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::istringstream in(pdf.substr(xref + 5));
  // The line under "xref" gives the first object number and the number of entries, object 0
  // included.
  int first = -1, count = 0;
  in >> first >> count;
  EXPECT_EQ(first, 0);
  size_t entry = pdf.find('\n', xref + 5) + 1;
  // Entry 0 is the head of the free list and names no object. Every entry is exactly 20 bytes,
  // which lets the loop step by a fixed amount.
  EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f \n");
  for (int number = 1; number < count; ++number) {
    entry += 20;
    const std::string line = pdf.substr(entry, 20);
    // Ten digits of offset come first, then ten bytes of generation, in-use mark and line end.
    EXPECT_EQ(line.substr(10), " 00000 n \n") << number;
    const size_t offset = std::stoull(line.substr(0, 10));
    const std::string head = std::to_string(number) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << number;
    // Without the line break check, an offset one byte late into "16 0 obj" would pass for object
    // 6.
    EXPECT_TRUE(offset == 0 || pdf[offset - 1] == '\n') << number;
  }
  // After the loop, entry stands on the last entry, so the trailer has to follow directly.
  EXPECT_EQ(pdf.compare(entry + 20, 8, "trailer\n"), 0);
  EXPECT_NE(pdf.find("<< /Size " + std::to_string(count) + " /Root 1 0 R /Info 5 0 R >>\n"), std::string::npos);
  // Object 0 is left out: a table of 10 entries gives 9.
  return count - 1;
}

TEST(ReportPdfTest, FileStructureAndEveryCrossReferenceOffset) {
  RbPage first, second;
  first.items = {Text("One", 10, 20), Text("Two", 10, 40, true)};
  second.items = {Text("Three", 10, 20)};
  const std::string pdf = Pdf({first, second});
  // Nine bytes of version line, then a comment of four bytes above 127, which marks the file as
  // binary for programs that copy it.
  EXPECT_EQ(pdf.substr(0, 15), std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
  // Guards the subtraction below, which would wrap round for a shorter string.
  ASSERT_GE(pdf.size(), 6u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  // Five fixed objects (catalogue, page tree, two fonts, information) and two for each of the two
  // pages.
  EXPECT_EQ(CheckCrossReferences(pdf), 9);
  // Objects 3, 4, 5 and then content and page pairs in file order; 2 and 1 last.
  std::vector<size_t> at;
  // The leading line break keeps "2 0 obj" from matching inside "12 0 obj".
  for (int n : {3, 4, 5, 6, 7, 8, 9, 2, 1}) at.push_back(pdf.find("\n" + std::to_string(n) + " 0 obj\n"));
  for (size_t i = 1; i < at.size(); ++i) EXPECT_LT(at[i - 1], at[i]);
  EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [7 0 R 9 0 R ] /Count 2 >>\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  EXPECT_NE(pdf.find("4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
                     "/WinAnsiEncoding >>"),
            std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << "
                     "/F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n"),
            std::string::npos);
  // The baselines are 841.89 - 20 = 821.89 and 841.89 - 40 = 801.89. Bold text switches to F2.
  const std::string content = "BT /F1 9.00 Tf 0.125 0.125 0.125 rg 10.00 821.89 Td (One) Tj ET\n"
                              "BT /F2 9.00 Tf 0.125 0.125 0.125 rg 10.00 801.89 Td (Two) Tj ET\n";
  // The double space is where an image stream has its own entries. The line break before
  // "endstream" is not counted in the length.
  EXPECT_NE(pdf.find("6 0 obj\n<<  /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream\nendobj\n"),
            std::string::npos);
  // Matches only up to the start of the date, since the rest changes with every run.
  EXPECT_NE(pdf.find(" /Producer (Veltrane for Cinema 4D) /CreationDate (D:"), std::string::npos);
}

TEST(ReportPdfTest, StringsAreEscapedAndFoldedToWindows1252) {
  struct Case {
    std::string bytes, written;
  };
  // Brackets and backslashes get a backslash; control and high bytes become three octal digits, so
  // 0xE9 = 233 is written 351.
  const Case cases[] = {
      {"a(b)c", "(a\\(b\\)c)"},       {"back\\slash", "(back\\\\slash)"}, {"caf\xE9", "(caf\\351)"},
      {"tab\tnew\n", "(tab\\011new\\012)"}, {"\x7F", "(\\177)"},            {"", "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfString(c.bytes), c.written) << c.bytes;

  RbPage page;
  page.items = {Text("Caf\xC3\xA9 (1) \\", 0, 0)};
  EXPECT_NE(Pdf({page}).find("Td (Caf\\351 \\(1\\) \\\\) Tj ET\n"), std::string::npos);
  // Characters outside Windows-1252 become question marks in the title.
  EXPECT_NE(Pdf({page}, "\xE2\x88\x9A\xE4\xB8\xAD").find("<< /Title (\?\?) /Producer"), std::string::npos);
  // The title is a text string, in PDFDocEncoding: an em dash is 0x84 there, 0x97 in the
  // content's WinAnsi; Latin-1 letters are the same in both.
  EXPECT_NE(Pdf({page}, "Hall \xE2\x80\x94 \xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC")
                .find("<< /Title (Hall \\204 \\215Caf\\351\\216 \\240) /Producer"),
            std::string::npos);
  struct Byte {
    unsigned char win_ansi, pdf_doc;
  };
  // 0x81 has no character in Windows-1252 and becomes a question mark. The no-break space 0xA0 has
  // to become a plain space, because that byte means the euro sign in the title's encoding.
  for (const Byte c : {Byte{0x80, 0xA0}, Byte{0x85, 0x83}, Byte{0x8A, 0x97}, Byte{0x91, 0x8F}, Byte{0x92, 0x90},
                       Byte{0x95, 0x80}, Byte{0x96, 0x85}, Byte{0x97, 0x84}, Byte{0x99, 0x92}, Byte{0x9F, 0x98},
                       Byte{0x81, '?'}, Byte{0xA0, ' '}, Byte{0xE9, 0xE9}, Byte{'A', 'A'}})
    EXPECT_EQ(WinAnsiToPdfDocEncoding(std::string(1, char(c.win_ansi))), std::string(1, char(c.pdf_doc)))
        << int(c.win_ansi);
}

TEST(ReportPdfTest, ShapeOperatorsFlipYAndKeepStrokesInside) {
  struct Case {
    RbPageItem item;
    std::string operators;
  };
  RbPageItem fill;
  fill.kind = RbItemKind::FilledRect;
  // The lower edge is 841.89 - 20 - 40 = 781.89. The other shapes are copied from this one and
  // share its box.
  fill.x = 10, fill.y = 20, fill.w = 30, fill.h = 40;
  fill.colour = {0.953, 0.953, 0.953};
  RbPageItem stroke = fill;
  stroke.kind = RbItemKind::StrokedRect;
  // A stroke is centred on its path, so the path moves in by half the width, 1 on each side: 11.00
  // and 782.89, with a size of 28 by 38.
  stroke.line_width = 2;
  RbPageItem dashed = stroke;
  // The dash pattern stays in force once set, so the writer resets it after the stroke to keep
  // later items solid.
  dashed.dashed = true;
  RbPageItem rule = fill;
  rule.kind = RbItemKind::Rule;
  // A rule takes its thickness from line_width and ignores h: it is filled downwards from its top,
  // with the lower edge at 841.89 - 20 - 0.75 = 821.14.
  rule.line_width = 0.75;
  RbPageItem clipped = fill;
  clipped.clip = true;
  // The clip's lower edge is 841.89 - 50 = 791.89. A clip can only be narrowed, so q and Q around
  // the item bring back the full page.
  clipped.clip_x = 0, clipped.clip_y = 0, clipped.clip_w = 100, clipped.clip_h = 50;
  const Case cases[] = {
      {fill, "0.953 0.953 0.953 rg\n10.00 781.89 30.00 40.00 re\nf\n"},
      {stroke, "0.953 0.953 0.953 RG 2.00 w\n11.00 782.89 28.00 38.00 re\nS\n"},
      {dashed, "0.953 0.953 0.953 RG 2.00 w\n[6.00 6.00] 0 d\n11.00 782.89 28.00 38.00 re\nS\n[] 0 d\n"},
      {rule, "0.953 0.953 0.953 rg\n10.00 821.14 30.00 0.75 re\nf\n"},
      {clipped, "q\n0.00 791.89 100.00 50.00 re\nW n\n0.953 0.953 0.953 rg\n10.00 781.89 30.00 40.00 re\nf\nQ\n"},
  };
  for (const Case& c : cases) {
    RbPage page;
    page.items = {c.item};
    const std::string pdf = Pdf({page});
    // Matching from "stream" to "endstream" shows that the content holds these operators and
    // nothing else.
    EXPECT_NE(pdf.find("stream\n" + c.operators + "\nendstream"), std::string::npos) << c.operators;
  }
}

// Stands in for the frame store and the encoder: block 1 has a bitmap, any other block has none,
// and both callbacks count their calls.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wide_ = cinema::BaseBitmap::Alloc();
    ASSERT_NE(wide_, nullptr);
    ASSERT_EQ(wide_->Init(200, 50), cinema::kImageOk);
  }
  void TearDown() override { cinema::BaseBitmap::Free(wide_); }

  std::string Build(const std::vector<RbPage>& pages) {
    return BuildReportPdf(
        pages, "Report",
        [this](int block, int frame) -> const cinema::BaseBitmap* {
          ++asked_[{block, frame}];
          return block == 1 ? wide_ : nullptr;
        },
        [this](const cinema::BaseBitmap&, std::string& bytes) {
          ++encoded_;
          // Eight bytes between the JPEG start and end markers, which the expected length of 8
          // relies on.
          bytes = "\xFF\xD8jpeg\xFF\xD9";
          return true;
        });
  }

  cinema::BaseBitmap* wide_ = nullptr;
  std::map<std::pair<int, int>, int> asked_;
  int encoded_ = 0;
};

TEST_F(PictureTest, WideImageCoversItsBoxCentredAndIsEncodedOnce) {
  RbPage first, second;
  first.items = {Picture(1, 0, 100, 100, 100, 50), Picture(2, 0, 0, 0, 10, 10), Picture(1, 0, 100, 100, 100, 50)};
  second.items = {Picture(2, 0, 0, 0, 10, 10), Picture(1, 0, 100, 100, 100, 50)};
  const std::string pdf = Build({first, second});
  // The picture is drawn three times over two pages but encoded and embedded once.
  EXPECT_EQ(encoded_, 1);
  EXPECT_EQ(asked_[std::make_pair(1, 0)], 1);
  EXPECT_EQ(asked_[std::make_pair(2, 0)], 2);  // missing: asked again at its next occurrence
  // The five fixed objects, one image, and two for each page. The image takes number 6, so the
  // first page's content moves to 7.
  EXPECT_EQ(CheckCrossReferences(pdf), 10);
  const std::string jpeg = "\xFF\xD8jpeg\xFF\xD9";
  EXPECT_NE(pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 200 /Height 50 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Filter /DCTDecode /Length 8 >>\nstream\n" + jpeg + "\nendstream\n"),
            std::string::npos);
  // Scaled to the box height, twice as wide, centred; the clip cuts the sides.
  const std::string draw = "q\n100.00 691.89 100.00 50.00 re\nW n\n200.00 0 0 50.00 50.00 691.89 cm /Im1 Do\nQ\n";
  // The two drawings stand next to each other, so the missing picture between them leaves no
  // operators behind.
  EXPECT_NE(pdf.find("stream\n" + draw + draw + "\nendstream"), std::string::npos);
  EXPECT_NE(pdf.find("/Resources << /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im1 6 0 R >> >> /Contents 7 0 R"),
            std::string::npos);
  EXPECT_NE(pdf.find("/XObject << /Im1 6 0 R >> >> /Contents 9 0 R"), std::string::npos);
}

TEST_F(PictureTest, TallImageCoversItsBoxWidth) {
  // The scale is now 100/50 = 2, giving 100 by 200. The box is centred at 841.89 - 50 = 791.89, so
  // the picture starts 100 lower, at 691.89.
  ASSERT_EQ(wide_->Init(50, 100), cinema::kImageOk);
  RbPage page;
  page.items = {Picture(1, 3, 0, 0, 100, 100)};
  const std::string pdf = Build({page});
  EXPECT_NE(pdf.find("W n\n100.00 0 0 200.00 0.00 691.89 cm /Im1 Do\nQ\n"), std::string::npos);
}

TEST_F(PictureTest, TheHostsJpegSaverGivesTheImageStream) {
  RbPage page;
  page.items = {Picture(1, 0, 100, 100, 100, 50)};
  const std::string pdf = BuildReportPdf({page}, "Report", [this](int, int) { return wide_; }, EncodeJpeg);
  const std::string head = "/Width 200 /Height 50 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ";
  const size_t at = pdf.find(head);
  ASSERT_NE(at, std::string::npos);
  const size_t length = std::stoull(pdf.substr(at + head.size()));
  // The data begins right after these 10 characters.
  const size_t data = pdf.find(">>\nstream\n", at) + 10;
  EXPECT_EQ(pdf.substr(data, 2), "\xFF\xD8");
  // The end marker has to be the last two bytes counted by the length, with the 11 characters of
  // "\nendstream\n" right behind it.
  EXPECT_EQ(pdf.substr(data + length - 2, 2 + 11), "\xFF\xD9\nendstream\n");
  EXPECT_EQ(CheckCrossReferences(pdf), 8);
}

class WritePdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test runs at the same time apart; a directory left by an earlier
    // process with that number is removed first.
    dir_ = fs::temp_directory_path() / ("report_pdf_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The injected failures live outside the fixture, so they are cleared here too in case a test
    // stops early.
    cinema::testing::SetFailures({});
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& path) {
    // Binary mode keeps the bytes as written, which the offsets depend on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(WritePdfTest, WritesTheWholeFileOrKeepsTheEarlierOne) {
  RbPage page;
  page.items = {Text("Hello", 10, 10)};
  const fs::path path = dir_ / "report.pdf";
  std::string error;
  ASSERT_TRUE(WriteReportPdf(cinema::Filename(path), {page}, "T", nullptr, &error));
  const std::string written = Read(path);
  EXPECT_EQ(written.substr(0, 8), "%PDF-1.4");
  // Five fixed objects and one page's pair; the offsets have to hold in the file on disk as well.
  EXPECT_EQ(CheckCrossReferences(written), 7);

  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // the next write.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "earlier";
  cinema::testing::SetFailures({.file_writes = true});
  EXPECT_FALSE(WriteReportPdf(cinema::Filename(path), {page}, "T", nullptr, &error));
  EXPECT_EQ(error, "The file could not be written. Is it open in another application?");
  cinema::testing::SetFailures({});
  EXPECT_EQ(Read(path), "earlier");
  // One entry in the directory means the failed write left no partial file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // Cleared so that the same message below can only come from the second call.
  error.clear();
  // Here the target is a directory, so the write fails without any injected failure.
  EXPECT_FALSE(WriteReportPdf(cinema::Filename(dir_), {page}, "T", nullptr, &error));
  EXPECT_EQ(error, "The file could not be written. Is it open in another application?");
  // An empty page list is refused before anything is created under the name.
  EXPECT_FALSE(WriteReportPdf(cinema::Filename(dir_ / "none.pdf"), {}, "T", nullptr, &error));
  EXPECT_EQ(error, "The report has no page.");
  EXPECT_FALSE(fs::exists(dir_ / "none.pdf"));
}

}  // namespace
