// The host's JSON scene format:
//   {"format": "cinema.scene", "version": 1, "name": ..., "parameters": {...},
//    "objects": [object...], "materials": [node...], "scene_hooks": [node...]}
// A node is {"type", "name", "guid" (16 hex digits), "bits", "parameters": {"<id>": value},
// "data": {"level": n, "values": [value...]}, "shaders": [shader...]}; an object adds "matrix"
// (off, v1, v2, v3), "enabled", "editor_mode" and "render_mode" (when not 2), "tags", "children" and, for polygon objects, "points" and
// "polygons"; a shader adds "children"; a UVW tag adds "uvw" (twelve numbers a polygon: the
// corners a, b, c, d), a polygon selection tag "selection" (inclusive index ranges).
// A value is a one-key object naming its type: {"int32": 1}, {"float": 0.5},
// {"vector": [x, y, z]}, {"string": "..."}, {"container": {"id": n, "entries": {...}}}, ...
#include "cinema/scene_file.h"

#include <cinttypes>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cinema/files.h"
#include "cinema/gradient.h"
#include "cinema/in_exclude.h"
#include "cinema/hyperfile.h"
#include "cinema/plugins.h"
#include "host_state.h"
#include "json_tree.h"
#include "node_walk.h"

namespace cinema {


using json = nlohmann::json;
// What is read: the text's compact tree.
using Json = internal::JsonValue;

namespace {

// Not derived from std::exception, so the load and save functions can tell a refusal worded here
// from an exception of the JSON code, which loading prefixes with "damaged scene: ".
struct SceneError {
  std::string text;
};

// Ends any reader or writer below at once. The exception passes through the catch (...) blocks
// that free half-built nodes and becomes the caller's error text in LoadDocumentFromText or
// SaveDocumentToText. Being noreturn, it may stand where a value would be returned.
[[noreturn]] void Fail(const std::string& text) { throw SceneError{text}; }

// JSON has no notation for NaN or infinities, and the library would write them as null, which
// FloatFromJson refuses. They are stored as the three texts that function knows.
json FloatToJson(Float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

Float FloatFromJson(const Json& j) {
  if (j.is_number()) return j.number();
  if (j.is_string()) {
    const std::string_view s = j.text();
    if (s == "nan") return std::numeric_limits<Float>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<Float>::infinity();
    if (s == "-inf") return -std::numeric_limits<Float>::infinity();
  }
  Fail("a number was expected");
}

// An integer within [lo, hi] (hi at least 0); unsigned texts beyond the signed range too.
Int64 IntegerFromJson(const Json& j, Int64 lo, Int64 hi) {
  // Unsigned values are compared as unsigned before the cast: 18446744073709551615 would turn into
  // -1 as an Int64 and pass a signed range check. The lower bound is not tested here, so callers
  // must pass a lo of 0 or less.
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.unsigned_integer();
    if (u > std::uint64_t(hi)) Fail("integer out of range");
    return Int64(u);
  }
  if (!j.is_number_integer()) Fail("an integer was expected");
  const Int64 v = j.integer();
  if (v < lo || v > hi) Fail("integer out of range");
  return v;
}

Int32 Int32FromJson(const Json& j) {
  return Int32(IntegerFromJson(j, std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max()));
}

json VectorToJson(const Vector& v) { return json::array({FloatToJson(v.x), FloatToJson(v.y), FloatToJson(v.z)}); }

Vector VectorFromJson(const Json& j) {
  if (!j.is_array() || j.size() != 3) Fail("a vector needs three numbers");
  return {FloatFromJson(j[0]), FloatFromJson(j[1]), FloatFromJson(j[2])};
}

// Twelve numbers in the order off, v1, v2, v3, each as x, y, z. MatrixFromJson relies on this
// order: its at(3) takes numbers 3 to 5, which are v1.
json MatrixToJson(const Matrix& m) {
  json a = json::array();
  for (const Vector& v : {m.off, m.v1, m.v2, m.v3})
    for (Float c : {v.x, v.y, v.z}) a.push_back(FloatToJson(c));
  return a;
}

Matrix MatrixFromJson(const Json& j) {
  if (!j.is_array() || j.size() != 12) Fail("a matrix needs twelve numbers");
  auto at = [&](std::size_t i) { return Vector{FloatFromJson(j[i]), FloatFromJson(j[i + 1]), FloatFromJson(j[i + 2])}; };
  return {at(0), at(3), at(6), at(9)};
}

// Always 16 digits, padded with zeros, so 255 becomes "00000000000000ff"; the buffer's 17th byte
// holds the terminating zero. A text is used rather than a number because many JSON readers lose
// digits of large integers.
std::string GuidToText(UInt64 guid) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, guid);
  return buf;
}

