#include "mire/card_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "mire/card_image.h"
#include "mire/card_sampler.h"
#include "mire/card_test_images.h"
#include "mire/font_test_support.h"

namespace common_drave::mire {
namespace {

using common_drave::testing::TestFontBytes;

using Rgb = std::array<uint8_t, 3>;

Rgb At(const CardPicture& p, int32_t x, int32_t y) {
  const uint8_t* q = &p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4];
  return {q[0], q[1], q[2]};
}

std::size_t Count(const CardPicture& p, Rgb c) {
  std::size_t n = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) n += At(p, x, y) == c;
  return n;
}

// A small card whose layers each have a colour of their own, on black, without labels.
CardSettings LayerCard() {
  CardSettings s;
  s.disp_w = 640;
  s.disp_h = 360;
  s.bg = {0, 0, 0};
  s.frame = {1, 0, 0};
  s.axes = {0, 1, 0};
  s.grid = {0, 0, 1};
  s.arrow_fill = {1, 1, 0};
  s.arrow_border_color = {1, 1, 1};
  s.grid_arrow_fill = {0, 1, 1};
  s.diag = {1, 0, 1};
  s.circle = {{{0.6, 0, 0}, {0, 0.6, 0}, {0, 0, 0.6}}};
  s.name.show = s.res.show = s.ratio.show = false;
  return s;
}

TEST(CardPictureTest, EachLayerDrawsInItsColourAndOnlyWhenSwitchedOn) {
  struct Case {
    const char* layer;
    bool CardSettings::*show;
    bool CardSettings::*also;  // a second switch drawing the same colour
    Rgb colour;
  };
  const Case cases[] = {
      {"frame", &CardSettings::show_frame, nullptr, {255, 0, 0}},
      {"axes", &CardSettings::show_axes, nullptr, {0, 255, 0}},
      {"grid", &CardSettings::show_grid, nullptr, {0, 0, 255}},
      {"grid arrows", &CardSettings::show_grid_arrows, nullptr, {0, 255, 255}},
      {"diagonals", &CardSettings::show_diagonals, nullptr, {255, 0, 255}},
      {"circles", &CardSettings::show_circles, nullptr, {153, 0, 0}},
      {"arrows", &CardSettings::show_axis_arrows, &CardSettings::show_diag_arrows, {255, 255, 0}},
  };
  const CardPicture all = RenderCardPicture(LayerCard(), {}, {});
  ASSERT_EQ(all.width, 640);
  ASSERT_EQ(all.height, 360);
  EXPECT_EQ(all.scale, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    EXPECT_GT(Count(all, c.colour), 100u);
    CardSettings off = LayerCard();
    off.*c.show = false;
    if (c.also) {
      EXPECT_GT(Count(RenderCardPicture(off, {}, {}), c.colour), 100u);
      off.*c.also = false;
    }
    EXPECT_EQ(Count(RenderCardPicture(off, {}, {}), c.colour), 0u);
  }
}

TEST(CardPictureTest, LayersLieWhereTheLayoutPutsThem) {
  const CardPicture p = RenderCardPicture(LayerCard(), {}, {});
  EXPECT_EQ(At(p, 0, 100), (Rgb{255, 0, 0}));     // frame along the left edge
  EXPECT_EQ(At(p, 639, 100), (Rgb{255, 0, 0}));   // and the right
  EXPECT_EQ(At(p, 320, 100), (Rgb{0, 255, 0}));   // the vertical axis through the centre
  EXPECT_EQ(At(p, 319, 100), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(p, 220, 60), (Rgb{0, 0, 255}));    // a grid line a step from the axis
  EXPECT_EQ(At(p, 270, 60), (Rgb{0, 0, 0}));      // background between grid lines
  EXPECT_EQ(At(p, 320, 30), (Rgb{255, 255, 0}));  // the axis arrow at the top edge
}

TEST(CardPictureTest, MonochromeAndInvertRecolourTheFinishedCard) {
  CardSettings s = LayerCard();
  s.monochrome = true;
  const CardPicture grey = RenderCardPicture(s, {}, {});
  for (int32_t y = 0; y < grey.height; y += 7)
    for (int32_t x = 0; x < grey.width; x += 5) {
      const Rgb c = At(grey, x, y);
      ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << x << "," << y;
    }
  CardSettings inv = LayerCard();
  inv.bg = {0.25, 0.5, 1.0};
  inv.show_frame = inv.show_axes = inv.show_grid = inv.show_grid_arrows = inv.show_diagonals = false;
  inv.show_circles = inv.show_axis_arrows = inv.show_diag_arrows = false;
  inv.invert = true;
  EXPECT_EQ(Count(RenderCardPicture(inv, {}, {}), Rgb{191, 127, 0}), 640u * 360u);
  inv.monochrome = true;  // grey first, then inverted
  EXPECT_EQ(Count(RenderCardPicture(inv, {}, {}), Rgb{131, 131, 131}), 640u * 360u);
}

