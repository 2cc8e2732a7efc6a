// Pictures read back from the files the module writes: 8-bit RGB or RGBA TIFF, or PNG.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cinema/bitmap.h"

// The picture of the file as a new bitmap (the caller frees it); null when it cannot be read.
inline cinema::BaseBitmap* LoadPicture(const std::filesystem::path& path) {
  cinema::BaseBitmap* bmp = cinema::BaseBitmap::Alloc();
  if (!bmp) return nullptr;
  if (path.extension() != ".tif") {
    if (bmp->Init(cinema::Filename(path)) == cinema::kImageOk) return bmp;
    cinema::BaseBitmap::Free(bmp);
    return nullptr;
  }
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  uint32_t w = 0, h = 0;
  uint16_t channels = 0, bits = 0;
  bool ok = t && TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) &&
            TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &channels) && TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits) &&
            bits == 8 && channels >= 3 && bmp->Init(cinema::Int32(w), cinema::Int32(h)) == cinema::kImageOk;
  std::vector<unsigned char> row(ok ? std::size_t(TIFFScanlineSize(t)) : 0);
  for (uint32_t y = 0; ok && y < h; ++y) {
    ok = TIFFReadScanline(t, row.data(), y, 0) == 1;
    for (uint32_t x = 0; ok && x < w; ++x)
      bmp->SetPixel(cinema::Int32(x), cinema::Int32(y), row[x * channels], row[x * channels + 1], row[x * channels + 2]);
  }
  if (t) TIFFClose(t);
  if (!ok) cinema::BaseBitmap::Free(bmp);
  return bmp;
}

// The side of a square picture file; 0 when it is not square or cannot be read.
inline cinema::Int32 SquareEdgeOfPicture(const std::filesystem::path& path) {
  cinema::BaseBitmap* bmp = LoadPicture(path);
  const cinema::Int32 edge = bmp && bmp->GetBw() == bmp->GetBh() ? bmp->GetBw() : 0;
  cinema::BaseBitmap::Free(bmp);
  return edge;
}