UInt64 GuidFromText(const Json& j) {
  if (!j.is_string()) Fail("an identifier must be a text of hexadecimal digits");
  const std::string s(j.text());
  // At most 16 hexadecimal digits make at most 64 bits, so the conversion below cannot overflow,
  // and the digit check keeps out the signs, blanks and "0x" that stoull would accept. Shorter
  // texts are fine: "ff" gives 255.
  if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    Fail("bad identifier \"" + s + "\"");
  return std::stoull(s, nullptr, 16);
}

// Declared ahead because values, containers and file values nest in one another: a container holds
// values, and a custom value holds a list of file values that may again be containers.
json ContainerToJson(const BaseContainer& bc);
void ContainerFromJson(const Json& j, BaseContainer& bc);
json HyperFileToJson(const HyperFile& hf);
HyperFile HyperFileFromJson(const Json& j);

// A member of j, or `absent` when j has none.
const Json& Member(const Json& j, const char* key, const Json& absent) {
  // The result refers either into j or to `absent`, so both must outlive its use; a temporary
  // passed as `absent` would leave it dangling.
  const Json* v = j.Find(key);
  return v ? *v : absent;
}

// A member that holds a list, an empty list when absent.
const Json& ListMember(const Json& j, const char* key) {
  // Static because a reference to it is returned. Callers must still check the kind where it
  // matters, since a member that is present is handed back whatever it holds.
  static const Json empty(Json::Kind::Array);
  return Member(j, key, empty);
}

json ValueToJson(const GeData& d) {
  const Int32 t = d.GetType();
  // There is no default case on purpose of flow: a type id that matches none of these leaves the
  // switch and is treated as custom data below.
  switch (DataType(t)) {
    case DataType::None: return {{"none", nullptr}};
    case DataType::Int32: return {{"int32", d.GetInt32()}};
    case DataType::Int64: return {{"int64", d.GetInt64()}};
    case DataType::Float: return {{"float", FloatToJson(d.GetFloat())}};
    case DataType::Vector: return {{"vector", VectorToJson(d.GetVector())}};
    case DataType::Matrix: return {{"matrix", MatrixToJson(d.GetMatrix())}};
    case DataType::String: return {{"string", d.GetString().GetUtf8()}};
    case DataType::Filename: return {{"filename", d.GetFilename().GetString().GetUtf8()}};
    case DataType::Link: return {{"link", GuidToText(d.GetBaseLink().GetGuid())}};
    case DataType::Container: return {{"container", ContainerToJson(*d.GetContainer())}};
  }
  // Custom data has no JSON form of its own. It writes itself into a HyperFile, whose values are
  // then stored as a list; a type that cannot do so fails the whole save instead of being left
  // out.
  const CustomDataType* custom = d.GetCustomDataType(t);
  HyperFile hf;
  if (!custom || !WriteCustomData(*custom, hf)) Fail("custom data of type " + std::to_string(t) + " cannot be written");
  json values = HyperFileToJson(hf);
  // A plug-in type is stored with its registered disk level, which its reader is given back.
  if (const auto info = FindPlugin(t, PluginKind::CustomDataType))
    return {{"custom", t}, {"level", info->disk_level}, {"values", values}};
  return {{"custom", t}, {"values", values}};
}

