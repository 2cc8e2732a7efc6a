#include "picture_read.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <system_error>
#include <vector>

namespace cinema::internal {

namespace {

// The largest side the PNG loader takes (as BaseBitmap::Init).
constexpr png_uint_32 kMostSide = 16384;

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the row reader keeps: the rows of one band of f source rows summed per target pixel.
struct Band {
  png_uint_32 width = 0, height = 0, factor = 1;
  Int32 out_width = 0, out_height = 0;
  std::vector<unsigned char> row;     // one source row, RGBA
  std::vector<std::uint64_t> sums;    // per target pixel of the band: R, G, B, A
  std::vector<unsigned char> rgba;    // one target row
  Int32 result = kImageFileStructure;
};

// The libpng reader and its file; released however the read ends.
struct Reader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

void EmitTargetRow(Band& band, Int32 y, png_uint_32 rows, BaseBitmap* bmp) {
  for (Int32 x = 0; x < band.out_width; ++x) {
    const png_uint_32 x0 = png_uint_32(x) * band.factor;
    const std::uint64_t n = std::uint64_t(std::min(band.factor, band.width - x0)) * rows;
    for (int c = 0; c < 4; ++c) {
      std::uint64_t& s = band.sums[std::size_t(x) * 4 + std::size_t(c)];
      band.rgba[std::size_t(x) * 4 + std::size_t(c)] = static_cast<unsigned char>((s + n / 2) / n);
      s = 0;
    }
  }
  for (Int32 x = 0; x < band.out_width; ++x)
    bmp->SetAlphaPixel(x, y, band.rgba[std::size_t(x) * 4 + 3]);
  // The row's colours: the bitmap takes whole pictures of RGBA, so row by row through pixels.
  for (Int32 x = 0; x < band.out_width; ++x) {
    const unsigned char* p = &band.rgba[std::size_t(x) * 4];
    bmp->SetPixel(x, y, p[0], p[1], p[2]);
  }
}

// Reads the rows of a non-interlaced picture whose header is read, averaging them into bmp.
// libpng returns here by longjmp on a damaged stream: only the objects behind the pointers
// (set before setjmp) are touched after it.
void ReadRows(Reader* reader, Band* band, BaseBitmap* bmp) {
  if (setjmp(png_jmpbuf(reader->png))) {
    band->result = kImageFileStructure;
    return;
  }
  for (png_uint_32 y = 0; y < band->height; ++y) {
    png_read_row(reader->png, band->row.data(), nullptr);
    const unsigned char* p = band->row.data();
    std::uint64_t* sum = band->sums.data();
    for (png_uint_32 x = 0, k = 0; x < band->width; ++x, p += 4) {
      sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
      if (++k == band->factor) k = 0, sum += 4;  // the next target pixel
    }
    const png_uint_32 in_band = y % band->factor + 1;
    if (in_band == band->factor || y + 1 == band->height) EmitTargetRow(*band, Int32(y / band->factor), in_band, bmp);
  }
  band->result = kImageOk;
}

// Reads the header and sets the transformations to 8-bit RGBA; false on a damaged header.
bool ReadHeader(Reader* reader, Band* band, int* interlace) {
  if (setjmp(png_jmpbuf(reader->png))) return false;
  png_init_io(reader->png, reader->file);
  png_set_sig_bytes(reader->png, 8);
  png_set_user_limits(reader->png, kMostSide, kMostSide);
  png_read_info(reader->png, reader->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, filter = 0, compression = 0;
  png_get_IHDR(reader->png, reader->info, &w, &h, &depth, &colour, interlace, &compression, &filter);
  band->width = w;
  band->height = h;
  png_set_expand(reader->png);
  png_set_strip_16(reader->png);
  png_set_gray_to_rgb(reader->png);
  png_set_add_alpha(reader->png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(reader->png, reader->info);
  return png_get_rowbytes(reader->png, reader->info) == std::size_t(w) * 4;
}

}  // namespace

Int32 LoadPictureAtMost(const std::filesystem::path& path, Int32 max_side, BaseBitmap* bmp, std::string* why) {
  if (!bmp || max_side < 1) return kImageWrongType;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return kImageNotExisting;
  Reader reader;
  if (!(reader.file = std::fopen(path.c_str(), "rb"))) return kImageNotExisting;
  unsigned char signature[8];
  if (std::fread(signature, 1, sizeof signature, reader.file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    return kImageWrongType;
  if (!(reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet)) ||
      !(reader.info = png_create_info_struct(reader.png)))
    return kImageOutOfMemory;
  Band band;
  int interlace = PNG_INTERLACE_NONE;
  if (!ReadHeader(&reader, &band, &interlace) || band.width == 0 || band.height == 0 || band.width > kMostSide ||
      band.height > kMostSide)
    return kImageFileStructure;
  const png_uint_32 most = std::max(band.width, band.height);
  if (most <= png_uint_32(max_side)) return bmp->Init(Filename(path));
  if (interlace != PNG_INTERLACE_NONE) {
    if (why)
      *why = "an interlaced picture of " + std::to_string(band.width) + " x " + std::to_string(band.height) +
             " pixels, larger than " + std::to_string(max_side) + " a side; save it without interlacing";
    return kImageWrongType;
  }
  band.factor = (most + png_uint_32(max_side) - 1) / png_uint_32(max_side);
  band.out_width = Int32((band.width + band.factor - 1) / band.factor);
  band.out_height = Int32((band.height + band.factor - 1) / band.factor);
  try {
    band.row.resize(std::size_t(band.width) * 4);
    band.sums.assign(std::size_t(band.out_width) * 4, 0);
    band.rgba.resize(std::size_t(band.out_width) * 4);
  } catch (const std::bad_alloc&) {
    return kImageOutOfMemory;
  }
  BaseBitmap* scratch = BaseBitmap::Alloc();
  if (!scratch) return kImageOutOfMemory;
  Int32 result = scratch->Init(band.out_width, band.out_height, 32);
  if (result == kImageOk) {
    ReadRows(&reader, &band, scratch);
    result = band.result;
  }
  // A picture that cannot be read whole leaves bmp as it was.
  if (result == kImageOk && !scratch->CopyTo(bmp)) result = kImageOutOfMemory;
  BaseBitmap::Free(scratch);
  return result;
}

}  // namespace cinema::internal
