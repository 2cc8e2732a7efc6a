// What a video post sees of a finished frame: the render's float buffers, the region and
// fragments of every pixel, the thread, the document and the colour space; and the renderer's
// step that runs the document's video posts.
#pragma once

#include <vector>

#include "cinema/render.h"
#include "cinema/types.h"

namespace cinema {

class BaseDocument;
class BaseList2D;

// Video post call identifiers, node bits and answers of VideoPostData::GetRenderInfo.
enum : Int32 {
  kVideoPostCallRender = 4,           // the call around the whole render (open, then closing)
  kBitVideoPostOff = 4,               // node bit: the video post is switched off
  kVideoPostInfoKeepFragments = 1,    // keep every pixel's fragments for Execute
  kVideoPostBufferRgba = 1,           // GetBuffer: the image
  kVideoPostBufferInfoChannels = 3,   // VPBuffer::GetInfo: channels per pixel
};

// One render buffer of float channels (0..1 in the colour space of the render), row 0 at the top.
class CINEMA_API VPBuffer {
 public:
  Int32 GetBw() const { return width_; }
  Int32 GetBh() const { return height_; }
  Int32 GetInfo(Int32 type) const { return type == kVideoPostBufferInfoChannels ? channels_ : 0; }
  // count pixels of row y from column x, all channels each; false outside the buffer.
  bool GetLine(Int32 x, Int32 y, Int32 count, float* data) const;
  bool SetLine(Int32 x, Int32 y, Int32 count, const float* data);
  // Host side: a buffer of width x height pixels of channels floats each, zeroed.
  bool InitInternal(Int32 width, Int32 height, Int32 channels);

 private:
  bool Inside(Int32 x, Int32 y, Int32 count) const;
  Int32 width_ = 0, height_ = 0, channels_ = 0;
  std::vector<float> values_;
};

// The render whose frame the video posts see.
class CINEMA_API Render {
 public:
  // The buffer of the identifier (kVideoPostBufferRgba, sub-identifier -1); null when none.
  VPBuffer* GetBuffer(Int32 id, Int32 subid);
  VPBuffer& ImageInternal() { return image_; }

 private:
  VPBuffer image_;
};

// One call of VideoPostData::Execute.
struct VideoPostStruct {
  Int32 vp = 0;           // the call identifier
  bool open = false;      // true before the frame, false at its closing
  bool error = false;     // an error has been reported for the render
  BaseThread* thread = nullptr;
  Render* render = nullptr;
  VolumeData* vd = nullptr;
  BaseDocument* doc = nullptr;
  bool linear = false;    // the buffers hold linear colours
  // True when the render's thread asks to stop.
  bool ThreadBreak() const { return thread && thread->TestBreak(); }
};

namespace internal {
// Whether a video post of the document's render data that is on and accepts the engine wants
// every pixel's fragments kept.
bool VideoPostsKeepFragments(BaseDocument* doc, Int32 engine);
// Runs the closing render call of every video post of the document that is on and accepts the
// engine, in order, over the bitmap's picture (read into a float buffer and written back);
// answers the first result other than 0, or 0.
Int32 RunVideoPosts(BaseDocument* doc, Int32 engine, BaseBitmap* bmp, VolumeData* volume, BaseThread* thread);
}  // namespace internal

}  // namespace cinema
