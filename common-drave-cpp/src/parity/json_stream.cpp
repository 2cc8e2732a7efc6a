#include "parity/json_stream.h"

#include <stdexcept>
#include <utility>

namespace common_drave {

using nlohmann::json;

namespace {

constexpr unsigned kIndentStep = 2;

[[noreturn]] void Misuse(const char* what) { throw std::logic_error(std::string("JSON writer: ") + what); }

// Text that the serializer writes unchanged between quotes: printable ASCII without a quote
// or a backslash.
bool Plain(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

void CheckKeyOrder(bool keyed, bool empty, std::string& last_key, std::string_view key) {
  if (keyed) Misuse("a key without its value");
  if (!empty && !(std::string_view(last_key) < key)) Misuse("object keys out of order");
  last_key.assign(key);
}

}  // namespace

// ---- JsonTextWriter ----

struct JsonTextWriter::Serializer {
  explicit Serializer(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char>(out), ' ', json::error_handler_t::replace) {}
  nlohmann::detail::serializer<json> serializer;
};

JsonTextWriter::JsonTextWriter(std::string& out, int depth)
    : out_(out), base_(depth), serializer_(std::make_unique<Serializer>(out)) {}

JsonTextWriter::JsonTextWriter(int depth)
    : out_(own_), base_(depth), serializer_(std::make_unique<Serializer>(own_)) {}

JsonTextWriter::~JsonTextWriter() = default;

void JsonTextWriter::Indent(std::size_t spaces) { out_.append(spaces, ' '); }

void JsonTextWriter::Written() {
  if (open_ == 0) done_ = true;
}

void JsonTextWriter::BeforeValue() {
  if (open_ == 0) {
    if (done_) Misuse("a second value");
    return;
  }
  Level& level = levels_[open_ - 1];
  if (level.object) {
    if (!level.keyed) Misuse("a member without its key");
    level.keyed = false;
    return;
  }
  out_.append(level.empty ? "\n" : ",\n");
  level.empty = false;
  Indent((base_ + open_) * kIndentStep);
}

void JsonTextWriter::BeginContainer(bool object, char open) {
  BeforeValue();
  out_.push_back(open);
  if (open_ == levels_.size()) levels_.emplace_back();
  Level& level = levels_[open_++];
  level.object = object;
  level.empty = true;
  level.keyed = false;
}

void JsonTextWriter::BeginObject() { BeginContainer(true, '{'); }
void JsonTextWriter::BeginArray() { BeginContainer(false, '['); }

void JsonTextWriter::End() {
  if (open_ == 0) Misuse("nothing to close");
  const Level& level = levels_[open_ - 1];
  if (level.keyed) Misuse("a key without its value");
  --open_;
  if (!level.empty) {
    out_.push_back('\n');
    Indent((base_ + open_) * kIndentStep);
  }
  out_.push_back(level.object ? '}' : ']');
  Written();
  if (drain_ && out_.size() >= chunk_) {
    drain_(out_);
    out_.clear();
  }
}

void JsonTextWriter::SetDrain(std::function<void(std::string_view)> drain, std::size_t chunk) {
  drain_ = std::move(drain);
  chunk_ = chunk;
}

void JsonTextWriter::Key(std::string_view key) {
  if (open_ == 0 || !levels_[open_ - 1].object) Misuse("a key outside an object");
  Level& level = levels_[open_ - 1];
  CheckKeyOrder(level.keyed, level.empty, level.last_key, key);
  out_.append(level.empty ? "\n" : ",\n");
  level.empty = false;
  level.keyed = true;
  Indent((base_ + open_) * kIndentStep);
  Escaped(key);
  out_.append(": ");
}

void JsonTextWriter::Escaped(std::string_view text) {
  if (Plain(text)) {
    out_.push_back('"');
    out_.append(text);
    out_.push_back('"');
  } else {
    serializer_->serializer.dump(json(std::string(text)), true, false, kIndentStep, 0);
  }
}

void JsonTextWriter::Null() {
  BeforeValue();
  out_.append("null");
  Written();
}

void JsonTextWriter::Bool(bool value) {
  BeforeValue();
  out_.append(value ? "true" : "false");
  Written();
}

void JsonTextWriter::Int(int64_t value) {
  BeforeValue();
  serializer_->serializer.dump(json(value), true, false, kIndentStep, 0);
  Written();
}

void JsonTextWriter::Unsigned(uint64_t value) {
  BeforeValue();
  serializer_->serializer.dump(json(value), true, false, kIndentStep, 0);
  Written();
}

void JsonTextWriter::Double(double value) {
  BeforeValue();
  serializer_->serializer.dump(json(value), true, false, kIndentStep, 0);
  Written();
}

void JsonTextWriter::String(std::string_view value) {
  BeforeValue();
  Escaped(value);
  Written();
}

void JsonTextWriter::Value(const json& value) {
  BeforeValue();
  serializer_->serializer.dump(value, true, false, kIndentStep, static_cast<unsigned>((base_ + open_) * kIndentStep));
  Written();
}

std::unique_ptr<JsonSink> JsonTextWriter::Detach() const {
  return std::unique_ptr<JsonSink>(new JsonTextWriter(base_ + static_cast<int>(open_)));
}

void JsonTextWriter::Attach(std::unique_ptr<JsonSink> detached) {
  auto* text = dynamic_cast<JsonTextWriter*>(detached.get());
  if (!text || &text->out_ != &text->own_ || !text->done_) Misuse("attaching no whole detached value");
  BeforeValue();
  out_.append(text->own_);
  Written();
}

// ---- JsonTreeBuilder ----

json& JsonTreeBuilder::Slot() {
  if (levels_.empty()) {
    if (done_) Misuse("a second value");
    done_ = true;
    return root_;
  }
  Level& level = levels_.back();
  if (level.container->is_object()) {
    if (!level.keyed) Misuse("a member without its key");
    level.keyed = false;
    return (*level.container)[level.last_key];
  }
  return level.container->emplace_back();
}

void JsonTreeBuilder::BeginObject() {
  json& slot = Slot();
  slot = json::object();
  levels_.push_back({&slot, {}, false});
}

void JsonTreeBuilder::BeginArray() {
  json& slot = Slot();
  slot = json::array();
  levels_.push_back({&slot, {}, false});
}

void JsonTreeBuilder::End() {
  if (levels_.empty()) Misuse("nothing to close");
  if (levels_.back().keyed) Misuse("a key without its value");
  levels_.pop_back();
}

void JsonTreeBuilder::Key(std::string_view key) {
  if (levels_.empty() || !levels_.back().container->is_object()) Misuse("a key outside an object");
  Level& level = levels_.back();
  CheckKeyOrder(level.keyed, level.container->empty(), level.last_key, key);
  level.keyed = true;
}

std::unique_ptr<JsonSink> JsonTreeBuilder::Detach() const { return std::make_unique<JsonTreeBuilder>(); }

void JsonTreeBuilder::Attach(std::unique_ptr<JsonSink> detached) {
  auto* tree = dynamic_cast<JsonTreeBuilder*>(detached.get());
  if (!tree || !tree->done_ || !tree->levels_.empty()) Misuse("attaching no whole detached value");
  Put(std::move(tree->root_));
}

// ---- JsonPrunedSink ----

const json* JsonPrunedSink::NextGuide(bool& skipped) {
  if (levels_.empty()) {
    if (started_) Misuse("a second value");
    started_ = true;
    skipped = false;
    return &guide_;
  }
  Level& level = levels_.back();
  switch (level.mode) {
    case Mode::kSkipped:
      skipped = true;
      return nullptr;
    case Mode::kWhole:
      skipped = false;
      return nullptr;
    case Mode::kPruned:
      break;
  }
  if (level.guide->is_object()) {
    skipped = pending_skip_;
    const json* guide = pending_;
    pending_ = nullptr;
    pending_skip_ = false;
    return guide;
  }
  const std::size_t index = level.index++;
  if (index < level.guide->size()) {
    skipped = false;
    return &(*level.guide)[index];
  }
  // Past the guide: a null keeps the array's size.
  skipped = true;
  target_.Null();
  return nullptr;
}

void JsonPrunedSink::Container(bool object) {
  bool skipped = false;
  const json* guide = NextGuide(skipped);
  const bool outer_whole = !levels_.empty() && levels_.back().mode != Mode::kPruned;
  if (skipped) {
    levels_.push_back({Mode::kSkipped, nullptr});
    return;
  }
  object ? target_.BeginObject() : target_.BeginArray();
  if (outer_whole || !guide || (object ? !guide->is_object() : !guide->is_array())) {
    levels_.push_back({Mode::kWhole, nullptr});
  } else {
    levels_.push_back({Mode::kPruned, guide});
  }
}

void JsonPrunedSink::BeginObject() { Container(true); }
void JsonPrunedSink::BeginArray() { Container(false); }

void JsonPrunedSink::End() {
  if (levels_.empty()) Misuse("nothing to close");
  const Mode mode = levels_.back().mode;
  levels_.pop_back();
  if (mode != Mode::kSkipped) target_.End();
}

void JsonPrunedSink::Key(std::string_view key) {
  if (levels_.empty()) Misuse("a key outside an object");
  const Level& level = levels_.back();
  switch (level.mode) {
    case Mode::kSkipped:
      return;
    case Mode::kWhole:
      target_.Key(key);
      return;
    case Mode::kPruned:
      break;
  }
  const auto found = level.guide->find(key);
  if (found == level.guide->end()) {
    pending_ = nullptr;
    pending_skip_ = true;
    return;
  }
  target_.Key(key);
  pending_ = &*found;
  pending_skip_ = false;
}

void JsonPrunedSink::Value(const json& value) {
  bool skipped = false;
  NextGuide(skipped);
  // A whole value goes on whole: the comparison reads only the guide's parts of it.
  if (!skipped) target_.Value(value);
}

std::unique_ptr<JsonSink> JsonPrunedSink::Detach() const { Misuse("a pruned value cannot be detached"); }
void JsonPrunedSink::Attach(std::unique_ptr<JsonSink>) { Misuse("a pruned value cannot be attached"); }

std::unique_ptr<JsonSink> JsonTeeSink::Detach() const { Misuse("a tee cannot be detached"); }
void JsonTeeSink::Attach(std::unique_ptr<JsonSink>) { Misuse("a tee cannot be attached"); }

}  // namespace common_drave
