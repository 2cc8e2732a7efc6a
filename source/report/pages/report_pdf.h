// A small PDF 1.4 writer for the report's pages: uncompressed content streams, Helvetica and
// Helvetica-Bold with WinAnsiEncoding, frames as JPEG images.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/pages/report_page.h"

namespace cinema {
class BaseBitmap;
class Filename;
}  // namespace cinema

namespace talvo {

inline constexpr double kPdfPageWidth = 595.276;
inline constexpr double kPdfPageHeight = 841.89;

struct PdfBuilder {
  PdfBuilder();
  std::string bytes;
  std::vector<uint64_t> offsets;  // index = object number - 1
};

struct PdfImageInfo {
  int object = 0;
  int width = 0;
  int height = 0;
  std::string name;
};

// A borrowed bitmap of (block id, frame index), or null.
using RbPictureSource = std::function<const cinema::BaseBitmap*(int block_id, int frame_index)>;
// Encodes a bitmap as JPEG bytes; false when it gives none.
using PdfJpegEncoder = std::function<bool(const cinema::BaseBitmap& bitmap, std::string& bytes)>;

int NewObjectNumber(PdfBuilder& builder);
void WritePdfObject(PdfBuilder& builder, int number, std::string_view body);
void WritePdfStream(PdfBuilder& builder, int number, std::string_view entries, std::string_view data);
void WriteXrefAndTrailer(PdfBuilder& builder, int catalog, int information);

std::string PdfNumber(double value);
std::string PdfColor(const RbColor& colour);
std::string PdfRect(double x, double y, double w, double h);
// Bytes as a literal string: parentheses and backslashes escaped, other bytes outside
// 0x20..0x7E as octal escapes.
std::string PdfString(std::string_view bytes);
std::string PdfDate();
// Windows-1252 bytes (the folded text) as PDFDocEncoding, the encoding of text strings outside
// content streams such as the document's title.
std::string WinAnsiToPdfDocEncoding(std::string_view win_ansi);

// The bitmap as JPEG at quality 90 through the host's image saver and in-memory file; false
// when the saver gives no bytes.
bool EncodeJpeg(const cinema::BaseBitmap& bitmap, std::string& bytes);

// The whole file in memory.
std::string BuildReportPdf(const std::vector<RbPage>& pages, std::string_view title,
                           const RbPictureSource& pictures, const PdfJpegEncoder& encoder);

// Writes through a temporary file beside the target that replaces it only when complete, so an
// earlier file at the path stays whole when the write fails.
bool WriteReportPdf(const cinema::Filename& path, const std::vector<RbPage>& pages, std::string_view title,
                    const RbPictureSource& pictures, std::string* error, const PdfJpegEncoder& encoder = EncodeJpeg);

}  // namespace talvo
