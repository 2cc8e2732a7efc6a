// The JPEG saver on libjpeg-turbo: baseline 8-bit RGB at the settings' quality, to a file or
// into the host's in-memory file. An alpha channel is left out (JPEG has none).
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "cinema/bitmap.h"
#include "cinema/container.h"
#include "cinema/files.h"
#include "host_state.h"

namespace cinema {
namespace {

struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

Int32 QualityOf(const BaseContainer* settings) {
  const Int32 quality = settings ? settings->GetInt32(kJpegSaveQuality, kJpegDefaultQuality) : kJpegDefaultQuality;
  return std::clamp(quality, 0, 100);
}

// The compressor's state, kept by the caller of the function that sets the jump point, so
// that nothing it reads after an error jump was changed in that function's own frame.
struct JpegJob {
  jpeg_compress_struct info{};
  JpegErrorJump error{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Compresses the rows into job.buffer; false when libjpeg reported an error.
bool CompressRows(JpegJob& job, const unsigned char* rgb, Int32 width, Int32 height, Int32 quality) {
  job.info.err = jpeg_std_error(&job.error.manager);
  job.error.manager.error_exit = JumpOnJpegError;
  job.error.manager.output_message = IgnoreJpegMessage;
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_create_compress(&job.info);
  jpeg_mem_dest(&job.info, &job.buffer, &job.size);
  job.info.image_width = JDIMENSION(width);
  job.info.image_height = JDIMENSION(height);
  job.info.input_components = 3;
  job.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job.info);
  jpeg_set_quality(&job.info, quality, TRUE);
  jpeg_start_compress(&job.info, TRUE);
  const std::size_t stride = std::size_t(width) * 3;
  while (job.info.next_scanline < job.info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(job.info.next_scanline) * stride);
    jpeg_write_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_compress(&job.info);
  return true;
}

// The whole picture as JPEG bytes; kImageOk, kImageWrongType when libjpeg refuses it (a side
// beyond its 65500 pixels) or kImageOutOfMemory.
Int32 EncodeJpegBytes(const std::vector<unsigned char>& rgb, Int32 width, Int32 height, Int32 quality,
                      std::string& bytes) {
  if (internal::State().ConsumeAllocationFailure()) return kImageOutOfMemory;
  JpegJob job;
  const bool compressed = CompressRows(job, rgb.data(), width, height, quality);
  jpeg_destroy_compress(&job.info);
  Int32 result = compressed ? kImageOk : kImageWrongType;
  if (compressed) {
    try {
      bytes.assign(reinterpret_cast<const char*>(job.buffer), job.size);
    } catch (const std::bad_alloc&) {
      result = kImageOutOfMemory;
    }
  }
  std::free(job.buffer);
  return result;
}

}  // namespace

MemoryFileStruct* MemoryFileStruct::Alloc() {
  if (internal::State().ConsumeAllocationFailure()) return nullptr;
  return new MemoryFileStruct();
}

void MemoryFileStruct::Free(MemoryFileStruct*& mfs) {
  delete mfs;
  mfs = nullptr;
}

Int32 BaseBitmap::Save(const Filename& path, Int32 format, const BaseContainer* settings, Int32) const {
  if (format != kFilterJpeg) return Save(path, format, true);
  if (width_ <= 0 || height_ <= 0) return kImageWrongType;
  std::string bytes;
  const Int32 encoded = EncodeJpegBytes(rgb_, width_, height_, QualityOf(settings), bytes);
  if (encoded != kImageOk) return encoded;
  return ReplaceHostFile(path, bytes) ? kImageOk : kImageFileError;
}

Int32 BaseBitmap::Save(MemoryFileStruct* memory, Int32 format, const BaseContainer* settings, Int32) const {
  if (memory == nullptr) return kImageFileError;
  memory->SetDataInternal({});
  if (format != kFilterJpeg || width_ <= 0 || height_ <= 0) return kImageWrongType;
  std::string bytes;
  const Int32 encoded = EncodeJpegBytes(rgb_, width_, height_, QualityOf(settings), bytes);
  if (encoded == kImageOk) memory->SetDataInternal(std::move(bytes));
  return encoded;
}

}  // namespace cinema