GeData ValueFromJson(const Json& j) {
  if (!j.is_object() || j.empty()) Fail("a value must be an object naming its type");
  // Looked for before the one-member check, because a custom value is the one kind with several
  // members: "custom", "values" and, for plug-in types, "level".
  if (const Json* custom = j.Find("custom")) {
    const Int32 t = Int32FromJson(*custom);
    HyperFile hf = HyperFileFromJson(j.At("values"));
    std::unique_ptr<CustomDataType> value;
    // These two types are built here directly and read at level 0; a "level" in the text is not
    // consulted for them.
    if (t == kCustomDataTypeGradient || t == kCustomDataTypeInExclude) {
      if (t == kCustomDataTypeGradient) {
        value = std::make_unique<Gradient>();
      } else {
        value = std::make_unique<InExcludeData>();
      }
      // A failed read drops the object, so that this branch and the plug-in branch report damage
      // through the same null check.
      if (!value->Read(hf, 0)) value.reset();
    } else if (const auto info = FindPlugin(t, PluginKind::CustomDataType)) {
      // Files written before levels were stored hold the level the type had then: its current one.
      const Json* stored = j.Find("level");
      const Int32 level = stored ? Int32FromJson(*stored) : info->disk_level;
      value = ReadCustomData(t, hf, level);
    } else {
      Fail("unknown custom data type " + std::to_string(t));
    }
    if (!value) Fail("custom data of type " + std::to_string(t) + " is damaged");
    GeData out(*value);
    // An empty result here means the value was read but could not be stored, which is why the
    // message differs from the one for damaged data.
    if (out.IsNone()) Fail("custom data of type " + std::to_string(t) + " cannot be allocated");
    return out;
  }
  // With two members, such as {"int32": 1, "float": 2}, it would be unclear which type is meant,
  // so the value is refused rather than the first member taken.
  if (j.size() != 1) Fail("a value must name exactly one type");
  // The object's one member; its key and value live in j.
  const std::string_view key = j.KeyAt(0);
  const Json& v = j.ValueAt(0);
  if (key == "none") return GeData();
  if (key == "int32") return GeData(Int32FromJson(v));
  if (key == "int64") {
    return GeData(IntegerFromJson(v, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max()));
  }
  if (key == "float") return GeData(FloatFromJson(v));
  if (key == "vector") return GeData(VectorFromJson(v));
  if (key == "matrix") return GeData(MatrixFromJson(v));
  if (key == "string") return GeData(String(v.GetString()));
  if (key == "filename") return GeData(Filename(String(v.GetString())));
  if (key == "link") return GeData(BaseLink(GuidFromText(v)));
  if (key == "container") {
    BaseContainer bc;
    ContainerFromJson(v, bc);
    return GeData(bc);
  }
  Fail("unknown value type \"" + std::string(key) + "\"");
}

// A value stored straight into its container: a nested container is filled where it
// lives, so that no level is copied with all that it holds.
void SetValueFromJson(BaseContainer& bc, Int32 id, const Json& j) {
  // Other kinds of value, and a malformed object with several members, go on to ValueFromJson,
  // which gives the reasons for refusal.
  if (j.is_object() && j.size() == 1 && j.KeyAt(0) == "container") {
    // An empty container goes in first so that there is an instance inside bc to fill. The pointer
    // fetched next belongs to bc, and nothing else is added to bc while it is in use.
    bc.SetData(id, GeData(BaseContainer()));
    BaseContainer* sub = bc.GetContainerInstance(id);
    if (!sub) Fail("a container cannot be allocated");
    ContainerFromJson(j.ValueAt(0), *sub);
    return;
  }
  bc.SetData(id, ValueFromJson(j));
}

json ContainerToJson(const BaseContainer& bc) {
  // Keys are the ids as decimal texts, and a json object keeps its keys sorted as text: "10" comes
  // before "2". The order of the container's entries is therefore not kept in the file.
  json entries = json::object();
  for (const auto& [id, value] : bc.Entries()) entries[std::to_string(id)] = ValueToJson(value);
  return {{"id", bc.GetId()}, {"entries", entries}};
}

Int32 IdFromKey(const std::string& key) {
  std::size_t used = 0;
  long long v = 0;
  try {
    // stoll stops at the first character that is no digit and reports how many it used. For "1 "
    // it uses one of two characters, so the key is refused below; "2147483648" is used whole but
    // exceeds Int32. Leading zeros pass, so "01" and "1" name the same id.
    v = std::stoll(key, &used);
  } catch (...) {
    used = 0;
  }
  if (used != key.size() || v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max())
    Fail("bad parameter identifier \"" + key + "\"");
  return Int32(v);
}

// Adds to what bc already holds. Two keys that give the same id, such as "01" and "1", are both
// stored in turn and the later one holds.
void ParametersFromJson(const Json& j, BaseContainer& bc) {
  if (!j.is_object()) Fail("parameters must be an object");
  std::string key;
  for (std::size_t i = 0; i < j.size(); ++i) {
    key.assign(j.KeyAt(i));
    SetValueFromJson(bc, IdFromKey(key), j.ValueAt(i));
  }
}

BaseContainer ParametersFromJson(const Json& j) {
  BaseContainer bc;
  ParametersFromJson(j, bc);
  return bc;
}

// The container's own id is left out, so a node's or document's top-level container does not keep
// it in the file. The entries are copied into the result before the temporary object goes away.
json ParametersToJson(const BaseContainer& bc) { return ContainerToJson(bc)["entries"]; }

void ContainerFromJson(const Json& j, BaseContainer& bc) {
  // "entries" is required, and At throws when it is missing, whereas a missing "id" gives 0.
  ParametersFromJson(j.At("entries"), bc);
  const Json* id = j.Find("id");
  bc.SetId(id ? Int32FromJson(*id) : 0);
}

