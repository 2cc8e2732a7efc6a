#include "lighting/luma_cells.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "cinema/console.h"
#include "cinema_testing.h"
#include "lighting/lux_scene_fixture.h"
#include "optics/light/luma_beam.h"

using namespace cinema;
using namespace talvo;
using common_drave::LumaBeamSet;

namespace {

common_drave::Vector3D Metres(double x, double y, double z) { return {x / 100, z / 100, y / 100}; }
Vector Unit(const Vector& v) { return v * (1.0 / Length(v)); }
double Edge(const LumaSample& a, const LumaSample& b) { return Length(Vector{a.x - b.x, a.y - b.y, a.z - b.z}); }

class LumaCellsTest : public LuxSceneTest {
 protected:
  void SetUp() override {
    LuxSceneTest::SetUp();
    settings_.occlusion = false;
    settings_.edgeRefinement = 0;
  }
  // Gathers the document and builds the cells.
  void Build() {
    Evaluate();
    uint64_t h = 0;
    scene_.GatherGeometry(doc_, &receivers_, h);
    BuildFromReceivers();
  }
  void BuildFromReceivers() {
    beams_ = {};
    std::vector<BaseObject*> projectors;
    CollectLumaBeams(doc_->GetFirstObject(), beams_, projectors);
    scene_.projectorObjects = projectors;
    map_.BuildLumaMapCells(doc_, settings_, receivers_, beams_, scene_);
  }
  // A polygon object of one polygon with the corners (a triangle when d is missing).
  PolygonObject* AddPolygon(std::vector<Vector> corners) {
    PolygonObject* op = PolygonObject::Alloc(Int32(corners.size()), 1);
    for (std::size_t i = 0; i < corners.size(); ++i) op->GetPointW()[i] = corners[i];
    op->GetPolygonW()[0] = corners.size() == 4 ? CPolygon{0, 1, 2, 3} : CPolygon{0, 1, 2, 2};
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // The rectangle w x h (cm) centred in the projector's image plane, along its image axes.
  PolygonObject* AddRectangle(BaseObject* projector, double w, double h, const Vector& offset = {}) {
    const ProjectorLightInfo info = Light(projector);
    const Vector c = ImageCentre(projector) + offset, u = Unit(info.matrix.v1), v = Unit(info.matrix.v2);
    return AddPolygon({c - u * (w / 2) - v * (h / 2), c + u * (w / 2) - v * (h / 2), c + u * (w / 2) + v * (h / 2),
                       c - u * (w / 2) + v * (h / 2)});
  }
  double SmallestCellEdge() const {
    double smallest = 1e300;
    for (const LumaCell& cell : map_.cells)
      smallest = std::min({smallest, Edge(cell.corners[0], cell.corners[1]), Edge(cell.corners[0], cell.corners[3])});
    return smallest;
  }

  // Points of a grid over the rectangle w x h centred at c along the units u and v (off the
  // edges of regular meshes) that no cell holds, seen along u x v.
  int Holes(const Vector& c, const Vector& u, const Vector& v, double w, double h) const {
    const auto covered = [&](double x, double y) {
      for (const LumaCell& cell : map_.cells) {
        double sign = 0;
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
          const LumaSample &a = cell.corners[k], &b = cell.corners[(k + 1) % 4];
          const Vector pa = Vector{a.x, a.y, a.z} - c, pb = Vector{b.x, b.y, b.z} - c;
          const double ax = Dot(pa, u), ay = Dot(pa, v), bx = Dot(pb, u), by = Dot(pb, v);
          const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
          if (sign == 0) sign = cross;
          inside = cross * sign >= 0;
        }
        if (inside) return true;
      }
      return false;
    };
    int holes = 0;
    for (int i = 0; i < 97; ++i)
      for (int j = 0; j < 53; ++j) holes += !covered(-w / 2 + w * (i + 0.37) / 97, -h / 2 + h * (j + 0.41) / 53);
    return holes;
  }

