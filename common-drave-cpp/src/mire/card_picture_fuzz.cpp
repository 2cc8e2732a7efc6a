// Draws test cards of arbitrary settings (as a scene file may hold them): every size, switch,
// colour and label value read from the input, the display kept small. The picture must have
// the size its scale gives and its sampler must answer for any point.
//
// Input: the settings' numbers in a fixed order, each read as the next 8 bytes (raw doubles,
// so NaN, infinities and huge values occur) or 4 bytes (integers); then the label texts,
// each a length byte (mod 24) and that many bytes. A short input leaves the rest default.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mire/card_picture.h"
#include "mire/card_sampler.h"

namespace {

using namespace common_drave::mire;

const std::vector<uint8_t>& PluginFont() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(TALVO_FUZZ_FONT_FILE, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

struct Reader {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  void Double(double& v) {
    if (at + 8 > size) return;
    std::memcpy(&v, data + at, 8);
    at += 8;
  }
  void Int(int32_t& v) {
    if (at + 4 > size) return;
    std::memcpy(&v, data + at, 4);
    at += 4;
  }
  void Bool(bool& v) {
    if (at + 1 > size) return;
    v = data[at++] & 1;
  }
  void Colour(CardColour& c) {
    for (double& v : c) Double(v);
  }
  void Text(std::string& t) {
    if (at + 1 > size) return;
    const std::size_t n = std::min<std::size_t>(data[at++] % 24, size - at);
    t.assign(reinterpret_cast<const char*>(data) + at, n);
    at += n;
  }
  void Label(CardLabel& l) {
    Bool(l.show), Double(l.x), Double(l.y), Double(l.size), Double(l.alpha);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CardSettings s;
  s.disp_w = 160;
  s.disp_h = 90;
  Reader r{data, size};
  r.Int(s.disp_w), r.Int(s.disp_h);
  // Small cards only: the picture of a large one is as large as its cap.
  s.disp_w = int32_t(uint32_t(s.disp_w) % 400) - 8;
  s.disp_h = int32_t(uint32_t(s.disp_h) % 300) - 8;
  r.Int(s.ratio_w), r.Int(s.ratio_h), r.Int(s.pixel_scale), r.Double(s.line_width), r.Int(s.grid_step);
  r.Int(s.circle_skip), r.Int(s.arrow_height), r.Double(s.arrow_border);
  for (bool* b : {&s.show_frame, &s.show_axes, &s.show_axis_arrows, &s.show_grid, &s.show_grid_arrows,
                  &s.show_diagonals, &s.show_diag_arrows, &s.show_circles, &s.monochrome, &s.invert})
    r.Bool(*b);
  for (CardColour* c : {&s.bg, &s.frame, &s.axes, &s.grid, &s.arrow_fill, &s.arrow_border_color, &s.grid_arrow_fill,
                        &s.diag, &s.circle[0], &s.text_color, &s.text_border_color})
    r.Colour(*c);
  r.Double(s.text_alpha), r.Double(s.text_border), r.Double(s.text_scale);
  for (CardLabel* l : {&s.name, &s.model, &s.lens, &s.res, &s.ratio, &s.custom_texts[0]}) r.Label(*l);
  for (CardImageSlot& im : s.images) r.Bool(im.show), r.Double(im.x), r.Double(im.y), r.Double(im.size), r.Double(im.alpha);
  for (CardLabel* l : {&s.name, &s.model, &s.lens, &s.custom_texts[0]}) r.Text(l->text);

  CardImage image;
  image.width = 3;
  image.height = 2;
  image.rgba.assign(24, 200);
  const CardImage images[3] = {image, image, CardImage{}};
  const CardPicture p = RenderCardPicture(s, PluginFont(), images);
  if (p.width < 1 || p.height < 1 || p.rgba.size() != std::size_t(p.width) * p.height * 4) std::abort();
  if (int64_t(p.width) * p.height > kMaxCardPicturePixels) std::abort();
  const CardSampler sampler(p);
  double x = 0, y = 0, f = 0;
  r.Double(x), r.Double(y), r.Double(f);
  const auto c = sampler.Sample(x, y, f);
  for (float v : c)
    if (!(v >= 0 && v <= 1)) std::abort();
  return 0;
}