json HyperFileToJson(const HyperFile& hf) {
  json values = json::array();
  // The is_bool mark is kept under a key of its own, "bool", which ValueFromJson does not know.
  // HyperFileFromJson must therefore look for it first, or a flag would come back as an unknown
  // value type.
  for (const auto& v : hf.Values()) values.push_back(v.is_bool ? json{{"bool", v.data.GetBool()}} : ValueToJson(v.data));
  return values;
}

HyperFile HyperFileFromJson(const Json& j) {
  if (!j.is_array()) Fail("file values must be a list");
  std::vector<HyperFile::Value> values;
  // The order of the list is the order in which the values were written, and it must stay so,
  // since a HyperFile carries no names to find a value by.
  for (const Json& v : j.Items()) {
    const Json* b = v.is_object() && v.size() == 1 ? v.Find("bool") : nullptr;
    if (b) {
      if (!b->is_boolean()) Fail("a bool was expected");
      values.push_back({GeData(b->boolean()), true});
    } else {
      values.push_back({ValueFromJson(v), false});
    }
  }
  return HyperFile(std::move(values));
}

PluginKind PluginKindOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::Tag: return PluginKind::Tag;
    case NodeKind::Shader: return PluginKind::Shader;
    case NodeKind::SceneHook: return PluginKind::SceneHook;
    default: return PluginKind::Object;
  }
}

// Used in the wording of load errors, for example "unknown shader type 1".
const char* KindText(NodeKind kind) {
  switch (kind) {
    case NodeKind::Object: return "object";
    case NodeKind::Tag: return "tag";
    case NodeKind::Material: return "material";
    case NodeKind::Shader: return "shader";
    case NodeKind::SceneHook: return "scene hook";
    default: return "node";
  }
}

// Upper bound of the entries of one list in a scene file (points, polygons, UVW, ranges).
constexpr std::size_t kMaxListEntries = 50'000'000;

json TagDataToJson(const BaseTag& tag) {
  // The tag's class, not its type number, decides what is added. Each UVW entry is a flat list of
  // twelve numbers, a first and d last, matching at(0), at(3), at(6) and at(9) in the reader.
  if (auto* uvw = dynamic_cast<const UVWTag*>(&tag)) {
    json a = json::array();
    for (Int32 i = 0; i < uvw->GetDataCount(); ++i) {
      const UVWStruct u = uvw->GetSlow(i);
      json corners = json::array();
      for (const Vector& v : {u.a, u.b, u.c, u.d})
        for (Float c : {v.x, v.y, v.z}) corners.push_back(FloatToJson(c));
      a.push_back(corners);
    }
    return {{"uvw", a}};
  }
  if (auto* sel = dynamic_cast<const SelectionTag*>(&tag)) {
    json a = json::array();
    for (const auto& [first, last] : sel->GetBaseSelect()->GetRanges()) a.push_back({first, last});
    return {{"selection", a}};
  }
  // An empty object, so that the update in NodeToJson adds nothing for other tags.
  return json::object();
}

void TagDataFromJson(const Json& j, BaseTag& tag) {
  if (auto* uvw = dynamic_cast<UVWTag*>(&tag)) {
    const Json& a = ListMember(j, "uvw");
    if (!a.is_array()) Fail("\"uvw\" must be a list");
    // Checked before the cast: the limit of 50,000,000 lies well inside Int32, so the count given
    // to Resize cannot wrap. A missing "uvw" member is an empty list and resizes the tag to 0
    // entries.
    if (a.size() > kMaxListEntries) Fail("too many UVW entries");
    if (!uvw->Resize(Int32(a.size()))) Fail("UVW storage cannot be allocated");
    for (std::size_t i = 0; i < a.size(); ++i) {
      const Json& c = a[i];
      if (!c.is_array() || c.size() != 12) Fail("a UVW entry needs twelve numbers");
      auto at = [&](std::size_t k) { return Vector{FloatFromJson(c[k]), FloatFromJson(c[k + 1]), FloatFromJson(c[k + 2])}; };
      uvw->SetSlow(Int32(i), UVWStruct{at(0), at(3), at(6), at(9)});
    }
  } else if (auto* sel = dynamic_cast<SelectionTag*>(&tag)) {
    const Json& a = ListMember(j, "selection");
    if (!a.is_array()) Fail("\"selection\" must be a list");
    if (a.size() > kMaxListEntries) Fail("too many selection ranges");
    for (const Json& r : a.Items()) {
      if (!r.is_array() || r.size() != 2) Fail("a selection range needs two indices");
      // Both ends are included, as the writer stored them. A range the selection does not accept,
      // such as [3, 1], refuses the scene.
      if (!sel->GetBaseSelect()->SelectRange(Int32FromJson(r[0]), Int32FromJson(r[1]))) Fail("bad selection range");
    }
  }
}