  LumaMapSettings settings_;
  LumaScene scene_;
  LumaBeamSet beams_;
  std::vector<LumaReceiver> receivers_;
  LumaCellMap map_;
};

// Polygons become grids of about the cell size, cut into tiles of at most 8 x 4 cells.
TEST_F(LumaCellsTest, GridsAndTilesFollowTheCellSize) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  struct Case {
    std::string what;
    double w, h, cellSize;
    bool triangle;
    int32_t nu, nv;
    std::vector<std::array<int32_t, 4>> tiles;  // uFrom, uTo, vFrom, vTo
  };
  const Case cases[] = {
      {"40 cm square", 39.9, 39.9, 10, false, 4, 4, {{0, 4, 0, 4}}},
      {"1 m by 20 cm", 99.9, 19.9, 10, false, 10, 2, {{0, 8, 0, 2}, {8, 10, 0, 2}}},
      {"cell size below the least", 0.99, 0.99, 0.05, false, 5, 5, {{0, 5, 0, 4}, {0, 5, 4, 5}}},
      {"rows of tiles", 89.9, 49.9, 10, false, 9, 5, {{0, 8, 0, 4}, {8, 9, 0, 4}, {0, 8, 4, 5}, {8, 9, 4, 5}}},
      {"triangle", 29.9, 19.9, 10, true, 3, 4, {{0, 3, 0, 4}}},  // P0->P3 is the diagonal
      {"no more than 64 a side", 99.9, 9.9, 1, false, 64, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolygonObject* op = AddRectangle(projector, c.w, c.h);
    if (c.triangle) {
      op->GetPolygonW()[0] = {0, 1, 2, 2};
      op->GetPointW()[3] = op->GetPointW()[2];
    }
    settings_.cellSize = c.cellSize;
    Build();
    ASSERT_FALSE(map_.tiles.empty());
    for (const LumaPatch& t : map_.tiles) {
      EXPECT_EQ(t.nu, c.nu);
      EXPECT_EQ(t.nv, c.nv);
      EXPECT_EQ(t.polygonIndex, 0);
    }
    if (!c.tiles.empty()) {
      ASSERT_EQ(map_.tiles.size(), c.tiles.size());
      for (std::size_t i = 0; i < c.tiles.size(); ++i) {
        const LumaPatch& t = map_.tiles[i];
        EXPECT_EQ((std::array<int32_t, 4>{t.uFrom, t.uTo, t.vFrom, t.vTo}), c.tiles[i]) << i;
      }
    }
    if (!c.triangle) {
      EXPECT_EQ(map_.cells.size(), std::size_t(c.nu) * c.nv);  // lit all over, no splits
    }
    EXPECT_FALSE(map_.partial);
    EXPECT_EQ(map_.counters.tasks, int64_t(map_.tiles.size()));
    op->Remove();
    BaseObject* freed = op;
    BaseObject::Free(freed);
  }
}

// Every corner's lux is the beams' and the calculation library's at that point, which lies
// on the polygon lifted along its normal.
TEST_F(LumaCellsTest, CornersCarryTheLibrarysLux) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(a);
  BaseObject* b = AddProjector("B", Unit(info.matrix.v1) * 60);
  AddRectangle(a, 320, 160);  // wider than both images: the edges are unlit
  settings_.cellSize = 7;
  settings_.edgeRefinement = 3;
  Build();
  ASSERT_GT(map_.cells.size(), 200u);
  const Vector normal = Unit(info.matrix.v3), on = ImageCentre(a);
  int lit = 0;
  for (const LumaCell& cell : map_.cells) {
    for (const LumaSample& s : cell.corners) {
      const double reference = ReferenceLux({a, b}, {s.x, s.y, s.z});
      EXPECT_NEAR(s.lux, reference, 1e-9 * std::max(1.0, reference));
      EXPECT_NEAR(s.lux, common_drave::SumBeamLux(beams_, Metres(s.x, s.y, s.z)), 1e-9 * std::max(1.0, reference));
      EXPECT_NEAR(std::abs(Dot(Vector{s.x, s.y, s.z} - on, normal)), 0.002 * 320, 1e-9);
      lit += s.lux > 0;
    }
    for (const common_drave::Colour& colour : cell.colours) EXPECT_EQ(colour.r + colour.g + colour.b, 0.0);
  }
  EXPECT_GT(lit, 100);
  EXPECT_LT(lit, int(4 * map_.cells.size()));
}

