// The scene of bench/make_projector_grid_scene.py as text for LoadDocumentFromText: N copies of
// the sample projectors in rows 600 cm in front of a screen as wide as the grid, every fourth a
// 2 x 1 rig under a null, a floor, a fill light and a camera ("Camera") that sees the whole
// grid. Keep it in step with the script, whose scenes the scale table of bench/README.md is
// measured on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench_projectors {

// Builds the scene as JSON text in a single pass: the grid's shape comes from n, then one object
// is written per index, then the screen, floor, light and camera sized from the same columns and
// rows, and last the header and the material are wrapped around them. Each block is formatted in
// one shared buffer before it is appended, so a block must stay below 4096 characters. With n = 0
// the layout is still 1 x 1 and holds no projectors.
inline std::string GridSceneText(int n) {
  // About 16 columns for every 9 rows. For n = 16 the root is 5.33, so 6 columns, and the
  // rounded-up division gives 3 rows, the last with 4 places filled.
  const int columns = std::max(1, int(std::ceil(std::sqrt(n * 16.0 / 9.0))));
  const int rows = std::max(1, (n + columns - 1) / columns);
  constexpr double kStepX = 450.0, kStepY = 280.0;
  std::string objects;
  char buf[4096];
  for (int i = 0; i < n; ++i) {
    const int c = i % columns, r = i / columns;
    // Columns are centred on x = 0 while rows grow upwards from 250: six columns run from -1125 to
    // 1125.
    const double x = (c - (columns - 1) / 2.0) * kStepX, y = 250 + r * kStepY;
    // Indices 3, 7, 11 and so on become rigs, so n below 4 has none. The child's own offset is
    // zero, which leaves its place to the null. Both branches number projectors by i, so the 7a
    // guids stay unique, and 7b keeps the nulls apart from them.
    if (i % 4 == 3) {
      std::snprintf(buf, sizeof buf,
                    "{\"type\": 5140, \"name\": \"Rig %04d\", \"guid\": \"7b%014x\","
                    " \"matrix\": [%.17g, %.17g, -600, 1, 0, 0, 0, 1, 0, 0, 0, 1], \"children\": ["
                    "{\"type\": 1067157, \"name\": \"Projector %04d\", \"guid\": \"7a%014x\","
                    " \"matrix\": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1], \"parameters\": {"
                    "\"2002\": {\"float\": 352}, \"7007\": {\"int32\": 1}, \"7035\": {\"int32\": 0},"
                    " \"9103\": {\"vector\": [0.2, 0.5, 0.9]}, \"9021\": {\"int32\": 1}}}]},\n",
                    i + 1, unsigned(i), x, y, i + 1, unsigned(i));
    } else {
      std::snprintf(buf, sizeof buf,
                    "{\"type\": 1067157, \"name\": \"Projector %04d\", \"guid\": \"7a%014x\","
                    " \"matrix\": [%.17g, %.17g, -600, 1, 0, 0, 0, 1, 0, 0, 0, 1], \"parameters\": {"
                    "\"2002\": {\"float\": 400.0}, \"2003\": {\"float\": 600.0}, \"2008\": {\"float\": 1.5},"
                    " \"9021\": {\"int32\": 1}}},\n",
                    i + 1, unsigned(i), x, y);
    }
    // Each entry ends in a comma, which is valid only because the screen block always follows.
    objects += buf;
  }
  // For 6 columns and 3 rows half_w is 1650 and top 1290, leaving 525 beside the outermost
  // projectors and 480 above the top row.
  const double half_w = columns * kStepX / 2 + 300, top = 250 + rows * kStepY + 200;
  // The twelve values follow the text's order: six for the screen, four for the floor, two for the
  // camera, which stands at z = -3625 when half_w is 1650.
  std::snprintf(buf, sizeof buf,
                "{\"type\": 5100, \"name\": \"Screen\", \"guid\": \"7c00000000000001\","
                " \"matrix\": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],"
                " \"points\": [[%.17g, 0, 0], [%.17g, 0, 0], [%.17g, %.17g, 0], [%.17g, %.17g, 0]],"
                " \"polygons\": [[0, 1, 2, 3]],"
                " \"tags\": [{\"type\": 5616, \"name\": \"Screen Texture\", \"guid\": \"7c00000000000002\","
                " \"parameters\": {\"1010\": {\"link\": \"7c00000000000003\"}, \"1004\": {\"int32\": 6}}}]},\n"
                "{\"type\": 5100, \"name\": \"Floor\", \"guid\": \"7c00000000000004\","
                " \"matrix\": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],"
                " \"points\": [[%.17g, 0, -1800], [%.17g, 0, 400], [%.17g, 0, 400], [%.17g, 0, -1800]],"
                " \"polygons\": [[0, 1, 2, 3]]},\n"
                "{\"type\": 5102, \"name\": \"Fill\", \"guid\": \"7c00000000000005\","
                " \"matrix\": [-600, 900, -1400, 1, 0, 0, 0, 1, 0, 0, 0, 1],"
                " \"parameters\": {\"90001\": {\"float\": 0.12}}},\n"
                "{\"type\": 5103, \"name\": \"Camera\", \"guid\": \"7c00000000000006\","
                " \"matrix\": [0, %.17g, %.17g, 1, 0, 0, 0, 1, 0, 0, 0, 1],"
                " \"parameters\": {\"500\": {\"float\": 30.0}, \"1006\": {\"float\": 36.0}}}\n",
                -half_w, half_w, half_w, top, -half_w, top, -half_w, -half_w, half_w, half_w, top / 2,
                -600 - 1.1 * half_w / 0.6);
  objects += buf;
  // The material's guid is the one the screen's texture tag links to, so the two must change
  // together.
  return "{\"format\": \"cinema.scene\", \"version\": 1, \"name\": \"" + std::to_string(n) +
         " projectors\", \"objects\": [\n" + objects +
         "], \"materials\": [{\"type\": 5703, \"name\": \"Screen White\", \"guid\": \"7c00000000000003\","
         " \"parameters\": {\"2100\": {\"vector\": [0.9, 0.9, 0.9]}, \"7000\": {\"int32\": 1}}}]}\n";
}

}  // namespace bench_projectors