json ShaderToJson(const BaseShader& shader);

// The part shared by objects, tags, materials, shaders and scene hooks. ShaderToJson and
// ObjectToJson call it first and add their own members to its result.
json NodeToJson(const BaseList2D& node) {
  json j;
  j["type"] = node.GetType();
  j["name"] = node.GetName().GetUtf8();
  j["guid"] = GuidToText(node.GetGUID());
  j["bits"] = node.GetAllBits();
  j["parameters"] = ParametersToJson(*node.GetDataInstance());
  if (const NodeData* nd = node.GetNodeData()) {
    HyperFile hf;
    // Both answers count: a plug-in may return true although one of its writes failed, and the
    // file would then hold incomplete data.
    if (!nd->Write(&node, &hf) || hf.HasError())
      Fail("the data of node \"" + node.GetName().GetUtf8() + "\" cannot be written");
    // The registered disk level goes with the values so that a later version of the plug-in learns
    // from Read's level which layout it is given; 0 stands when no plug-in is found.
    const auto info = FindPlugin(node.GetType(), PluginKindOf(node.GetKind()));
    j["data"] = {{"level", info ? info->disk_level : 0}, {"values", HyperFileToJson(hf)}};
  }
  if (node.GetKind() == NodeKind::Tag) j.update(TagDataToJson(static_cast<const BaseTag&>(node)));
  // The member is left out when there are no shaders; the reader takes its absence as an empty
  // list.
  if (node.GetFirstShader()) {
    json shaders = json::array();
    for (const BaseShader* sh = node.GetFirstShader(); sh; sh = sh->GetNext()) shaders.push_back(ShaderToJson(*sh));
    j["shaders"] = shaders;
  }
  return j;
}

json ShaderToJson(const BaseShader& shader) {
  json j = NodeToJson(shader);
  if (shader.GetDown()) {
    json children = json::array();
    // Siblings come from GetNext, deeper levels from the recursion. A child goes through
    // NodeToJson too, so it may carry a "shaders" list besides its "children".
    for (const BaseShader* c = shader.GetDown(); c; c = c->GetNext()) children.push_back(ShaderToJson(*c));
    j["children"] = children;
  }
  return j;
}

BaseShader* ShaderFromJson(const Json& j);

// Creates the node (with its Init), then restores container (the stored values over the
// defaults of Init, so a hand-written scene may name only what differs), bits and the node's
// own data.
BaseList2D* NodeFromJson(const Json& j, NodeKind kind) {
  // Read first, as nothing can be created without it. The order of the steps below also decides
  // which fault is reported when a node has several.
  const Int32 type = Int32FromJson(j.At("type"));
  BaseList2D* node = internal::CreateNode(kind, type, true);
  if (!node) Fail(std::string("unknown ") + KindText(kind) + " type " + std::to_string(type) + " (or it cannot be allocated)");
  try {
    node->SetName(String(j.StringOr("name", {})));
    // Links in the file store the identifier of their target, so the stored one has to replace the
    // one the new node got. Without the member the new node keeps its own.
    if (const Json* guid = j.Find("guid")) node->SetGUIDInternal(GuidFromText(*guid));
    // The bounds are those of UInt32, so 4294967295 passes while -1 and 4294967296 are refused
    // instead of being cut to 32 bits.
    if (const Json* bits = j.Find("bits")) node->SetAllBits(UInt32(IntegerFromJson(*bits, 0, std::numeric_limits<UInt32>::max())));
    // Merged rather than assigned, since assignment would lose the defaults that Init set for ids
    // the text does not name.
    if (const Json* parameters = j.Find("parameters")) node->GetDataInstance()->MergeContainer(ParametersFromJson(*parameters));
    if (NodeData* nd = node->GetNodeData()) {
      // Read is called even when the text has no "data", then with an empty file and level 0, so a
      // plug-in's Read must cope with that for hand-written scenes to load.
      Int32 level = 0;
      HyperFile hf;
      if (const Json* data = j.Find("data")) {
        level = Int32FromJson(data->At("level"));
        hf = HyperFileFromJson(data->At("values"));
      }
      if (!nd->Read(node, &hf, level)) Fail("the data of node \"" + node->GetName().GetUtf8() + "\" cannot be read");
    }
    if (kind == NodeKind::Tag) TagDataFromJson(j, *static_cast<BaseTag*>(node));
    // Each shader is inserted after the one before it; passing null every time would not state the
    // position, and the file's order has to survive loading.
    BaseShader* last = nullptr;
    for (const Json& sh : ListMember(j, "shaders").Items()) {
      BaseShader* shader = ShaderFromJson(sh);
      node->InsertShader(shader, last);
      last = shader;
    }
  } catch (...) {
    // Until it is returned the node belongs to this call and no list holds it, so it is freed here
    // before the error goes on to the caller.
    delete node;
    throw;
  }
  return node;
}