// A floor is measured on the side of each projector that lights it, whichever way its polygon
// winds: from above, from below or from both, the depth maps leave its cells as lit as without
// occlusion, and each beam's lux is taken just off the floor on its own side.
TEST_F(LumaCellsTest, FloorIsMeasuredOnTheSideOfEachProjector) {
  constexpr double kFloor = -50, kHalf = 1000, kLift = 0.002 * 2 * kHalf;
  const Vector up{0, 1, 0};
  struct Case {
    std::string what;
    bool reversed, fromAbove, fromBelow;
  };
  const Case cases[] = {{"from above", false, true, false},          {"from above, reversed", true, true, false},
                        {"from below", false, false, true},          {"from below, reversed", true, false, true},
                        {"from both sides", false, true, true},      {"from both sides, reversed", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Vector> corners = {{-kHalf, kFloor, -kHalf}, {-kHalf, kFloor, kHalf}, {kHalf, kFloor, kHalf},
                                   {kHalf, kFloor, -kHalf}};  // winding normal up
    if (c.reversed) std::reverse(corners.begin(), corners.end());
    PolygonObject* floor = AddPolygon(corners);
    std::vector<BaseObject*> lighting;
    if (c.fromAbove) lighting.push_back(AddProjector("Above", {0, 0, 0}));  // along +Z, the floor 50 cm below
    if (c.fromBelow) lighting.push_back(AddProjector("Below", {0, -100, 0}));
    std::size_t withoutOcclusion = 0;
    for (const bool occlusion : {false, true}) {
      SCOPED_TRACE(occlusion);
      settings_.occlusion = occlusion;
      Build();
      if (!occlusion) withoutOcclusion = map_.cells.size();
      ASSERT_GT(map_.cells.size(), 100u);
      EXPECT_EQ(map_.cells.size(), withoutOcclusion);
      for (const LumaCell& cell : map_.cells)
        for (const LumaSample& s : cell.corners) {
          const Vector on{s.x, kFloor, s.z};
          EXPECT_NEAR(std::abs(s.y - kFloor), kLift, 1e-9);
          double want = 0;
          if (c.fromAbove) want += ReferenceLux({lighting.front()}, on + up * kLift);
          if (c.fromBelow) want += ReferenceLux({lighting.back()}, on - up * kLift);
          ASSERT_NEAR(s.lux, want, 1e-9 * std::max(1.0, want)) << s.x << " " << s.z;
        }
    }
    lighting.push_back(floor);
    for (BaseObject* op : lighting) {
      op->Remove();
      BaseObject::Free(op);
    }
  }
}

// When the host's parallel loop cannot run, the tiles are cut and measured in turn, to the
// same cells.
TEST_F(LumaCellsTest, FailedParallelLoopGivesTheSameCellsInTurn) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  AddProjector("B", Unit(Light(a).matrix.v1) * 60);
  AddRectangle(a, 320, 160);
  settings_.cellSize = 3;
  settings_.edgeRefinement = 3;
  Build();
  const std::vector<LumaCell> parallel = map_.cells;
  ASSERT_GT(parallel.size(), 3000u);
  map_.Reset();
  cinema::testing::Failures f;
  f.all_allocations = true;
  cinema::testing::SetFailures(f);
  BuildFromReceivers();
  cinema::testing::SetFailures({});
  ASSERT_EQ(map_.cells.size(), parallel.size());
  for (std::size_t i = 0; i < parallel.size(); ++i)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(map_.cells[i].corners[k].x, parallel[i].corners[k].x);
      EXPECT_EQ(map_.cells[i].corners[k].lux, parallel[i].corners[k].lux);
    }
}

