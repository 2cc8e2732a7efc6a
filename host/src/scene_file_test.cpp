// The scene reader's answers to malformed texts, and the JSON it reads as the format's own
// rules and JSON's give it.
#include "cinema/scene_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema_testing.h"

namespace cinema {
namespace {

constexpr Int32 kPickyObject = 990011;

// A null whose own data reads only when it holds one number.
class PickyObject : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<PickyObject>(); }
  bool Read(GeListNode*, HyperFile* f, Int32 level) override {
    Int32 v = 0;
    return level == 0 || f->ReadInt32(&v);
  }
};

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    ASSERT_TRUE(RegisterObjectPlugin(kPickyObject, "Picky", 0, PickyObject::Alloc, "opicky", nullptr, 1));
  }
  void TearDown() override { testing::ResetHost(); }
};

std::string Scene(const std::string& members) { return R"({"format":"cinema.scene","version":1)" + members + "}"; }
std::string WithObject(const std::string& object) { return Scene(R"(,"objects":[)" + object + "]"); }
std::string WithParameter(const std::string& value) { return WithObject(R"({"type":5140,"parameters":{"1":)" + value + "}}"); }

std::string ErrorOf(const std::string& text) {
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(text, &error);
  if (doc) {
    BaseDocument::Free(doc);
    return "(loaded)";
  }
  return error;
}