// Nesting of children (objects, shaders) in a scene file.
constexpr int kMaxNesting = 256;

// Counts one level of nesting while alive.
class NestingGuard {
 public:
  // Objects and shaders share the count: inside 255 nested objects one shader level still fits,
  // and a child of that shader is refused as level 257.
  NestingGuard() {
    if (++depth_ > kMaxNesting) {
      // The destructor does not run when a constructor throws, so the step is taken back by hand;
      // otherwise every refused scene would lower the limit for later loads on the thread.
      --depth_;
      Fail("the scene is nested too deeply");
    }
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  // One count per thread, so that scenes loaded at the same time on different threads do not add
  // to each other's depth.
  static thread_local int depth_;
};
thread_local int NestingGuard::depth_ = 0;

BaseShader* ShaderFromJson(const Json& j) {
  // Must come before NodeFromJson, which calls back into this function for the node's "shaders";
  // that recursion has to be counted as well as the one through "children".
  NestingGuard nesting;
  auto* shader = static_cast<BaseShader*>(NodeFromJson(j, NodeKind::Shader));
  try {
    // A child is complete before it is inserted. If reading it fails, its own call has freed it,
    // and the parent here never saw it.
    for (const Json& c : ListMember(j, "children").Items()) ShaderFromJson(c)->InsertUnderLast(shader);
  } catch (...) {
    delete shader;
    throw;
  }
  return shader;
}

json ObjectToJson(const BaseObject& op) {
  json j = NodeToJson(op);
  j["matrix"] = MatrixToJson(op.GetMl());
  j["enabled"] = op.GetDeformMode();
  // The undefined mode is what a missing member stands for, so writing it would add nothing.
  if (op.GetEditorMode() != kModeUndef) j["editor_mode"] = op.GetEditorMode();
  if (op.GetRenderMode() != kModeUndef) j["render_mode"] = op.GetRenderMode();
  if (auto* poly = dynamic_cast<const PolygonObject*>(&op)) {
    json points = json::array(), polygons = json::array();
    // Points are written as lists of three and polygons as four indices into that list, so the two
    // members have to be read together.
    for (Int32 i = 0; i < poly->GetPointCount(); ++i) points.push_back(VectorToJson(poly->GetPointR()[i]));
    for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
      const CPolygon& p = poly->GetPolygonR()[i];
      polygons.push_back({p.a, p.b, p.c, p.d});
    }
    j["points"] = points;
    j["polygons"] = polygons;
  }
  // "tags" and "children" are written even when empty, unlike "shaders".
  json tags = json::array();
  for (const BaseTag* t = op.GetFirstTag(); t; t = t->GetNext()) tags.push_back(NodeToJson(*t));
  j["tags"] = tags;
  json children = json::array();
  for (const BaseObject* c = op.GetDown(); c; c = c->GetNext()) children.push_back(ObjectToJson(*c));
  j["children"] = children;
  return j;
}