// A receiver that no beam reaches shows only with show-unlit: one cell of lux 0 per polygon.
TEST_F(LumaCellsTest, UnlitReceiversShowOnlyWhenAsked) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  AddBox(Unit(Light(projector).matrix.v3) * -300, 50);  // behind the lens
  for (const bool showUnlit : {false, true}) {
    SCOPED_TRACE(showUnlit);
    settings_.showUnlit = showUnlit;
    settings_.edgeRefinement = 4;
    Build();
    ASSERT_EQ(map_.tiles.size(), showUnlit ? 6u : 0u);
    ASSERT_EQ(map_.cells.size(), showUnlit ? 6u : 0u);
    for (const LumaPatch& t : map_.tiles) EXPECT_EQ((std::array<int32_t, 3>{t.nu, t.nv, t.candidateCount}), (std::array<int32_t, 3>{1, 1, 0}));
    for (const LumaCell& cell : map_.cells)
      for (const LumaSample& s : cell.corners) EXPECT_EQ(s.lux, 0.0);
  }
}

// Polygons with an index outside the points, no area or coordinates that are not numbers give
// no patch; the others keep their own index.
TEST_F(LumaCellsTest, BrokenPolygonsGiveNoPatch) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  PolygonObject* source = AddRectangle(projector, 20, 20);
  PolygonObject* op = PolygonObject::Alloc(6, 7);
  for (int i = 0; i < 4; ++i) op->GetPointW()[i] = source->GetPointR()[i];
  op->GetPointW()[4] = (source->GetPointR()[0] + source->GetPointR()[1]) * 0.5;  // on the edge 0-1
  op->GetPointW()[5] = {std::nan(""), 0, 0};
  const CPolygon polygons[7] = {{0, 1, 2, 3}, {0, 1, 2, -1}, {0, 1, 6, 3}, {0, 4, 1, 1},
                                {0, 0, 0, 0}, {5, 1, 2, 3}, {3, 2, 1, 0}};
  for (int i = 0; i < 7; ++i) op->GetPolygonW()[i] = polygons[i];
  source->Remove();
  BaseObject* freed = source;
  BaseObject::Free(freed);
  doc_->InsertObject(op, nullptr, nullptr);
  settings_.showUnlit = true;
  Build();
  std::vector<int32_t> indices;
  for (const LumaPatch& t : map_.tiles) indices.push_back(t.polygonIndex);
  EXPECT_EQ(indices, std::vector<int32_t>({0, 6}));
}

