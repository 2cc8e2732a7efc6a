/*
 * Turns laid-out pages into a complete PDF held in one string, then hands that string to the host
 * for writing. Objects get their number first and their byte offset when they are written, so they
 * can refer to each other in any order. BuildReportPdf reserves the fixed numbers, writes fonts
 * and document information, then the images, then a content stream and a page object per page, and
 * finally the page tree and catalog. The cross-reference table comes last because it needs the
 * offset of each object. Items arrive with y growing downwards from the page's top and are flipped
 * while the drawing operators are written.
 */
#include "report/pages/report_pdf.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

#include "cinema/bitmap.h"
#include "cinema/container.h"
#include "cinema/files.h"
#include "report/pages/report_text.h"

namespace talvo {
namespace {

// These match the first numbers that NewObjectNumber hands out. BuildReportPdf reserves as many as
// kInformation says, so that one must stay the highest.
constexpr int kCatalog = 1, kPageTree = 2, kFontRegular = 3, kFontBold = 4, kInformation = 5;

using ImageMap = std::map<std::pair<int, int>, PdfImageInfo>;

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

// Saves the graphics state and sets the clip without painting the path. The caller must append a
// matching Q, or the clip would go on cutting later items.
void AppendClipOpen(std::string& out, double x, double y, double w, double h) {
  out += "q\n" + PdfRect(x, y, w, h) + "W n\n";
}

// Covers the item's box with the image, centred, and cuts the overflow at the box.
void AppendImage(std::string& out, const RbPageItem& item, const ImageMap& images, std::string& xobjects) {
  const auto found = images.find({item.block_id, item.frame_index});
  if (found == images.end() || found->second.width < 1 || found->second.height < 1) return;
  const PdfImageInfo& image = found->second;
  // The trailing space is part of the search text: without it "/Im1" would be found inside "/Im10"
  // and image 1 would be missing from the page's resources.
  const std::string entry = "/" + image.name + " ";
  if (xobjects.find(entry) == std::string::npos) xobjects += entry + Ref(image.object) + " ";
  const double r = double(image.width) / double(image.height);
  double drawn_w = item.w, drawn_h = item.h, left = item.x, top = item.y;
  // The image is wider in proportion than the box, so the height fits and the sides overflow. A
  // 200 x 100 picture in a 100 x 100 box is drawn 200 wide, starting 50 left of the box. The lower
  // bound on the height avoids a division by zero.
  if (r > item.w / std::max(item.h, 0.000001)) {
    drawn_w = item.h * r;
    left = item.x - (drawn_w - item.w) / 2;
  } else {
    drawn_h = item.w / r;
    top = item.y - (drawn_h - item.h) / 2;
  }
  AppendClipOpen(out, item.x, item.y, item.w, item.h);
  // The matrix stretches the unit square, in which PDF draws an image, to the drawn size. Its last
  // two numbers are the lower left corner, measured from the page's bottom. The closing Q undoes
  // both this matrix and the clip.
  out += PdfNumber(drawn_w) + " 0 0 " + PdfNumber(drawn_h) + " " + PdfNumber(left) + " " +
         PdfNumber(kPdfPageHeight - top - drawn_h) + " cm /" + image.name + " Do\nQ\n";
}

void AppendItem(std::string& out, const RbPageItem& item, const ImageMap& images, std::string& xobjects) {
  if (item.clip) AppendClipOpen(out, item.clip_x, item.clip_y, item.clip_w, item.clip_h);
  const double k = item.line_width;
  switch (item.kind) {
    case RbItemKind::FilledRect:
      out += PdfColor(item.colour) + " rg\n" + PdfRect(item.x, item.y, item.w, item.h) + "f\n";
      break;
    case RbItemKind::StrokedRect:
      out += PdfColor(item.colour) + " RG " + PdfNumber(k) + " w\n";
      // The dash pattern outlives the stroke, and an item without a clip has no q and Q around it,
      // so the pattern is reset after the stroke.
      if (item.dashed) out += "[" + PdfNumber(3 * k) + " " + PdfNumber(3 * k) + "] 0 d\n";
      // A stroke lies half on each side of its path. Moving the path inwards by k / 2 keeps the
      // outer edge on the item's box: with k = 2, a box from 10 to 110 is stroked along 11 to 109.
      out += PdfRect(item.x + k / 2, item.y + k / 2, item.w - k, item.h - k) + "S\n";
      if (item.dashed) out += "[] 0 d\n";
      break;
    case RbItemKind::Rule:
      // A rule is a filled bar reaching from y down by the line width; the item's own height plays
      // no part.
      out += PdfColor(item.colour) + " rg\n" + PdfRect(item.x, item.y, item.w, k) + "f\n";
      break;
    case RbItemKind::TextRun:
      // Td sets the baseline, so y is flipped without subtracting a height. /F1 and /F2 must match
      // the font names in each page's resources.
      out += std::string("BT ") + (item.bold ? "/F2 " : "/F1 ") + PdfNumber(item.font_size) + " Tf " +
             PdfColor(item.colour) + " rg " + PdfNumber(item.x) + " " + PdfNumber(kPdfPageHeight - item.y) +
             " Td " + PdfString(Utf8ToWinAnsi(item.text)) + " Tj ET\n";
      break;
    case RbItemKind::Image:
      AppendImage(out, item, images, xobjects);
      break;
  }
  if (item.clip) out += "Q\n";
}

// Each distinct (block id, frame index) is encoded once; a missing or unencodable picture
// registers nothing and is asked again at its next occurrence.
ImageMap WriteImages(PdfBuilder& builder, const std::vector<RbPage>& pages, const RbPictureSource& pictures,
                     const PdfJpegEncoder& encoder) {
  ImageMap images;
  // Calling an empty std::function would throw. Without images, AppendImage finds no entry and
  // draws nothing.
  if (!pictures || !encoder) return images;
  for (const RbPage& page : pages) {
    for (const RbPageItem& item : page.items) {
      if (item.kind != RbItemKind::Image) continue;
      const std::pair<int, int> key{item.block_id, item.frame_index};
      if (images.count(key) != 0) continue;
      const cinema::BaseBitmap* bitmap = pictures(item.block_id, item.frame_index);
      if (bitmap == nullptr || bitmap->GetBw() < 1 || bitmap->GetBh() < 1) continue;
      std::string jpeg;
      if (!encoder(*bitmap, jpeg) || jpeg.empty()) continue;
      // The number is taken only after the encoder has delivered: a number reserved but not
      // written would leave offset 0 in the cross-reference table.
      PdfImageInfo info{NewObjectNumber(builder), bitmap->GetBw(), bitmap->GetBh(),
                        "Im" + std::to_string(images.size() + 1)};
      WritePdfStream(builder, info.object,
                     "/Type /XObject /Subtype /Image /Width " + std::to_string(info.width) + " /Height " +
                         std::to_string(info.height) +
                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                     jpeg);
      images.emplace(key, std::move(info));
    }
  }
  return images;
}

}  // namespace

// The second line is a PDF comment with four bytes above 0x7F, which makes transfer tools treat
// the file as binary.
PdfBuilder::PdfBuilder() : bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {}

// The offset stays 0 until the object is written. Numbers start at 1, being the list's size after
// the push.
int NewObjectNumber(PdfBuilder& builder) {
  builder.offsets.push_back(0);
  return int(builder.offsets.size());
}

void WritePdfObject(PdfBuilder& builder, int number, std::string_view body) {
  // The offset has to be taken before anything is appended, since it must point at the object's
  // number. at() throws for a number that was not handed out, including 0.
  builder.offsets.at(size_t(number) - 1) = builder.bytes.size();
  builder.bytes += std::to_string(number) + " 0 obj\n";
  builder.bytes += body;
  builder.bytes += "\nendobj\n";
}

void WritePdfStream(PdfBuilder& builder, int number, std::string_view entries, std::string_view data) {
  builder.offsets.at(size_t(number) - 1) = builder.bytes.size();
  builder.bytes += std::to_string(number) + " 0 obj\n<< ";
  builder.bytes += entries;
  // The length covers the data alone, without the line feed before endstream.
  builder.bytes += " /Length " + std::to_string(data.size()) + " >>\nstream\n";
  builder.bytes += data;
  builder.bytes += "\nendstream\nendobj\n";
}

// Call this after the last object is written. The size counts the free entry 0 as well, so seven
// objects give "0 8".
void WriteXrefAndTrailer(PdfBuilder& builder, int catalog, int information) {
  const size_t xref = builder.bytes.size();
  const std::string size = std::to_string(builder.offsets.size() + 1);
  std::string& out = builder.bytes;
  out += "xref\n0 " + size + "\n0000000000 65535 f \n";
  char entry[32];
  for (uint64_t offset : builder.offsets) {
    // An entry is 20 bytes: ten digits, a space, five digits, a space, the letter n, a space and a
    // line feed. Readers, CheckPdfStructure among them, find entry i by multiplying by 20.
    std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + size + " /Root " + Ref(catalog) + " /Info " + Ref(information) + " >>\n";
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string PdfNumber(double value) { return RbFixed(value, 2); }

std::string PdfColor(const RbColor& colour) {
  return RbFixed(colour.r, 3) + " " + RbFixed(colour.g, 3) + " " + RbFixed(colour.b, 3);
}

// Takes the upper left corner and writes the lower left one: y = 100 with h = 50 becomes 841.89 -
// 150 = 691.89.
std::string PdfRect(double x, double y, double w, double h) {
  return PdfNumber(x) + " " + PdfNumber(kPdfPageHeight - y - h) + " " + PdfNumber(w) + " " + PdfNumber(h) +
         " re\n";
}

std::string PdfString(std::string_view bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c > 0x7E) {
      char escaped[8];
      // Three octal digits keep a digit that follows from being read as part of the escape: byte
      // 0xE9 becomes \351.
      std::snprintf(escaped, sizeof escaped, "\\%03o", unsigned(c));
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + ")";
}

std::string WinAnsiToPdfDocEncoding(std::string_view win_ansi) {
  // PDFDocEncoding places the Windows-1252 characters of 0x80 to 0x9F elsewhere; it has no
  // no-break space and no soft hyphen.
  static constexpr unsigned char kFrom80[32] = {
      0xA0, '?',  0x91, 0x86, 0x8C, 0x83, 0x81, 0x82, 0x1A, 0x8B, 0x97, 0x88, 0x96, '?',  0x99, '?',
      '?',  0x8F, 0x90, 0x8D, 0x8E, 0x80, 0x85, 0x84, 0x1F, 0x92, 0x9D, 0x89, 0x9C, '?',  0x9E, 0x98};
  std::string out(win_ansi);
  for (char& c : out) {
    // Plain char may be signed, which would make bytes from 0x80 negative and break the range
    // tests and the table index.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F) c = static_cast<char>(kFrom80[b - 0x80]);
    else if (b == 0xA0) c = ' ';
    else if (b == 0xAD) c = '-';
  }
  return out;
}

std::string PdfDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[80];  // room for any int in each field
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool EncodeJpeg(const cinema::BaseBitmap& bitmap, std::string& bytes) {
  bytes.clear();
  cinema::MemoryFileStruct* memory = cinema::MemoryFileStruct::Alloc();
  if (memory == nullptr) return false;
  cinema::BaseContainer settings;
  settings.SetInt32(cinema::kJpegSaveQuality, 90);
  const bool saved = bitmap.Save(memory, cinema::kFilterJpeg, &settings, 0) == cinema::kImageOk;
  // The bytes are taken before the memory file is freed, which happens whether or not the save
  // succeeded.
  if (saved) bytes.assign(memory->GetData());
  cinema::MemoryFileStruct::Free(memory);
  return saved && !bytes.empty();
}

std::string BuildReportPdf(const std::vector<RbPage>& pages, std::string_view title,
                           const RbPictureSource& pictures, const PdfJpegEncoder& encoder) {
  PdfBuilder builder;
  for (int i = 0; i < kInformation; ++i) NewObjectNumber(builder);
  WritePdfObject(builder, kFontRegular,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  WritePdfObject(builder, kFontBold,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  WritePdfObject(builder, kInformation,
                 "<< /Title " + PdfString(WinAnsiToPdfDocEncoding(Utf8ToWinAnsi(title))) +
                     " /Producer (Veltrane for Cinema 4D) /CreationDate " + PdfString(PdfDate()) + " >>");
  // Images come before the pages because the page contents need their names, sizes and object
  // numbers.
  const ImageMap images = WriteImages(builder, pages, pictures, encoder);

  std::string kids;
  for (const RbPage& page : pages) {
    // Both start empty for each page, so a page's resources list just the images it draws.
    std::string content, xobjects;
    for (const RbPageItem& item : page.items) AppendItem(content, item, images, xobjects);
    const int content_number = NewObjectNumber(builder);
    WritePdfStream(builder, content_number, "", content);
    std::string resources = "/Font << /F1 " + Ref(kFontRegular) + " /F2 " + Ref(kFontBold) + " >>";
    if (!xobjects.empty()) resources += " /XObject << " + xobjects + ">>";
    const int page_number = NewObjectNumber(builder);
    WritePdfObject(builder, page_number,
                   "<< /Type /Page /Parent " + Ref(kPageTree) + " /MediaBox [0 0 " + RbFixed(kPdfPageWidth, 2) +
                       " " + RbFixed(kPdfPageHeight, 2) + "] /Resources << " + resources + " >> /Contents " +
                       Ref(content_number) + " >>");
    kids += Ref(page_number) + " ";
  }
  // The pages could already name the tree as their parent because its number was reserved at the
  // start; its own list of kids is known only now.
  WritePdfObject(builder, kPageTree,
                 "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  WritePdfObject(builder, kCatalog, "<< /Type /Catalog /Pages " + Ref(kPageTree) + " >>");
  WriteXrefAndTrailer(builder, kCatalog, kInformation);
  // A member of a local object is not moved implicitly; without std::move the whole file would be
  // copied.
  return std::move(builder.bytes);
}

bool WriteReportPdf(const cinema::Filename& path, const std::vector<RbPage>& pages, std::string_view title,
                    const RbPictureSource& pictures, std::string* error, const PdfJpegEncoder& encoder) {
  auto fail = [&](const char* message) {
    if (error != nullptr) *error = message;
    return false;
  };
  // Refused here only: BuildReportPdf itself accepts an empty list and gives a document with a
  // page count of 0.
  if (pages.empty()) return fail("The report has no page.");
  if (!cinema::ReplaceHostFile(path, BuildReportPdf(pages, title, pictures, encoder)))
    return fail("The file could not be written. Is it open in another application?");
  return true;
}

}  // namespace talvo
