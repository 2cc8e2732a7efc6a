/*
 * Runs a document's video posts over a picture by way of a float image. RunVideoPosts copies the
 * bitmap into the buffer held by a Render, passes that Render to each active post in list order,
 * then writes the buffer back. A post can get the same buffer from GetBuffer and read or change
 * runs of pixels with GetLine and SetLine. InitInternal must size the buffer first.
 */
#include "cinema/video_post.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/node_data.h"
#include "cinema/object.h"

namespace cinema {

bool VPBuffer::Inside(Int32 x, Int32 y, Int32 count) const {
  // Subtracting count from the width avoids an overflow that x + count could have. With width 4
  // and count 2, x = 2 passes and x = 3 fails; a count of 0 passes even at x = 4.
  return count >= 0 && x >= 0 && y >= 0 && y < height_ && x <= width_ - count;
}

bool VPBuffer::GetLine(Int32 x, Int32 y, Int32 count, float* data) const {
  if (!data || !Inside(x, y, count)) return false;
  // Rows follow each other without padding, channels interleaved: with width 4 and 3 channels,
  // pixel (2, 1) starts at (1 * 4 + 2) * 3 = 18.
  const float* row = values_.data() + (std::size_t(y) * width_ + x) * channels_;
  std::copy(row, row + std::size_t(count) * channels_, data);
  return true;
}

bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 count, const float* data) {
  if (!data || !Inside(x, y, count)) return false;
  std::copy(data, data + std::size_t(count) * channels_, values_.data() + (std::size_t(y) * width_ + x) * channels_);
  return true;
}

bool VPBuffer::InitInternal(Int32 width, Int32 height, Int32 channels) {
  if (width < 0 || height < 0 || channels < 0) return false;
  try {
    values_.assign(std::size_t(width) * height * channels, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Set after the allocation, so a failed one leaves the previous sizes.
  width_ = width, height_ = height, channels_ = channels;
  return true;
}

VPBuffer* Render::GetBuffer(Int32 id, Int32 subid) {
  return id == kVideoPostBufferRgba && subid == -1 && image_.GetInfo(kVideoPostBufferInfoChannels) > 0 ? &image_
                                                                                                      : nullptr;
}

namespace internal {

namespace {

// The video posts of the document that are on and accept the engine, with their node data.
template <class F>
void ForEachActiveVideoPost(BaseDocument* doc, Int32 engine, F&& f) {
  if (!doc) return;
  for (BaseList2D* vp = doc->GetFirstVideoPost(); vp; vp = vp->GetNext()) {
    auto* data = vp->GetNodeData<VideoPostData>();
    if (!data || vp->GetBit(kBitVideoPostOff) || !data->RenderEngineCheck(vp, engine)) continue;
    if (!f(vp, data)) return;
  }
}

}  // namespace

bool VideoPostsKeepFragments(BaseDocument* doc, Int32 engine) {
  bool keep = false;
  ForEachActiveVideoPost(doc, engine, [&](BaseList2D* vp, VideoPostData* data) {
    // Each post overwrites keep, so the walk must stop at the first that asks, or a later one
    // could reset it.
    keep = data->GetRenderInfo(vp) == kVideoPostInfoKeepFragments;
    return !keep;
  });
  return keep;
}

Int32 RunVideoPosts(BaseDocument* doc, Int32 engine, BaseBitmap* bmp, VolumeData* volume, BaseThread* thread) {
  if (!doc || !bmp || !doc->GetFirstVideoPost()) return 0;
  Render render;
  VPBuffer& image = render.ImageInternal();
  const Int32 w = bmp->GetBw(), h = bmp->GetBh();
  constexpr Int32 kChannels = 4;
  if (!image.InitInternal(w, h, kChannels)) return kRenderResultOutOfMemory;
  std::vector<float> row(std::size_t(w) * kChannels);
  for (Int32 y = 0; y < h; ++y) {
    for (Int32 x = 0; x < w; ++x) {
      Int32 r = 0, g = 0, b = 0;
      bmp->GetPixel(x, y, &r, &g, &b);
      float* p = &row[std::size_t(x) * kChannels];
      p[0] = float(r) / 255.0f, p[1] = float(g) / 255.0f, p[2] = float(b) / 255.0f, p[3] = 1.0f;
    }
    image.SetLine(0, y, w, row.data());
  }
  VideoPostStruct vps;
  vps.vp = kVideoPostCallRender;
  vps.open = false;
  vps.thread = thread;
  vps.render = &render;
  vps.vd = volume;
  vps.doc = doc;
  vps.linear = false;  // the renderer's pictures are display colours
  Int32 result = 0;
  ForEachActiveVideoPost(doc, engine, [&](BaseList2D* vp, VideoPostData* data) {
    // A nonzero result skips the remaining posts, but what the buffer holds by then is still
    // written back below.
    result = data->Execute(vp, &vps);
    return result == 0;
  });
  // Posts may leave values outside 0 to 1: 1.7 becomes 255, and 0.5 rounds from 127.5 to 128.
  const auto byte = [](float v) { return Int32(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (Int32 y = 0; y < h; ++y) {
    image.GetLine(0, y, w, row.data());
    for (Int32 x = 0; x < w; ++x) {
      const float* p = &row[std::size_t(x) * kChannels];
      bmp->SetPixel(x, y, byte(p[0]), byte(p[1]), byte(p[2]));
    }
  }
  return result;
}

}  // namespace internal

}  // namespace cinema