BaseObject* ObjectFromJson(const Json& j) {
  NestingGuard nesting;
  auto* op = static_cast<BaseObject*>(NodeFromJson(j, NodeKind::Object));
  try {
    // An absent "matrix" leaves the one the new object has, whereas an absent "enabled" is taken
    // as true.
    if (const Json* matrix = j.Find("matrix")) op->SetMl(MatrixFromJson(*matrix));
    op->SetDeformMode(j.BoolOr("enabled", true));
    for (const char* key : {"editor_mode", "render_mode"}) {
      const Json* stored = j.Find(key);
      if (!stored) continue;
      const Int32 mode = Int32FromJson(*stored);
      if (mode < kModeOn || mode > kModeUndef) Fail(std::string("\"") + key + "\" must be 0, 1 or 2");
      // The first letter tells the two keys apart: 'e' is "editor_mode", anything else
      // "render_mode". A third key in the list above would need a different test.
      key[0] == 'e' ? op->SetEditorMode(mode) : op->SetRenderMode(mode);
    }
    // Decided by the class of the created object: "points" and "polygons" on any other object are
    // ignored without an error.
    if (auto* poly = dynamic_cast<PolygonObject*>(op)) {
      const Json& points = ListMember(j, "points");
      const Json& polygons = ListMember(j, "polygons");
      if (!points.is_array() || !polygons.is_array()) Fail("points and polygons must be lists");
      if (points.size() > kMaxListEntries || polygons.size() > kMaxListEntries) Fail("too many points or polygons");
      // Storage is sized before anything is written into it, and the index check below relies on
      // the point count set here.
      if (!poly->ResizeObject(Int32(points.size()), Int32(polygons.size()))) Fail("polygon storage cannot be allocated");
      for (std::size_t i = 0; i < points.size(); ++i) poly->GetPointW()[i] = VectorFromJson(points[i]);
      for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Json& p = polygons[i];
        if (!p.is_array() || p.size() != 4) Fail("a polygon needs four indices");
        CPolygon c{Int32FromJson(p[0]), Int32FromJson(p[1]), Int32FromJson(p[2]), Int32FromJson(p[3])};
        // All four corners are checked before the polygon is stored, so that later users can index
        // the points without checking. With one point, 0 is the sole valid index, and both 1 and
        // -1 are refused.
        for (Int32 k : {c.a, c.b, c.c, c.d})
          if (k < 0 || k >= poly->GetPointCount()) Fail("a polygon index is out of range");
        poly->GetPolygonW()[i] = c;
      }
    }
    BaseTag* last_tag = nullptr;
    // Tags are read before children, so a fault in the object's own tags is reported ahead of one
    // in its children.
    for (const Json& t : ListMember(j, "tags").Items()) {
      auto* tag = static_cast<BaseTag*>(NodeFromJson(t, NodeKind::Tag));
      op->InsertTag(tag, last_tag);
      last_tag = tag;
    }
    for (const Json& c : ListMember(j, "children").Items()) ObjectFromJson(c)->InsertUnderLast(op);
  } catch (...) {
    delete op;
    throw;
  }
  return op;
}

// Nesting of lists and objects in a scene text: room for kMaxNesting levels of children,
// each with its node's own values.
constexpr int kMaxJsonNesting = 4 * kMaxNesting;

// Whether the lists and objects of a JSON text nest no deeper than `limit`.
bool NestedWithin(std::string_view text, int limit) { return internal::JsonNesting(text) <= limit; }

}  // namespace