// A cell splits where its illuminance changes by more than 6 % of its brightest corner, while
// the depth, its size and both budgets allow; a refused split marks the tile partial and gives
// back what it took.
TEST(LumaRefineCell, SplitsOnSharpChangesWithinDepthSizeAndBudgets) {
  LumaPatch tile;
  tile.corners = {common_drave::Vector3D{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  tile.nu = tile.nv = 1;
  struct Case {
    std::string what;
    std::array<double, 4> lux;
    double size;
    int32_t depth;
    int64_t points, cells;
    bool showUnlit;
    std::size_t emitted;
    bool split, partial;
  };
  const Case cases[] = {
      {"spread 5 of 105", {100, 100, 100, 105}, 10, 0, 100, 100, false, 1, false, false},
      {"spread 7 of 107", {100, 100, 100, 107}, 10, 0, 100, 100, false, 4, true, false},
      {"edge of a beam", {0, 0, 50, 0}, 10, 0, 100, 100, false, 1, true, false},  // dark quarters hidden
      {"edge of a beam, unlit shown", {0, 0, 50, 0}, 10, 0, 100, 100, true, 4, true, false},
      {"dark everywhere", {0, 0, 0, 0}, 10, 0, 100, 100, false, 0, false, false},
      {"dark everywhere, unlit shown", {0, 0, 0, 0}, 10, 0, 100, 100, true, 1, false, false},
      {"at the depth", {0, 0, 50, 0}, 10, 1, 100, 100, false, 1, false, false},
      {"below the least edge", {0, 0, 50, 0}, 0.149, 0, 100, 100, false, 1, false, false},
      {"at the least edge", {0, 0, 50, 0}, 0.15, 0, 100, 100, true, 4, true, false},
      {"points budget short", {0, 0, 50, 0}, 10, 0, 4, 100, false, 1, false, true},
      {"cells budget short", {0, 0, 50, 0}, 10, 0, 100, 2, false, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LumaRefineBudgets budgets;
    budgets.points = c.points;
    budgets.cells = c.cells;
    const LumaTileInputs inputs{nullptr, nullptr, &budgets, 1, c.showUnlit};
    const double s = c.size;
    std::array<LumaSample, 4> corners;
    const double at[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
    for (int i = 0; i < 4; ++i) corners[i] = {at[i][0], at[i][1], 0, c.lux[i]};
    LumaTileResult result;
    RefineLumaCell(tile, 0, s / 10, 0, s / 10, corners, c.depth, inputs, result);
    EXPECT_EQ(result.cells.size(), c.emitted);
    EXPECT_EQ(result.partial, c.partial);
    EXPECT_EQ(result.measuredPoints, c.split ? 5 : 0);
    EXPECT_EQ(result.cellCount, c.split ? 3 : 0);
    EXPECT_EQ(budgets.points.load(), c.points - (c.split ? 5 : 0));
    EXPECT_EQ(budgets.cells.load(), c.cells - (c.split ? 3 : 0));
    if (c.emitted == 4) {
      // The quarters in order: lower-left, lower-right, upper-right, upper-left, each keeping
      // one corner of the cell.
      for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(result.cells[q].corners[q].x, corners[q].x);
        EXPECT_EQ(result.cells[q].corners[q].y, corners[q].y);
        EXPECT_EQ(result.cells[q].corners[q].lux, corners[q].lux);
      }
    }
  }
}

// Across a beam's edge cells split until their edges fall below the least or the depth is
// reached; without refinement none splits.
TEST_F(LumaCellsTest, RefinementFollowsTheBeamEdge) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  const Vector u = Unit(Light(projector).matrix.v1);
  struct Case {
    int32_t refinement;
    double width, height, offset, cellSize, smallest;  // the image's right edge is at offset 100
  };
  // Grid lines never meet the image's edge; cells of 399.9 / 40 and 63.99 / 64 cm.
  const Case cases[] = {{0, 399.9, 80, 5, 10, 399.9 / 40}, {2, 399.9, 80, 5, 10, 399.9 / 40 / 4},
                        {4, 399.9, 80, 5, 10, 399.9 / 40 / 16}, {4, 63.99, 16, 100.5, 1, 63.99 / 64 / 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.refinement << " " << c.cellSize);
    PolygonObject* op = AddRectangle(projector, c.width, c.height, u * c.offset);
    settings_.edgeRefinement = c.refinement;
    settings_.cellSize = c.cellSize;
    Build();
    op->Remove();
    BaseObject* freed = op;
    BaseObject::Free(freed);
    EXPECT_NEAR(SmallestCellEdge(), c.smallest, 1e-6);
    for (const LumaCell& cell : map_.cells) {
      double lo = 1e300, hi = -1e300;
      for (const LumaSample& s : cell.corners) lo = std::min(lo, s.lux), hi = std::max(hi, s.lux);
      if (lo <= 0 && hi > 0) {
        EXPECT_NEAR(Edge(cell.corners[0], cell.corners[1]), c.smallest, 1e-6);
      }
    }
  }
}

// Grids whose points exceed the budget are all scaled; the notice is printed once per map.
TEST_F(LumaCellsTest, GridBudgetScalesEveryGridAndTellsOnce) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  // 400 coincident polygons of 39 x 54 cells: 880000 grid points.
  PolygonObject* op = AddRectangle(projector, 38.9, 53.9);
  PolygonObject* many = PolygonObject::Alloc(4, 400);
  for (int i = 0; i < 4; ++i) many->GetPointW()[i] = op->GetPointR()[i];
  for (int i = 0; i < 400; ++i) many->GetPolygonW()[i] = {0, 1, 2, 3};
  op->Remove();
  BaseObject* freed = op;
  BaseObject::Free(freed);
  doc_->InsertObject(many, nullptr, nullptr);
  settings_.cellSize = 1;
  cinema::testing::ConsoleCapture console;
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    Build();
    EXPECT_TRUE(map_.partial);
    ASSERT_EQ(map_.tiles.size(), 400u * 3 * 7);
    for (const LumaPatch& t : map_.tiles) EXPECT_EQ((std::array<int32_t, 2>{t.nu, t.nv}), (std::array<int32_t, 2>{19, 27}));
    EXPECT_EQ(map_.cells.size(), 400u * 19 * 27);
    EXPECT_EQ(map_.counters.measured, build == 0 ? int64_t(map_.tiles.size()) : 0);
  }
  const auto lines = console.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "[LumaMap] overlay budget reached: the map is coarser than asked. Raise \"Detail (cell size)\", lower "
            "\"Edge Refinement\", or hide geometry. (The rendered map is per-pixel and unaffected.)");
  EXPECT_NE(lines[0].file.find("luma_cells"), std::string::npos);
  EXPECT_GT(lines[0].line, 0);
}

