// Scenes of many projectors as a designer's large show has them: copies of the sample scene's
// projectors on a grid, every fourth a 2 x 1 rig, in front of the sample's screen, floor,
// occluder, light and camera. The scene file's text, for LoadDocumentFromText.
#pragma once

#include <cstdio>
#include <string>

namespace bench_projectors {

// Every projector entry ends with a comma because the fixed Screen object always follows it; with
// zero projectors the object list simply starts at the Screen.
inline std::string ProjectorSceneText(int projectors) {
  std::string objects;
  char buf[1024];
  for (int i = 0; i < projectors; ++i) {
    // Forty projectors to a row. For i = 45, column 5 and row 1 give x = -3000, y = 290, z = -750.
    // The height climbs 40 per row and starts again every ten rows, while z keeps receding, so no
    // two projectors share a position.
    const int column = i % 40, row = i / 40;
    const double x = -4000.0 + 200.0 * column, y = 250.0 + 40.0 * (row % 10), z = -600.0 - 150.0 * row;
    const bool rig = i % 4 == 3;
    // The guid is "7b" and 14 hex digits of i + 1, unique for each projector. Widths (2002)
    // alternate between 400 for even i and 352 for odd i; rigs fall on i = 3, 7, 11, so they are
    // all 352 wide.
    std::snprintf(buf, sizeof buf,
                  "    {\"type\": 1067157, \"name\": \"Projector %04d\", \"guid\": \"7b%014x\",\n"
                  "     \"matrix\": [%.1f, %.1f, %.1f, 1, 0, 0, 0, 1, 0, 0, 0, 1],\n"
                  "     \"parameters\": {\"2002\": {\"float\": %s}, \"2003\": {\"float\": 600.0},"
                  " \"2008\": {\"float\": 1.5}, \"9021\": {\"int32\": 1}%s}},\n",
                  i + 1, unsigned(i + 1), x, y, z, i % 2 ? "352.0" : "400.0",
                  rig ? ", \"7007\": {\"int32\": 1}, \"7009\": {\"int32\": 2}, \"7001\": {\"int32\": 1},"
                        " \"7035\": {\"int32\": 0}"
                      : "");
    objects += buf;
  }
  // The texture tag's link repeats the guid of the Screen White material at the end of the text,
  // so the two have to change together.
  return R"({
  "format": "cinema.scene",
  "version": 1,
  "name": "Projector grid",
  "objects": [
)" + objects +
         R"(    {"type": 5100, "name": "Screen", "guid": "7a1c0000000000c1",
     "matrix": [0, 250, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
     "points": [[-4400, -112.5, 0], [4400, -112.5, 0], [4400, 600, 0], [-4400, 600, 0]],
     "polygons": [[0, 1, 2, 3]],
     "tags": [{"type": 5616, "name": "Screen Texture", "guid": "7a1c0000000000d1",
               "parameters": {"1010": {"link": "7a1c0000000000e1"}, "1004": {"int32": 6}}}]},
    {"type": 5100, "name": "Floor", "guid": "7a1c0000000000c2",
     "matrix": [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1],
     "points": [[-5000, 0, -15000], [-5000, 0, 400], [5000, 0, 400], [5000, 0, -15000]],
     "polygons": [[0, 1, 2, 3]]},
    {"type": 5100, "name": "Occluder", "guid": "7a1c0000000000c3",
     "matrix": [40, 270, -300, 1, 0, 0, 0, 1, 0, 0, 0, 1],
     "points": [[-20, -20, 0], [-20, 20, 0], [20, 20, 0], [20, -20, 0]],
     "polygons": [[0, 1, 2, 3]]},
    {"type": 5102, "name": "Fill", "guid": "7a1c0000000000c4",
     "matrix": [-600, 900, -1400, 1, 0, 0, 0, 1, 0, 0, 0, 1], "parameters": {"90001": {"float": 0.12}}},
    {"type": 5103, "name": "Camera", "guid": "7a1c0000000000c5",
     "matrix": [900, 650, -1700, 0.870451, -0, 0.492255, -0.123035, 0.968261, 0.217561, -0.476631, -0.249941, 0.842824],
     "parameters": {"500": {"float": 30.0}, "1006": {"float": 36.0}}}
  ],
  "materials": [
    {"type": 5703, "name": "Screen White", "guid": "7a1c0000000000e1",
     "parameters": {"2100": {"vector": [0.9, 0.9, 0.9]}, "7000": {"int32": 1}}}
  ]
}
)";
}

// Must give the same text as the name format in ProjectorSceneText, since callers select
// projectors by it: 0 gives "Projector 0001" and 999 gives "Projector 1000".
inline std::string ProjectorName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Projector %04d", i + 1);
  return buf;
}

}  // namespace bench_projectors