// Returns a new document that the caller releases with BaseDocument::Free, or null with the reason
// in `error`, which may be null itself. A scene is accepted whole or not at all.
BaseDocument* LoadDocumentFromText(std::string_view text, std::string* error) {
  // Every reader below recurses once per level, so the depth is bounded before any is
  // reached: a text nested too deeply is refused as such, whatever else is wrong with it.
  // A text the tree reads whole nests no deeper than its bound, so the scan of the whole text
  // for the depth is needed only when the reading fails or stops at a zero byte (the depth is
  // that of the whole text, what follows the zero byte too).
  internal::JsonTree tree;
  bool read = false;
  try {
    read = tree.Read(text, kMaxJsonNesting);
  } catch (const std::bad_alloc&) {
    // Running out of memory may itself come from excessive depth, so the depth is measured here
    // too and named as the reason when it exceeds the limit.
    if (error) *error = NestedWithin(text, kMaxJsonNesting) ? "not enough memory to read the scene" : "the scene is nested too deeply";
    return nullptr;
  }
  // Example: a good scene, a zero byte and then 1025 opening brackets. The read succeeds but
  // stopped at the zero byte, so the whole text is scanned and refused for its depth.
  const bool read_whole = read && text.find('\0') == std::string_view::npos;
  if (!read_whole && !NestedWithin(text, kMaxJsonNesting)) {
    if (error) *error = "the scene is nested too deeply";
    return nullptr;
  }
  const Json& j = tree.Root();
  if (!read || !j.is_object()) {
    if (error) *error = "not a JSON scene";
    return nullptr;
  }
  BaseDocument* doc = BaseDocument::Alloc();
  if (!doc) {
    if (error) *error = "the document cannot be allocated";
    return nullptr;
  }
  try {
    if (j.StringOr("format", {}) != "cinema.scene") Fail("\"format\" is not \"cinema.scene\"");
    static const Json none;
    const Json& version = Member(j, "version", none);
    // Signed and unsigned integers have separate accessors, hence the two comparisons. A version
    // of 1.0 is a float and is refused, as is a missing one.
    if (!version.is_number_integer() || (version.is_number_unsigned() ? version.unsigned_integer() != 1 : version.integer() != 1))
      Fail("unsupported \"version\"");
    doc->SetDocumentName(String(j.StringOr("name", {})));
    // The document's container is replaced, not merged as a node's is, so its defaults do not
    // survive when "parameters" is present.
    if (const Json* parameters = j.Find("parameters")) *doc->GetDataInstance() = ParametersFromJson(*parameters);
    BaseObject* last = nullptr;
    for (const Json& o : ListMember(j, "objects").Items()) {
      BaseObject* op = ObjectFromJson(o);
      doc->InsertObject(op, nullptr, last);
      last = op;
    }
    BaseMaterial* last_mat = nullptr;
    for (const Json& m : ListMember(j, "materials").Items()) {
      auto* mat = static_cast<BaseMaterial*>(NodeFromJson(m, NodeKind::Material));
      doc->InsertMaterial(mat, last_mat);
      last_mat = mat;
    }
    for (const Json& h : ListMember(j, "scene_hooks").Items()) {
      // Read ahead of NodeFromJson, which would refuse the entire scene for a type it cannot
      // create.
      const Int32 type = Int32FromJson(h.At("type"));
      if (!FindPlugin(type, PluginKind::SceneHook)) continue;  // hooks of absent modules are dropped
      BaseSceneHook* existing = nullptr;
      for (BaseSceneHook* e = doc->GetFirstSceneHook(); e; e = e->GetNext())
        if (e->GetType() == type) existing = e;
      // The stored hook takes the place of one of the same type already in the document. Two
      // entries of one type in the file therefore leave the second.
      if (existing) {
        BaseList2D* n = existing;
        BaseList2D::Free(n);
      }
      doc->SceneHookListInternal().InsertLast(NodeFromJson(h, NodeKind::SceneHook));
    }
  } catch (const SceneError& e) {
    if (error) *error = e.text;
    BaseDocument::Free(doc);
    return nullptr;
  } catch (const std::exception& e) {
    // Reached by JSON access errors, such as a missing "type", and by failed allocations in the
    // readers. The document is freed with all that was inserted so far.
    if (error) *error = std::string("damaged scene: ") + e.what();
    BaseDocument::Free(doc);
    return nullptr;
  }
  return doc;
}

// The output is assigned after everything has been converted, so a failed save leaves *text as it
// was. Bytes that are not valid UTF-8 are replaced in the dump instead of making it throw.
bool SaveDocumentToText(const BaseDocument* doc, std::string* text, std::string* error) {
  if (!doc || !text) {
    if (error) *error = "no document";
    return false;
  }
  try {
    json j;
    j["format"] = "cinema.scene";
    j["version"] = 1;
    j["name"] = doc->GetDocumentName().GetUtf8();
    j["parameters"] = ParametersToJson(*doc->GetDataInstance());
    json objects = json::array();
    for (const BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) objects.push_back(ObjectToJson(*op));
    j["objects"] = objects;
    json materials = json::array();
    for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) materials.push_back(NodeToJson(*m));
    j["materials"] = materials;
    json hooks = json::array();
    for (const BaseSceneHook* h = doc->GetFirstSceneHook(); h; h = h->GetNext())
      hooks.push_back(NodeToJson(*h));
    j["scene_hooks"] = hooks;
    *text = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  } catch (const SceneError& e) {
    if (error) *error = e.text;
    return false;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

BaseDocument* LoadDocument(const Filename& path, std::string* error) {
  std::string text;
  if (!ReadHostFile(path, kMaxSceneFileBytes, &text, error)) return nullptr;
  BaseDocument* doc = LoadDocumentFromText(text, error);
  if (doc) {
    // The text does not hold the folder, so it is set from where the file was found. A document
    // without a name takes the file's name.
    doc->SetDocumentPath(path.GetDirectory());
    if (doc->GetDocumentName().IsEmpty()) doc->SetDocumentName(path.GetFile().GetString());
  }
  return doc;
}

// Written to a temporary file beside the target and renamed over it, so a failed write
// leaves the previous file as it was.
bool SaveDocument(const BaseDocument* doc, const Filename& path, std::string* error) {
  std::string text;
  // The whole text is made before the disk is touched, so a document that cannot be converted
  // never reaches the step that replaces the file.
  if (!SaveDocumentToText(doc, &text, error)) return false;
  if (!ReplaceHostFile(path, text)) {
    if (error) *error = "cannot write " + path.GetString().GetUtf8();
    return false;
  }
  return true;
}

}  // namespace cinema