// A receiver of ten million triangles stays within the budgets of one build: its triangles
// merge into coarser patches that cover all of it, and neither the cells nor the measured points
// exceed their caps.
TEST_F(LumaCellsTest, TenMillionTrianglesStayWithinTheBudgets) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(projector);
  const Vector c = ImageCentre(projector), u = Unit(info.matrix.v1), v = Unit(info.matrix.v2);
  constexpr Int32 kSide = 2238;  // 2237 x 2237 quads, two triangles each
  PolygonObject* mesh = PolygonObject::Alloc(kSide * kSide, 2 * (kSide - 1) * (kSide - 1));
  ASSERT_GE(mesh->GetPolygonCount(), 10000000);
  Vector* points = mesh->GetPointW();
  for (Int32 r = 0; r < kSide; ++r)
    for (Int32 k = 0; k < kSide; ++k)
      points[r * kSide + k] = c + u * (150.0 * k / (kSide - 1) - 75) + v * (100.0 * r / (kSide - 1) - 50);
  CPolygon* polygons = mesh->GetPolygonW();
  Int32 n = 0;
  for (Int32 r = 0; r + 1 < kSide; ++r)
    for (Int32 k = 0; k + 1 < kSide; ++k) {
      const Int32 a = r * kSide + k;
      polygons[n++] = {a, a + 1, a + kSide + 1, a + kSide + 1};
      polygons[n++] = {a, a + kSide + 1, a + kSide, a + kSide};
    }
  doc_->InsertObject(mesh, nullptr, nullptr);
  Matrix identity;
  receivers_ = {{mesh, identity, 7}};  // no gathering: its triangles would not be needed here
  settings_.edgeRefinement = 4;
  cinema::testing::ConsoleCapture console;
  BuildFromReceivers();
  EXPECT_TRUE(map_.partial);
  EXPECT_EQ(Holes(c, u, v, 150, 100), 0);
  EXPECT_LE(int64_t(map_.cells.size()), kLumaCellBudget);
  EXPECT_LE(map_.counters.samples, kLumaPointBudget);
  int64_t gridPoints = 0;
  for (const LumaPatch& t : map_.tiles) gridPoints += int64_t(t.nu + 1) * (t.nv + 1);
  EXPECT_LE(gridPoints, kLumaPatchPointBudget);
  EXPECT_EQ(console.Lines().size(), 1u);
  // The cells spread evenly over the whole mesh.
  int left = 0;
  for (const LumaCell& cell : map_.cells) left += Dot(Vector{cell.corners[0].x, cell.corners[0].y, cell.corners[0].z} - c, u) < 0;
  EXPECT_NEAR(double(left) / double(map_.cells.size()), 0.5, 0.05);
}