TEST(CardPictureTest, LabelsShowTheirTextsAndTheModelOnlyWhenTheNameLacksIt) {
  CardSettings s = LayerCard();
  s.show_frame = s.show_axes = s.show_grid = s.show_grid_arrows = s.show_diagonals = false;
  s.show_circles = s.show_axis_arrows = s.show_diag_arrows = false;
  s.text_color = {1, 1, 0};
  s.text_border = 0;
  s.name.show = true;
  const Rgb text{255, 255, 0};
  EXPECT_GT(Count(RenderCardPicture(s, TestFontBytes(), {}), text), 200u);
  EXPECT_EQ(Count(RenderCardPicture(s, {}, {}), text), 0u);  // without a font, no text
  s.name.show = false;
  EXPECT_EQ(Count(RenderCardPicture(s, TestFontBytes(), {}), text), 0u);

  s.name.show = true;
  s.name.text = "Hall XP-9";
  s.model.text = "";
  const CardPicture without = RenderCardPicture(s, TestFontBytes(), {});
  s.model.text = "XP-9";
  EXPECT_EQ(RenderCardPicture(s, TestFontBytes(), {}).rgba, without.rgba);
  s.model.text = "ZX-1";
  EXPECT_NE(RenderCardPicture(s, TestFontBytes(), {}).rgba, without.rgba);
  EXPECT_EQ(CardModelText(s), "ZX-1");
  EXPECT_EQ(CardResolutionText(s), "640 x 360");
}

// Cards finished with kept label rasters are the cards finished afresh, whatever of the
// labels changes from one card to the next (a kept raster is taken only for the same text,
// box, size, placement, outline and colours).
TEST(CardPictureTest, KeptLabelRastersFinishTheSameCards) {
  CardSettings base = LayerCard();
  base.name.show = base.model.show = base.lens.show = base.res.show = base.ratio.show = true;
  base.name.text = "Projector 0001";
  base.model.text = "XP-9";
  base.lens.text = "1.2-1.8:1";
  base.text_border = 4;
  std::vector<CardSettings> cards(10, base);
  cards[1].name.text = "Projector 0002";  // only the name differs: the other labels are taken again
  cards[2].text_color = {1, 0, 0};
  cards[3].text_border_color = {0, 0, 1};
  cards[4].text_border = 0;
  cards[5].lens.x = 0.9;
  cards[6].lens.size *= 1.5;
  cards[7].text_alpha = 0.5;
  cards[8].disp_w = 1280;  // a wider box for every label
  cards[9].model.text = "XP-10";
  LabelRasters rasters;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < cards.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "card " << k << ", pass " << pass);
      const CardPicture layers = DrawCardLayers(cards[k], {}, 0.5);
      const CardPicture fresh = FinishCardPicture(layers, cards[k], TestFontBytes());
      const CardPicture kept = FinishCardPicture(layers, cards[k], TestFontBytes(), &rasters);
      EXPECT_EQ(kept.rgba, fresh.rgba);
    }
  EXPECT_GT(rasters.Size(), 0u);
}

TEST(CardPictureTest, SlotPicturesAreScaledToTheirSlotWithTheirAlpha) {
  CardSettings s = LayerCard();
  s.show_frame = s.show_grid = s.show_grid_arrows = s.show_diagonals = s.show_circles = false;
  s.show_axis_arrows = s.show_diag_arrows = s.show_axes = false;
  const CardImage image = DecodeCardImage(common_drave::testing::kSmallPng);
  ASSERT_FALSE(image.Empty());
  const std::array<CardImage, 3> images{image, CardImage{}, CardImage{}};
  const CardPicture p = RenderCardPicture(s, {}, images);
  // Slot 0 at (0.04, 0.06), its left and top edges there, 0.12 of the height: 86.4 x 43.2,
  // each of its pixels 21.6 on a side.
  const int32_t x0 = int32_t(0.04 * 640), y0 = int32_t(0.06 * 360);
  EXPECT_EQ(At(p, x0 + 2, y0 + 2), (Rgb{255, 0, 0}));      // the picture's first pixel
  EXPECT_EQ(At(p, x0 + 30, y0 + 2), (Rgb{0, 255, 0}));     // its second
  EXPECT_EQ(At(p, x0 + 75, y0 + 2), (Rgb{0, 0, 0}));       // its transparent fourth pixel
  EXPECT_EQ(At(p, x0 + 10, y0 + 32), (Rgb{10, 20, 30}));   // the second row
  EXPECT_EQ(At(p, x0 + 30, y0 + 32), (Rgb{20, 25, 30}));   // half transparent over black
  EXPECT_EQ(At(p, x0 - 2, y0 + 2), (Rgb{0, 0, 0}));        // nothing left of it
  s.images[0].show = false;
  EXPECT_EQ(Count(RenderCardPicture(s, {}, images), Rgb{255, 0, 0}), 0u);
}

TEST(CardPictureTest, HugeCardsAreDrawnWithinThePixelCap) {
  CardSettings s;
  s.disp_w = 100000;
  s.disp_h = 50000;
  s.grid_step = 4;
  const CardPicture p = RenderCardPicture(s, TestFontBytes(), {});
  EXPECT_LE(int64_t(p.width) * p.height, kMaxCardPicturePixels);
  EXPECT_GT(p.width, 5000);
  EXPECT_NEAR(p.width / p.scale, 100000, 20);
  const CardSampler sampler(p);
  EXPECT_NEAR(sampler.CardWidth(), 100000, 20);
  EXPECT_NEAR(sampler.CardHeight(), 50000, 20);
}

}  // namespace
}  // namespace common_drave::mire