TEST_F(SceneFileTest, EveryMalformedTextIsRefusedWithItsOwnReason) {
  const std::string deep_lists = std::string(1025, '[') + std::string(1025, ']');
  // 257 objects each the only child of the one before: one more than the 256 levels allowed,
  // within the 1,024 levels of lists and objects the text may have (two a level).
  std::string deep_objects = R"({"type":5140})";
  for (int i = 0; i < 256; ++i) deep_objects = R"({"type":5140,"children":[)" + deep_objects + "]}";
  const struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"nope", "not a JSON scene"},
      {"", "not a JSON scene"},
      {"[1]", "not a JSON scene"},
      {Scene("") + " x", "not a JSON scene"},
      {Scene(R"(,"a":1,)"), "not a JSON scene"},
      {Scene(R"(,"n":1e999)"), "not a JSON scene"},  // no double holds it
      {Scene(R"(,"s":"\ud800")"), "not a JSON scene"},  // a lone high surrogate
      {Scene(",\"s\":\"\xC0\xAF\""), "not a JSON scene"},  // an overlong form
      {Scene(",\"s\":\"a\tb\""), "not a JSON scene"},    // a control character unescaped
      {Scene(R"(,"n":01)"), "not a JSON scene"},
      {Scene(R"(,"n":-)"), "not a JSON scene"},
      {Scene(R"(,"n":1.)"), "not a JSON scene"},
      {deep_lists, "the scene is nested too deeply"},
      {"nope" + deep_lists, "the scene is nested too deeply"},  // the depth first, whatever else is wrong
      {deep_lists + "]", "the scene is nested too deeply"},
      // After a zero byte that ends a scene: the depth is of the whole text, as it always was.
      {Scene("") + std::string(1, '\0') + deep_lists, "the scene is nested too deeply"},
      {Scene(R"(,"objects":[)" + deep_objects + "]"), "the scene is nested too deeply"},
      {R"({"version":1})", R"("format" is not "cinema.scene")"},
      {R"({"format":5,"version":1})", "damaged scene: [json.exception.type_error.302] type must be string, but is number"},
      {R"({"format":"cinema.scene","version":2})", R"(unsupported "version")"},
      {R"({"format":"cinema.scene","version":1.0})", R"(unsupported "version")"},
      {Scene(R"(,"name":[])"), "damaged scene: [json.exception.type_error.302] type must be string, but is array"},
      {Scene(R"(,"parameters":[])"), "parameters must be an object"},
      {Scene(R"(,"objects":[5])"), "damaged scene: [json.exception.type_error.304] cannot use at() with number"},
      {Scene(R"(,"objects":[{}])"), "damaged scene: [json.exception.out_of_range.403] key 'type' not found"},
      {WithObject(R"({"type":123456789})"), "unknown object type 123456789 (or it cannot be allocated)"},
      {Scene(R"(,"materials":[{"type":5703,"shaders":[{"type":1}]}])"), "unknown shader type 1 (or it cannot be allocated)"},
      {Scene(R"(,"materials":[{"type":5703,"shaders":[{"type":5832,"children":[{"type":2}]}]}])"),
       "unknown shader type 2 (or it cannot be allocated)"},
      {Scene(R"(,"scene_hooks":[true])"), "damaged scene: [json.exception.type_error.304] cannot use at() with boolean"},
      {WithObject(R"({"type":5140,"name":null})"), "damaged scene: [json.exception.type_error.302] type must be string, but is null"},
      {WithObject(R"({"type":5140,"guid":5})"), "an identifier must be a text of hexadecimal digits"},
      {WithObject(R"({"type":5140,"guid":"12345678901234567"})"), R"(bad identifier "12345678901234567")"},
      {WithObject(R"({"type":5140,"guid":""})"), R"(bad identifier "")"},
      {WithObject(R"({"type":5140,"bits":-1})"), "integer out of range"},
      {WithObject(R"({"type":5140,"bits":4294967296})"), "integer out of range"},
      {WithObject(R"({"type":5140,"bits":1.5})"), "an integer was expected"},
      {WithObject(R"({"type":5140,"parameters":{"x":{"int32":1}}})"), R"(bad parameter identifier "x")"},
      {WithObject(R"({"type":5140,"parameters":{"2147483648":{"int32":1}}})"), R"(bad parameter identifier "2147483648")"},
      {WithObject(R"({"type":5140,"parameters":{"1 ":{"int32":1}}})"), R"(bad parameter identifier "1 ")"},
      {WithParameter("5"), "a value must be an object naming its type"},
      {WithParameter("{}"), "a value must be an object naming its type"},
      {WithParameter(R"({"int32":1,"float":2})"), "a value must name exactly one type"},
      {WithParameter(R"({"colour":1})"), R"(unknown value type "colour")"},
      {WithParameter(R"({"int32":true})"), "an integer was expected"},
      {WithParameter(R"({"int32":-2147483649})"), "integer out of range"},
      {WithParameter(R"({"int64":18446744073709551615})"), "integer out of range"},
      {WithParameter(R"({"int64":18446744073709551616})"), "an integer was expected"},  // read as a float
      {WithParameter(R"({"float":"x"})"), "a number was expected"},
      {WithParameter(R"({"float":null})"), "a number was expected"},
      {WithParameter(R"({"vector":[1,2]})"), "a vector needs three numbers"},
      {WithParameter(R"({"vector":{"a":1,"b":2,"c":3}})"), "a vector needs three numbers"},
      {WithParameter(R"({"matrix":[1]})"), "a matrix needs twelve numbers"},
      {WithParameter(R"({"string":5})"), "damaged scene: [json.exception.type_error.302] type must be string, but is number"},
      {WithParameter(R"({"filename":{}})"), "damaged scene: [json.exception.type_error.302] type must be string, but is object"},
      {WithParameter(R"({"link":7})"), "an identifier must be a text of hexadecimal digits"},
      {WithParameter(R"({"container":5})"), "damaged scene: [json.exception.type_error.304] cannot use at() with number"},
      {WithParameter(R"({"container":{}})"), "damaged scene: [json.exception.out_of_range.403] key 'entries' not found"},
      {WithParameter(R"({"container":{"entries":{},"id":"a"}})"), "an integer was expected"},
      {WithParameter(R"({"custom":77,"values":[]})"), "unknown custom data type 77"},
      {WithParameter(R"({"custom":1000481})"), "damaged scene: [json.exception.out_of_range.403] key 'values' not found"},
      {WithParameter(R"({"custom":1000481,"values":5})"), "file values must be a list"},
      {WithParameter(R"({"custom":1000481,"values":[{"bool":1}]})"), "a bool was expected"},
      {WithParameter(R"({"custom":1000481,"values":[]})"), "custom data of type 1000481 is damaged"},
      {WithObject(R"({"type":5140,"data":5})"), "(loaded)"},  // a null has no data of its own
      {WithObject(R"({"type":990011,"data":5})"), "damaged scene: [json.exception.type_error.304] cannot use at() with number"},
      {WithObject(R"({"type":990011,"data":{"level":1}})"), "damaged scene: [json.exception.out_of_range.403] key 'values' not found"},
      {WithObject(R"({"type":990011,"name":"P","data":{"level":1,"values":[]}})"), R"(the data of node "P" cannot be read)"},
      {WithObject(R"({"type":5140,"matrix":[1,2]})"), "a matrix needs twelve numbers"},
      {WithObject(R"({"type":5140,"enabled":1})"), "damaged scene: [json.exception.type_error.302] type must be boolean, but is number"},
      {WithObject(R"({"type":5140,"editor_mode":3})"), R"("editor_mode" must be 0, 1 or 2)"},
      {WithObject(R"({"type":5140,"render_mode":-1})"), R"("render_mode" must be 0, 1 or 2)"},
      {WithObject(R"({"type":5100,"points":5})"), "points and polygons must be lists"},
      {WithObject(R"({"type":5100,"polygons":{}})"), "points and polygons must be lists"},
      {WithObject(R"({"type":5100,"points":[[0,0]]})"), "a vector needs three numbers"},
      {WithObject(R"({"type":5100,"points":[[0,0,0]],"polygons":[[0,0,0]]})"), "a polygon needs four indices"},
      {WithObject(R"({"type":5100,"points":[[0,0,0]],"polygons":[[0,0,0,"0"]]})"), "an integer was expected"},
      {WithObject(R"({"type":5100,"points":[[0,0,0]],"polygons":[[0,0,0,1]]})"), "a polygon index is out of range"},
      {WithObject(R"({"type":5100,"points":[[0,0,0]],"polygons":[[0,0,-1,0]]})"), "a polygon index is out of range"},
      {WithObject(R"({"type":5140,"tags":[{"type":5671,"uvw":5}]})"), R"("uvw" must be a list)"},
      {WithObject(R"({"type":5140,"tags":[{"type":5671,"uvw":[[1]]}]})"), "a UVW entry needs twelve numbers"},
      {WithObject(R"({"type":5140,"tags":[{"type":5673,"selection":{}}]})"), R"("selection" must be a list)"},
      {WithObject(R"({"type":5140,"tags":[{"type":5673,"selection":[[1]]}]})"), "a selection range needs two indices"},
      {WithObject(R"({"type":5140,"tags":[{"type":5673,"selection":[[3,1]]}]})"), "bad selection range"},
      {WithObject(R"({"type":5140,"shaders":[7]})"), "damaged scene: [json.exception.type_error.304] cannot use at() with number"},
      {WithObject(R"({"type":5140,"children":["a"]})"), "damaged scene: [json.exception.type_error.304] cannot use at() with string"},
      // The first fault in the reader's order of keys, wherever it stands in the text: the
      // type before the identifier, the identifier before the matrix.
      {WithObject(R"({"matrix":[],"guid":"g","type":1})"), "unknown object type 1 (or it cannot be allocated)"},
      {WithObject(R"({"matrix":[],"guid":"g","type":5140})"), R"(bad identifier "g")"},
      // Children come after the object's own tags.
      {WithObject(R"({"children":[{}],"type":5140,"tags":[{"type":5612,"guid":"g"}]})"), R"(bad identifier "g")"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.reason) << c.text;
}