// More lit polygons than the grid budget can give a cell each: neighbouring polygons merge into
// coarser patches, so that the map still covers every part of the screen, within the budgets, in
// one mesh or spread over many receivers.
TEST_F(LumaCellsTest, PolygonsBeyondThePatchBudgetMergeWithoutHoles) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  const ProjectorLightInfo info = Light(projector);
  const Vector c = ImageCentre(projector), u = Unit(info.matrix.v1), v = Unit(info.matrix.v2);
  constexpr Int32 kColumns = 300, kRows = 200;  // 60000 quads of 0.6 x 0.5 cm over 180 x 100 cm
  constexpr double kW = 180, kH = 100;
  const auto at = [&](Int32 k, Int32 r) { return c + u * (kW * k / kColumns - kW / 2) + v * (kH * r / kRows - kH / 2); };
  // Receivers of rows rowsEach rows of the screen each.
  const auto addScreen = [&](Int32 rowsEach) {
    std::vector<PolygonObject*> parts;
    for (Int32 first = 0; first < kRows; first += rowsEach) {
      PolygonObject* op = PolygonObject::Alloc((kColumns + 1) * (rowsEach + 1), kColumns * rowsEach);
      for (Int32 r = 0; r <= rowsEach; ++r)
        for (Int32 k = 0; k <= kColumns; ++k) op->GetPointW()[r * (kColumns + 1) + k] = at(k, first + r);
      for (Int32 r = 0; r < rowsEach; ++r)
        for (Int32 k = 0; k < kColumns; ++k) {
          const Int32 a = r * (kColumns + 1) + k;
          op->GetPolygonW()[r * kColumns + k] = {a, a + 1, a + kColumns + 2, a + kColumns + 1};
        }
      doc_->InsertObject(op, nullptr, nullptr);
      parts.push_back(op);
    }
    return parts;
  };
  for (const Int32 rowsEach : {kRows, Int32(1)}) {
    SCOPED_TRACE(rowsEach);
    const std::vector<PolygonObject*> parts = addScreen(rowsEach);
    cinema::testing::ConsoleCapture console;
    Build();
    EXPECT_TRUE(map_.partial);
    EXPECT_EQ(console.Lines().size(), rowsEach == kRows ? 1u : 0u);  // once per map
    EXPECT_LE(int64_t(map_.cells.size()), kLumaCellBudget);
    EXPECT_LE(map_.counters.samples, kLumaPointBudget);
    int64_t gridPoints = 0;
    for (const LumaPatch& t : map_.tiles) gridPoints += int64_t(t.nu + 1) * (t.nv + 1);
    EXPECT_LE(gridPoints, kLumaPatchPointBudget);
    EXPECT_EQ(Holes(c, u, v, kW, kH), 0);
    // Every cell lies on the screen, lifted off it by at most 0.2 % of its patch, and carries
    // the library's lux at its corners.
    for (const LumaCell& cell : map_.cells)
      for (const LumaSample& s : cell.corners) {
        const Vector p{s.x, s.y, s.z};
        EXPECT_LE(std::abs(Dot(p - c, Unit(info.matrix.v3))), 0.002 * 250);
        EXPECT_LE(std::abs(Dot(p - c, u)), kW / 2 + 1);
        EXPECT_LE(std::abs(Dot(p - c, v)), kH / 2 + 1);
        EXPECT_NEAR(s.lux, common_drave::SumBeamLux(beams_, Metres(s.x, s.y, s.z)), 1e-9 * std::max(1.0, s.lux));
      }
    for (PolygonObject* op : parts) {
      op->Remove();
      BaseObject* freed = op;
      BaseObject::Free(freed);
    }
  }
}

