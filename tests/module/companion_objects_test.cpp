// The Frame, Lens Generator and OpenBox objects in a document evaluated by the host.
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/memory.h"
#include "cinema/scene_file.h"
#include "core/plugin_ids.h"
#include "frame/frame.h"
#include "lens/lens_generator.h"
#include "module_fixture.h"
#include "openbox/openbox.h"

using namespace cinema;
using namespace talvo;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

struct Bounds {
  Vector min, max;
};

// The smallest box along the axes that holds all points of the mesh. It starts from point 0, so
// the mesh needs at least one point; starting from zero would wrongly draw the origin into the
// box.
Bounds BoundsOf(const PolygonObject& mesh) {
  Bounds b{mesh.GetPointR()[0], mesh.GetPointR()[0]};
  for (Int32 i = 0; i < mesh.GetPointCount(); ++i) {
    const Vector p = mesh.GetPointR()[i];
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

// Compares each coordinate to within 1e-9, with the text to tell which bound failed.
void ExpectNear(const Vector& got, const Vector& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// A parameter value of a case: float, int or vector.
struct Param {
  Int32 id;
  // The type matters as well as the number: the test of the defaults compares GetType(), so whole
  // numbers are written as Int32 and lengths with a decimal point.
  GeData value;
};

// Registers the three object types and gives each test an empty document of its own. Objects made
// with Add belong to that document and go with it in TearDown, unless a test frees them earlier.
class CompanionTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The types must be registered before a test calls BaseObject::Alloc with their IDs.
    ASSERT_TRUE(RegisterOpenBoxObject());
    ASSERT_TRUE(RegisterLensGeneratorObject());
    ASSERT_TRUE(RegisterFrameObject());
    doc_ = BaseDocument::Alloc();
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    ModuleTest::TearDown();
  }
  // Writes the values straight into the object's container, without SetParameter or the message
  // that follows an edit, so values the lens would correct reach its builder as they are. With no
  // parent and no predecessor the object goes to the front of the document: the last one added is
  // the first one found.
  BaseObject* Add(Int32 type, const std::vector<Param>& params = {}) {
    BaseObject* op = BaseObject::Alloc(type);
    EXPECT_NE(op, nullptr);
    if (!op) return nullptr;
    for (const Param& p : params) op->GetDataInstance()->SetData(p.id, p.value);
    doc_->InsertObject(op, nullptr, nullptr);
    return op;
  }
  // The assertion sits in a helper, so a failure marks the test as failed but returns only from
  // here; the calling test goes on.
  void Evaluate() { ASSERT_TRUE(doc_->ExecutePasses(false, true, true)); }
  // The generated mesh, or nullptr both when there is no cache and when the cache is no polygon
  // object. Tests that must tell these apart look at GetCache() as well. The mesh belongs to its
  // object and must not be freed or kept past a rebuild.
  static const PolygonObject* MeshOf(const BaseObject* op) {
    const BaseObject* cache = op->GetCache();
    return cache && cache->GetType() == kObjectPolygon ? static_cast<const PolygonObject*>(cache) : nullptr;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(CompanionTest, NewObjectsCarryTheirDefaults) {
  struct Case {
    Int32 type;
    std::vector<Param> want;
  } cases[] = {
      {kFrameId, {{2000, 200.0}, {2001, 200.0}, {2002, 200.0}, {2003, 9.0}}},
      {kLensGeneratorId, {{1000, Int32(0)}, {1001, 10.0}, {1002, 20.0}, {1003, 20.0}, {1004, 15.0},
                          {1005, Int32(24)}, {1006, Int32(1)}}},
      {kOpenBoxId, {{2000, 100.0}, {2001, 100.0}, {2002, 100.0}, {2003, 0.0}, {2004, 0.0}, {2005, true}}},
  };
  for (const Case& c : cases) {
    BaseObject* op = BaseObject::Alloc(c.type);
    ASSERT_NE(op, nullptr);
    const BaseContainer& bc = *op->GetDataInstance();
    // With the count equal and each wanted ID found below, the object holds no entry beyond those
    // listed.
    EXPECT_EQ(bc.Entries().size(), c.want.size()) << c.type;  // the OpenBox writes 2000 to 2005 only
    for (const Param& p : c.want) {
      const GeData* value = bc.GetData(p.id);
      ASSERT_NE(value, nullptr) << c.type << " " << p.id;
      EXPECT_EQ(value->GetType(), p.value.GetType()) << c.type << " " << p.id;
      EXPECT_TRUE(*value == p.value) << c.type << " " << p.id;
    }
    // This object was never put into the document, so the test has to free it itself.
    BaseObject::Free(op);
  }
}

// What a valid parameter set gives: the counts and bounds of the mesh and its selection.
struct MeshCase {
  const char* name;
  Int32 type;
  std::vector<Param> params;
  Int32 points, polygons;
  Bounds bounds;
  const char* selection;  // nullptr: none
  // Index of the first selected polygon and how many there are; both are 0 where no selection is
  // expected.
  Int32 selection_first, selection_count;
};

// Compares the meshes with counts worked out from the segments. A straight lens has 8 points a
// segment and 2 more, and 9 polygons a segment: 24 segments give 194 and 216. Its glass is the
// last 2 polygons a segment, here 168 to 215.
TEST_F(CompanionTest, ValidParameterSetsGiveTheMeshesOfTheirBuilders) {
  const double r = 5.5;  // the lens's lip: 1.1 x the radius of a 10 cm lens
  // The cases include values beyond the limits: 2 segments count as 3, 5000 as 1024 and 300 bend
  // segments as 256. With 3 segments the lens is no longer symmetric in x: one corner lies at -r
  // and the other two at r / 2. The slide of the box adds 4 points and 1 polygon, as the case
  // without it shows.
  const std::vector<MeshCase> cases = {
      {"frame, new", kFrameId, {}, 336, 352, {{-100, -100, -100}, {100, 100, 100}}, nullptr, 0, 0},
      {"frame, 50 cm wide: the x tubes vanish", kFrameId, {{2000, 50.0}, {2003, 10.0}}, 304, 320,
       {{-25, -100, -100}, {25, 100, 100}}, nullptr, 0, 0},
      {"lens, new: straight, 24 segments", kLensGeneratorId, {}, 8 * 24 + 2, 9 * 24, {{-r, -r, 0}, {r, r, 20}},
       "Glass", 9 * 24 - 48, 48},
      {"lens, 2 segments give 3", kLensGeneratorId, {{1005, Int32(2)}}, 8 * 3 + 2, 9 * 3,
       {{-r, -r * std::sin(2 * kPi / 3), 0}, {r / 2, r * std::sin(2 * kPi / 3), 20}}, "Glass", 9 * 3 - 6, 6},
      {"lens, 5000 segments give 1024", kLensGeneratorId, {{1005, Int32(5000)}}, 8 * 1024 + 2, 9 * 1024,
       {{-r, -r, 0}, {r, r, 20}}, "Glass", 9 * 1024 - 2048, 2048},
      {"lens, bent 90 with a mitred joint", kLensGeneratorId, {{1000, Int32(1)}}, 9 * 24 + 2, 10 * 24,
       {{-5, -r, 0}, {30, r, 25.5}}, "Glass", 10 * 24 - 48, 48},
      {"lens, bent 180 with a mitred joint", kLensGeneratorId, {{1000, Int32(2)}}, 10 * 24 + 2, 11 * 24,
       {{-5, -r, 0}, {25.5, r, 25}}, "Glass", 11 * 24 - 48, 48},
      {"lens, bent 90 with 300 bend segments: 256 arcs", kLensGeneratorId, {{1000, Int32(1)}, {1006, Int32(300)}},
       (9 + 256) * 24 + 2, (10 + 256) * 24, {{-5, -r, 0}, {30, r, 25.5}}, "Glass", (10 + 256) * 24 - 48, 48},
      {"box, new: housing, tube and slide", kOpenBoxId, {}, 16, 10, {{-100, -100, -100}, {100, 100, 50}}, "diapo",
       9, 1},
      {"box without slide", kOpenBoxId, {{2005, false}}, 12, 9, {{-100, -100, -100}, {100, 100, 50}}, nullptr, 0,
       0},
      {"box with a collar", kOpenBoxId,
       {{2010, Vector{10, -5, -3}}, {2011, Vector{10, 5, -3}}, {2012, Vector{10, 5, 3}}, {2013, Vector{10, -5, 3}}},
       12, 9, {{-50, -50, -100}, {50, 50, -10}}, "diapo", 8, 1},
      {"box with a collar at half scale", kOpenBoxId,
       {{2010, Vector{10, -5, -3}}, {2011, Vector{10, 5, -3}}, {2012, Vector{10, 5, 3}}, {2013, Vector{10, -5, 3}},
        {2014, 0.5}},
       12, 9, {{-25, -25, -50}, {25, 25, -10}}, "diapo", 8, 1},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* op = Add(c.type, c.params);
    Evaluate();
    const PolygonObject* mesh = MeshOf(op);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPointCount(), c.points);
    EXPECT_EQ(mesh->GetPolygonCount(), c.polygons);
    const Bounds b = BoundsOf(*mesh);
    ExpectNear(b.min, c.bounds.min, "minimum");
    ExpectNear(b.max, c.bounds.max, "maximum");
    for (Int32 i = 0; i < mesh->GetPolygonCount(); ++i) {
      const CPolygon& p = mesh->GetPolygonR()[i];
      // An index outside the points would make a reader of the mesh run past the array, so every
      // corner is checked, not just the counts.
      for (Int32 v : {p.a, p.b, p.c, p.d}) ASSERT_TRUE(v >= 0 && v < mesh->GetPointCount()) << i;
    }
    // The lookup is by tag type, which is what makes the cast to SelectionTag valid; a missing tag
    // stays nullptr.
    const auto* sel = static_cast<const SelectionTag*>(mesh->GetTag(kTagPolygonSelection));
    if (!c.selection) {
      EXPECT_EQ(sel, nullptr);
    } else {
      ASSERT_NE(sel, nullptr);
      EXPECT_EQ(sel->GetName(), String(c.selection));
      EXPECT_EQ(sel->GetBaseSelect()->GetCount(), c.selection_count);
      EXPECT_EQ(sel->GetBaseSelect()->GetRanges().front().first, c.selection_first);
      // Ranges include both ends. Together with the count and the first index this leaves no room
      // for gaps: 168 to 215 is exactly 48 polygons.
      EXPECT_EQ(sel->GetBaseSelect()->GetRanges().back().second, mesh->GetPolygonCount() - 1);
    }
    BaseObject* gone = op;
    // Each case frees its own object before the next one is added.
    BaseObject::Free(gone);
  }
}

TEST_F(CompanionTest, TheFrameAndTheLensAreSmoothedAtTheirBuildersAngle) {
  for (Int32 type : {kFrameId, kLensGeneratorId}) {
    BaseObject* op = Add(type);
    Evaluate();
    const PolygonObject* mesh = MeshOf(op);
    ASSERT_NE(mesh, nullptr);
    const BaseTag* phong = mesh->GetTag(kTagPhong);
    ASSERT_NE(phong, nullptr) << type;
    EXPECT_TRUE(phong->GetDataInstance()->GetBool(kPhongAngleLimit));
    // The angle is stored in radians: 40 degrees are about 0.698.
    EXPECT_DOUBLE_EQ(phong->GetDataInstance()->GetFloat(kPhongAngle), 40 * kPi / 180);
    // Only the frame also asks for edge breaks; the lens relies on the angle alone.
    EXPECT_EQ(phong->GetDataInstance()->GetBool(kPhongUseEdgeBreaks), type == kFrameId);
  }
  // The frame's Phong tag is its first; the lens's glass selection comes before it.
  EXPECT_EQ(MeshOf(doc_->GetFirstObject()->GetNext())->GetFirstTag()->GetType(), kTagPhong);
  EXPECT_EQ(MeshOf(doc_->GetFirstObject())->GetFirstTag()->GetType(), kTagPolygonSelection);
}

TEST_F(CompanionTest, TheSlideFaceIsTheUvMappedFarRectangleSelectedAfterTheUvwTag) {
  // All five values differ in size, so a swapped axis or offset would show in the positions below.
  BaseObject* op = Add(kOpenBoxId, {{2000, 160.0}, {2001, 90.0}, {2002, 300.0}, {2003, 10.0}, {2004, -5.0}});
  Evaluate();
  const PolygonObject* mesh = MeshOf(op);
  ASSERT_NE(mesh, nullptr);
  const BaseTag* uvw_tag = mesh->GetFirstTag();
  ASSERT_NE(uvw_tag, nullptr);
  ASSERT_EQ(uvw_tag->GetType(), kTagUvw);
  // The order of the tags is part of the check: the selection must follow directly after the UVW
  // tag. The type is checked before the tag is used as a selection.
  const auto* diapo = static_cast<const SelectionTag*>(uvw_tag->GetNext());
  ASSERT_NE(diapo, nullptr);
  ASSERT_EQ(diapo->GetType(), kTagPolygonSelection);
  // The slide is the last polygon of the mesh.
  const Int32 slide = mesh->GetPolygonCount() - 1;
  EXPECT_TRUE(diapo->GetBaseSelect()->IsSelected(slide));
  EXPECT_EQ(diapo->GetBaseSelect()->GetCount(), 1);

  // The far rectangle at the box's depth, offset right towards -x and up towards +y.
  const CPolygon p = mesh->GetPolygonR()[slide];
  const auto* uvw = static_cast<const UVWTag*>(uvw_tag);
  const UVWStruct corners = uvw->GetSlow(slide);
  const Vector* pts = mesh->GetPointR();
  // Pairs each corner's position with its texture coordinate, so the checks hold whichever corner
  // the polygon starts from.
  std::vector<std::pair<Vector, Vector>> got = {{pts[p.a], corners.a}, {pts[p.b], corners.b},
                                                {pts[p.c], corners.c}, {pts[p.d], corners.d}};
  for (const auto& [point, uv] : got) {
    EXPECT_NEAR(point.z, -300, 1e-9);
    // Half of 160 either side of -10, so x is -90 or 70: a positive offset moves the slide towards
    // -x.
    EXPECT_NEAR(std::abs(point.x + 10), 80, 1e-9);
    // Half of 90 either side of -5, so y is -50 or 40.
    EXPECT_NEAR(std::abs(point.y + 5), 45, 1e-9);
    // (0, 1), (1, 1), (1, 0), (0, 0) from the lower corner at +x round the slide.
    EXPECT_NEAR(uv.x, point.x < -10 ? 1 : 0, 1e-12);
    EXPECT_NEAR(uv.y, point.y < -5 ? 1 : 0, 1e-12);
    EXPECT_EQ(uv.z, 0);
  }
  // Every other corner of the box has no texture coordinate.
  for (Int32 i = 0; i < slide; ++i) EXPECT_EQ(uvw->GetSlow(i), UVWStruct{}) << i;
}

// The values are stored directly by Add and no edit message is sent, so the lens has no chance to
// correct them. Limits count too: a 180 degree lens needs a length 2 above its diameter, so 10 at
// a diameter of 10 is refused, and a 90 degree one needs a length 1 of at least half, so 10 at 30
// is refused.
TEST_F(CompanionTest, InvalidParameterSetsGiveNoObject) {
  struct Case {
    const char* name;
    Int32 type;
    std::vector<Param> params;
  } cases[] = {
      {"frame 0 wide", kFrameId, {{2000, 0.0}}},
      {"frame of negative height", kFrameId, {{2001, -10.0}}},
      {"frame of NaN depth", kFrameId, {{2002, kNaN}}},
      {"lens of diameter 0", kLensGeneratorId, {{1001, 0.0}}},
      {"straight lens without length 1", kLensGeneratorId, {{1002, 0.0}}},
      {"bent lens without length 2", kLensGeneratorId, {{1000, Int32(1)}, {1003, 0.0}}},
      {"bent 180 lens without length 1", kLensGeneratorId, {{1000, Int32(2)}, {1002, -1.0}}},
      {"bent 180 lens with length 2 at the diameter", kLensGeneratorId, {{1000, Int32(2)}, {1003, 10.0}}},
      {"bent 180 lens without length 3", kLensGeneratorId, {{1000, Int32(2)}, {1004, 0.0}}},
      {"bent 90 lens with length 1 below half the diameter", kLensGeneratorId,
       {{1000, Int32(1)}, {1001, 30.0}, {1002, 10.0}}},
      {"lens type 3", kLensGeneratorId, {{1000, Int32(3)}}},
      {"lens type -1", kLensGeneratorId, {{1000, Int32(-1)}}},
      {"lens of NaN length 1", kLensGeneratorId, {{1002, kNaN}}},
      {"box 0 wide", kOpenBoxId, {{2000, 0.0}}},
      {"box of negative height", kOpenBoxId, {{2001, -1.0}}},
      {"box of infinite depth", kOpenBoxId, {{2002, std::numeric_limits<double>::infinity()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* op = Add(c.type, c.params);
    Evaluate();
    // The second pass meets an object that still has no cache and must again build nothing.
    Evaluate();
    // Asks for the cache itself, since MeshOf would also give nullptr for a cache of another type.
    EXPECT_EQ(op->GetCache(), nullptr);
    BaseObject::Free(op);
  }
}

TEST_F(CompanionTest, UnchangedObjectsKeepTheirCacheAcrossPasses) {
  BaseObject* frame = Add(kFrameId);
  BaseObject* lens = Add(kLensGeneratorId);
  BaseObject* box = Add(kOpenBoxId);
  Evaluate();
  // The addresses of the caches stand for their identity: a rebuild would put another object in
  // their place.
  const BaseObject* first[] = {frame->GetCache(), lens->GetCache(), box->GetCache()};
  for (const BaseObject* c : first) ASSERT_NE(c, nullptr);
  Evaluate();
  frame->SetRelPos({10, 20, 30});  // placing a generator does not rebuild it
  Evaluate();
  EXPECT_EQ(frame->GetCache(), first[0]);
  EXPECT_EQ(lens->GetCache(), first[1]);
  EXPECT_EQ(box->GetCache(), first[2]);

  // Changing one generator must rebuild that one alone.
  ASSERT_TRUE(lens->SetParameter(DescID(kLensSegments), GeData(Int32(12))));
  Evaluate();
  EXPECT_EQ(frame->GetCache(), first[0]);
  EXPECT_EQ(box->GetCache(), first[2]);
  ASSERT_NE(MeshOf(lens), nullptr);
  // 98 points against 194 before prove the rebuild. The lens's old pointer in first[1] is not used
  // again, as the rebuild may have freed what it points to.
  EXPECT_EQ(MeshOf(lens)->GetPointCount(), 8 * 12 + 2);
}

TEST_F(CompanionTest, ABent90LensBelowHalfItsDiameterAppearsOnceAParameterIsSet) {
  // Stored values (as a scene file brings them) are built as they are: the builder refuses them.
  BaseObject* lens = Add(kLensGeneratorId, {{1000, Int32(1)}, {1001, 30.0}, {1002, 10.0}});
  Evaluate();
  EXPECT_EQ(lens->GetCache(), nullptr);
  // The first set raises length 1 to half the diameter.
  ASSERT_TRUE(lens->SetParameter(DescID(kLensDiameter), GeData(30.0)));
  ASSERT_TRUE(lens->Message(kMsgDescriptionPostSetParameter));
  EXPECT_DOUBLE_EQ(lens->GetDataInstance()->GetFloat(kLensLength1), 15.0);
  Evaluate();
  EXPECT_NE(MeshOf(lens), nullptr);
}

TEST_F(CompanionTest, SettingAParameterCorrectsTheLensLengthsItsBuilderWouldRefuse) {
  struct Case {
    const char* name;
    std::vector<Param> params;
    // Lengths 1 and 2, parameters 1002 and 1003, as they should stand once the message was
    // handled.
    double l1, l2;  // after message 19
    bool rewritten;
  } cases[] = {
      {"bent 180, length 2 at the diameter: diameter + 1 cm", {{1000, Int32(2)}, {1003, 10.0}}, 20, 11, true},
      {"bent 180, length 2 below the diameter", {{1000, Int32(2)}, {1001, 16.0}, {1003, 4.0}}, 20, 17, true},
      {"bent 90 at half the diameter already", {{1000, Int32(1)}, {1001, 30.0}, {1002, 15.0}}, 15, 20, false},
      {"straight with a short length 1: untouched", {{1002, 1.0}}, 1, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* lens = Add(kLensGeneratorId, c.params);
    // Read after Add, so that the values stored there do not count as a change made by the
    // message.
    const UInt32 dirty = lens->GetDirty(kDirtyData);
    ASSERT_TRUE(lens->Message(kMsgDescriptionPostSetParameter));
    EXPECT_NEAR(lens->GetDataInstance()->GetFloat(kLensLength1), c.l1, 1e-12);
    EXPECT_NEAR(lens->GetDataInstance()->GetFloat(kLensLength2), c.l2, 1e-12);
    // The data may be marked as changed only when a length was really rewritten; otherwise every
    // edit would cost one more rebuild.
    EXPECT_EQ(lens->GetDirty(kDirtyData) != dirty, c.rewritten);
    Evaluate();
    EXPECT_NE(MeshOf(lens), nullptr);
    // Other messages change nothing.
    const UInt32 after = lens->GetDirty(kDirtyData);
    // A button ID the lens does not know: the message is still answered with true.
    DescriptionCommand unknown_button{DescID(999999)};
    EXPECT_TRUE(lens->Message(kMsgDescriptionCommand, &unknown_button));
    EXPECT_EQ(lens->GetDirty(kDirtyData), after);
    BaseObject::Free(lens);
  }
}

// Covers two kinds of failure: object data used without an object, and an allocation that fails
// inside the host.
TEST_F(CompanionTest, NoObjectDataGivesNoObjectAndAFailedAllocationNoCompanion) {
  for (Int32 type : {kFrameId, kLensGeneratorId, kOpenBoxId}) {
    ObjectData* data = nullptr;
    // Made directly and not through BaseObject::Alloc, so no object stands behind the data and
    // DeleteObj has to free it.
    if (type == kFrameId) data = NewObjClear<cinema::Frame>();
    if (type == kLensGeneratorId) data = NewObjClear<cinema::LensGenerator>();
    if (type == kOpenBoxId) data = NewObjClear<cinema::OpenBox>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetVirtualObjects(nullptr, nullptr), nullptr) << type;
    EXPECT_FALSE(data->Init(nullptr, false)) << type;
    DeleteObj(data);

    // Lets an allocation fail while the object is being made; Alloc must then return nullptr and
    // no half-made object.
    cinema::testing::SetFailures({.allocation_countdown = 1});
    EXPECT_EQ(BaseObject::Alloc(type), nullptr) << type;
    // Cleared at once, because the next round's NewObjClear has to succeed again.
    cinema::testing::SetFailures({});
  }
}

// Mixes good values with zero, negative, tiny, huge, NaN and infinite ones. It does not predict
// which sets are valid, only that whatever is built can be read without leaving its arrays.
TEST_F(CompanionTest, AnyParameterSetGivesEitherNoObjectOrAWellFormedMesh) {
  const double lengths[] = {0, -1, 1e-9, 0.5, 10, 30, 100, 1e6, kNaN, std::numeric_limits<double>::infinity()};
  const Int32 types[] = {-1, 0, 1, 2, 3};
  const Int32 segments[] = {-5, 0, 3, 24, 5000};
  const Int32 bends[] = {-1, 0, 1, 2, 300};
  // The fixed seed repeats the same 200 rounds on each run, so a round number from SCOPED_TRACE
  // leads back to its values. Another standard library may draw others, as the distribution's
  // algorithm is not fixed by the standard.
  std::mt19937 rng(11);
  // The distribution includes its upper bound, hence the size less 1.
  const auto pick = [&](const auto& pool) { return pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(rng)]; };
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    BaseObject* frame = Add(kFrameId, {{2000, pick(lengths)}, {2001, pick(lengths)}, {2002, pick(lengths)}, {2003, pick(lengths)}});
    BaseObject* lens = Add(kLensGeneratorId, {{1000, pick(types)}, {1001, pick(lengths)}, {1002, pick(lengths)},
                                              {1003, pick(lengths)}, {1004, pick(lengths)}, {1005, pick(segments)},
                                              {1006, pick(bends)}});
    // The slide switch alternates with the round, so both forms of the box get an equal share. The
    // four collar corners are drawn as well, mostly in one coordinate each.
    BaseObject* box = Add(kOpenBoxId, {{2000, pick(lengths)}, {2001, pick(lengths)}, {2002, pick(lengths)},
                                       {2003, pick(lengths)}, {2004, pick(lengths)}, {2005, Int32(i % 2)},
                                       {2010, Vector{pick(lengths), pick(lengths), pick(lengths)}},
                                       {2011, Vector{pick(lengths), 1, 1}}, {2012, Vector{pick(lengths), -1, 1}},
                                       {2013, Vector{1, pick(lengths), -1}}, {2014, pick(lengths)}});
    // Corrects the lengths as an edit would, so that more of the random lenses get past the
    // builder's checks.
    ASSERT_TRUE(lens->Message(kMsgDescriptionPostSetParameter));
    Evaluate();
    for (BaseObject* op : {frame, lens, box}) {
      // No cache is a valid answer here. A cache that is no polygon object is not, and fails at
      // the assertion on MeshOf below.
      if (!op->GetCache()) continue;
      const PolygonObject* mesh = MeshOf(op);
      ASSERT_NE(mesh, nullptr);
      ASSERT_GT(mesh->GetPolygonCount(), 0);
      for (Int32 k = 0; k < mesh->GetPolygonCount(); ++k) {
        const CPolygon& p = mesh->GetPolygonR()[k];
        for (Int32 v : {p.a, p.b, p.c, p.d}) ASSERT_TRUE(v >= 0 && v < mesh->GetPointCount()) << op->GetType();
      }
    }
    // Frees the three in each round, so the document does not grow to 600 objects.
    for (BaseObject* op : {frame, lens, box}) BaseObject::Free(op);
  }
}

TEST_F(CompanionTest, EvaluationOnWorkerThreadsBuildsTheSameMeshes) {
  for (Int32 type : {kFrameId, kLensGeneratorId, kOpenBoxId}) Add(type);
  // All three get the same two values, though each reads only its own: 1005 is the lens's segment
  // count, 2000 the width of frame and box.
  for (Int32 type : {kFrameId, kLensGeneratorId, kOpenBoxId}) Add(type, {{1005, Int32(48)}, {2000, 150.0}});
  cinema::testing::SetWorkerThreads(true);
  Evaluate();
  // Switched off before the checks, so that a failing assertion further down cannot leave it on
  // for later tests. A failure inside Evaluate returns only from there, so this line is still
  // reached.
  cinema::testing::SetWorkerThreads(false);
  std::vector<std::pair<Int32, Int32>> counts;
  for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) {
    const PolygonObject* mesh = MeshOf(op);
    ASSERT_NE(mesh, nullptr);
    counts.emplace_back(mesh->GetPointCount(), mesh->GetPolygonCount());
  }
  // Inserted first each: the later three come first.
  EXPECT_EQ(counts, (std::vector<std::pair<Int32, Int32>>{
                        {16, 10}, {8 * 48 + 2, 9 * 48}, {336, 352}, {16, 10}, {194, 216}, {336, 352}}));
}

TEST_F(CompanionTest, TheSampleSceneLoadsEvaluatesAndSavesItsThreeCompanions) {
  std::string error;
  // A second document beside the fixture's, which TearDown does not know; this test frees it
  // itself.
  BaseDocument* doc = LoadDocument(Filename(TALVO_DATA_DIR "/companions.scene.json"), &error);
  ASSERT_NE(doc, nullptr) << error;
  ASSERT_TRUE(doc->ExecutePasses(false, true, true));
  std::vector<std::pair<Int32, Int32>> counts;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    const PolygonObject* mesh = MeshOf(op);
    ASSERT_NE(mesh, nullptr) << op->GetName().GetUtf8();
    counts.emplace_back(mesh->GetPointCount(), mesh->GetPolygonCount());
  }
  // Frame; bent 90 lens of 32 segments with 4 bend arcs; box with housing, tapering tube and slide.
  EXPECT_EQ(counts, (std::vector<std::pair<Int32, Int32>>{{336, 352}, {(9 + 4) * 32 + 2, (10 + 4) * 32}, {20, 14}}));

  std::string text;
  ASSERT_TRUE(SaveDocumentToText(doc, &text, &error)) << error;
  BaseDocument* back = LoadDocumentFromText(text, &error);
  ASSERT_NE(back, nullptr) << error;
  // Goes on while either list has an object, so a document with fewer objects stops at the
  // assertion before the missing one is used.
  for (BaseObject *a = doc->GetFirstObject(), *b = back->GetFirstObject(); a || b; a = a->GetNext(), b = b->GetNext()) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetType(), b->GetType());
    // Compares the whole containers, so a parameter lost or changed in its type by the text form
    // would show.
    EXPECT_TRUE(a->GetData() == b->GetData()) << a->GetName().GetUtf8();
  }
  BaseDocument::Free(back);
  BaseDocument::Free(doc);
}

}  // namespace