TEST_F(SceneFileTest, ADocumentThatCannotBeAllocatedIsRefused) {
  testing::SetFailures({.all_allocations = true});
  EXPECT_EQ(ErrorOf(Scene("")), "the document cannot be allocated");
  testing::SetFailures({});
}

TEST_F(SceneFileTest, JsonIsReadAsItsRulesGiveIt) {
  // Duplicate keys: the last one holds. Parameter keys are read in the order of their texts,
  // so of "01" and "1" (both id 1) the later text, "1", holds.
  {
    BaseDocument* doc = LoadDocumentFromText(
        Scene(R"(,"name":"a","name":"b","parameters":{"1":{"int32":5},"01":{"int32":6},"2":{"int32":1},"2":{"float":0.5}})"),
        nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocumentName(), String("b"));
    EXPECT_EQ(doc->GetDataInstance()->GetInt32(1), 5);
    EXPECT_EQ(doc->GetDataInstance()->GetFloat(2), 0.5);
    BaseDocument::Free(doc);
  }
  // A zero byte after the scene ends the text: what follows it is not read.
  {
    BaseDocument* doc = LoadDocumentFromText(Scene(R"(,"name":"z")") + std::string(1, '\0') + "not JSON", nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocumentName(), String("z"));
    BaseDocument::Free(doc);
    EXPECT_EQ(LoadDocumentFromText(std::string(1, '\0') + Scene(""), nullptr), nullptr);
  }
  // Escapes, a surrogate pair, UTF-8 as it stands, and a byte order mark before the text.
  {
    BaseDocument* doc = LoadDocumentFromText(
        "\xEF\xBB\xBF" + WithObject(R"({"type":5140,"name":"a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00)" "\xE2\x82\xAC\"}"),
        nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetFirstObject(), nullptr);
    // e-acute U+00E9 is C3 A9; U+1F600 is F0 9F 98 80; the euro sign E2 82 AC as written.
    EXPECT_EQ(doc->GetFirstObject()->GetName().GetUtf8(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC");
    BaseDocument::Free(doc);
  }
  // Numbers: an integer is an integer (-0 among them, which gives +0.0 as a float), a large
  // unsigned one is read whole, an integer past 64 bits is a float, exponents are floats.
  {
    BaseDocument* doc = LoadDocumentFromText(
        WithObject(R"({"type":5140,"parameters":{"1":{"float":-0},"2":{"float":-0.0},"3":{"int64":9223372036854775807},)"
                   R"("4":{"float":18446744073709551616},"5":{"float":1E2},"6":{"float":"-inf"},"7":{"int32":-2147483648}}})"),
        nullptr);
    ASSERT_NE(doc, nullptr);
    const BaseContainer& bc = *doc->GetFirstObject()->GetDataInstance();
    EXPECT_FALSE(std::signbit(bc.GetFloat(1)));
    EXPECT_TRUE(std::signbit(bc.GetFloat(2)));
    EXPECT_EQ(bc.GetInt64(3), 9223372036854775807);
    EXPECT_EQ(bc.GetFloat(4), 18446744073709551616.0);  // 2^64
    EXPECT_EQ(bc.GetFloat(5), 100.0);
    EXPECT_EQ(bc.GetFloat(6), -std::numeric_limits<Float>::infinity());
    EXPECT_EQ(bc.GetInt32(7), -2147483648);
    BaseDocument::Free(doc);
  }
  // A list given as an object is iterated over its values in the order of their keys, and
  // a lone value as a list of itself; null is an empty list.
  {
    BaseDocument* doc = LoadDocumentFromText(
        Scene(R"(,"objects":{"b":{"type":5140,"name":"B"},"a":{"type":5140,"name":"A"}},"materials":null)"), nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetFirstObject(), nullptr);
    EXPECT_EQ(doc->GetFirstObject()->GetName(), String("A"));
    ASSERT_NE(doc->GetFirstObject()->GetNext(), nullptr);
    EXPECT_EQ(doc->GetFirstObject()->GetNext()->GetName(), String("B"));
    BaseDocument::Free(doc);
    doc = LoadDocumentFromText(Scene(R"(,"objects":{"type":5140,"name":"C"})"), nullptr);
    // The object's own values are iterated: its name first ("name" < "type"), not an object.
    EXPECT_EQ(doc, nullptr);
    doc = LoadDocumentFromText(Scene(R"(,"objects":{"x":{"type":5140,"name":"C"}})"), nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetFirstObject()->GetName(), String("C"));
    BaseDocument::Free(doc);
  }
  // A polygon object's points and polygons, and white space of every kind.
  {
    BaseDocument* doc = LoadDocumentFromText(
        WithObject(" {\"type\" :\t5100,\r\n\"points\":[[0,0,0],[1,0,0],[1,1,\"nan\"]], \"polygons\":[ [0,1,2,2] ] } "), nullptr);
    ASSERT_NE(doc, nullptr);
    auto* poly = dynamic_cast<PolygonObject*>(doc->GetFirstObject());
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->GetPointCount(), 3);
    EXPECT_EQ(poly->GetPointR()[1], (Vector{1, 0, 0}));
    EXPECT_TRUE(std::isnan(poly->GetPointR()[2].z));
    ASSERT_EQ(poly->GetPolygonCount(), 1);
    EXPECT_EQ(poly->GetPolygonR()[0], (CPolygon{0, 1, 2, 2}));
    BaseDocument::Free(doc);
  }
}

}  // namespace
}  // namespace cinema