// Tiles whose inputs did not change take their cells from the previous build: a brightness
// change re-measures only the tiles its beam may reach, switching occlusion every lit tile.
TEST_F(LumaCellsTest, OnlyChangedTilesAreMeasuredAgain) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  const Vector u = Unit(Light(a).matrix.v1);
  BaseObject* b = AddProjector("B", u * 600);  // the images do not meet
  AddRectangle(a, 40, 40);
  AddRectangle(a, 100, 20, u * 600);
  settings_.cellSize = 10;
  settings_.occlusion = true;
  settings_.edgeRefinement = 2;
  Build();
  ASSERT_EQ(map_.tiles.size(), 3u);  // one on A's screen, two on B's
  ASSERT_EQ(map_.counters.measured, 3);
  const std::vector<LumaCell> first = map_.cells;

  struct Step {
    std::string what;
    std::function<void()> change;
    int64_t measured;
  };
  const Step steps[] = {
      {"nothing", [] {}, 0},
      {"B brighter",
       [&] {
         b->GetDataInstance()->SetFloat(kProjCustomLumens, 9000);
         b->SetDirty(kDirtyData);
       },
       2},
      {"occlusion off", [&] { settings_.occlusion = false; }, 3},
      {"nothing again", [] {}, 0},
      {"occlusion on", [&] { settings_.occlusion = true; }, 3},
      {"edge refinement", [&] { settings_.edgeRefinement = 3; }, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Build();
    EXPECT_EQ(map_.counters.measured, step.measured);
    EXPECT_EQ(map_.tiles.size(), 3u);
    EXPECT_EQ(map_.tileCache.size(), 3u);
    int64_t reused = 0;
    for (const LumaPatch& t : map_.tiles) reused += t.reused;
    EXPECT_EQ(reused, 3 - step.measured);
  }
  // A's cells never changed; a reused map equals a measured one.
  settings_.edgeRefinement = 2;
  b->GetDataInstance()->SetFloat(kProjCustomLumens, kLumens);
  b->SetDirty(kDirtyData);
  Build();
  map_.Reset();
  Build();
  ASSERT_EQ(map_.cells.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(map_.cells[i].corners[k].lux, first[i].corners[k].lux);
  // Without receivers the cache empties.
  receivers_.clear();
  BuildFromReceivers();
  EXPECT_TRUE(map_.cells.empty());
  EXPECT_TRUE(map_.tileCache.empty());
}

// A map rebuilt over its previous cells, growing, shrinking and keeping its size, equals a
// map built from nothing, cell for cell.
TEST_F(LumaCellsTest, RebuiltMapEqualsAFreshOne) {
  BaseObject* a = AddProjector("A", {0, 0, 0});
  AddRectangle(a, 120, 80);
  AddRectangle(a, 60, 60, Unit(Light(a).matrix.v2) * 50);
  const double cellSizes[] = {10, 4, 4, 20, 3, 10};
  std::vector<std::size_t> sizes;
  for (const double cellSize : cellSizes) {
    SCOPED_TRACE(cellSize);
    settings_.cellSize = cellSize;
    Build();
    LumaCellMap fresh;
    fresh.BuildLumaMapCells(doc_, settings_, receivers_, beams_, scene_);
    ASSERT_EQ(map_.cells.size(), fresh.cells.size());
    for (std::size_t i = 0; i < fresh.cells.size(); ++i)
      for (int k = 0; k < 4; ++k) {
        const LumaSample &got = map_.cells[i].corners[k], &want = fresh.cells[i].corners[k];
        ASSERT_EQ((std::array<double, 4>{got.x, got.y, got.z, got.lux}),
                  (std::array<double, 4>{want.x, want.y, want.z, want.lux}))
            << "cell " << i << " corner " << k;
        ASSERT_EQ(map_.cells[i].colours[k].r + map_.cells[i].colours[k].g + map_.cells[i].colours[k].b, 0.0);
      }
    sizes.push_back(map_.cells.size());
  }
  // The table grows, keeps and shrinks the map.
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_EQ(sizes[1], sizes[2]);
  EXPECT_GT(sizes[2], sizes[3]);
}

// Two coincident copies of one receiver share tile keys; both keep their cells when reused.
TEST_F(LumaCellsTest, CoincidentReceiversBothKeepTheirCells) {
  BaseObject* projector = AddProjector("A", {0, 0, 0});
  AddRectangle(projector, 40, 40);
  AddRectangle(projector, 40, 40);
  Build();
  ASSERT_EQ(map_.tiles.size(), 2u);
  ASSERT_EQ(map_.tiles[0].key, map_.tiles[1].key);
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    Build();
    EXPECT_EQ(map_.counters.measured, 0);
    EXPECT_EQ(map_.cells.size(), 2u * 16);
  }
}

}  // namespace
