#include "parity/json_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace common_drave {

using nlohmann::json;

namespace {

constexpr unsigned kIndentStep = 2;

// ",\n" and the spaces of an indent, appended as one piece (the comma left out before a first
// element); deeper indents take more pieces.
constexpr std::size_t kIndentSpaces = 256;
struct IndentText {
  char text[2 + kIndentSpaces];
  IndentText() {
    text[0] = ',';
    text[1] = '\n';
    std::fill(text + 2, text + sizeof text, ' ');
  }
};
const IndentText kIndent;

void NewLine(std::string& out, bool comma, std::size_t spaces) {
  const char* from = comma ? kIndent.text : kIndent.text + 1;
  const std::size_t head = comma ? 2 : 1;
  if (spaces <= kIndentSpaces) {
    out.append(from, head + spaces);
  } else {
    out.append(from, head);
    out.append(spaces, ' ');
  }
}

// The texts of the last numbers written on this thread, by their bits: nlohmann's serializer
// gives a number the same text every time, and a report repeats many of its numbers.
class NumberTexts {
 public:
  // The text of a finite number, through the serializer's own formatting when not kept.
  std::string_view Of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    if (slot.bits != bits || slot.size == 0) {
      char buffer[64];  // the serializer's own buffer size
      const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
      const auto size = std::size_t(end - buffer);
      if (size > sizeof slot.text) return Uncached(buffer, size);
      std::memcpy(slot.text, buffer, size);
      slot.size = static_cast<uint8_t>(size);
      slot.bits = bits;
    }
    return {slot.text, slot.size};
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    uint64_t bits = 0;
    uint8_t size = 0;  // 0: empty
    char text[31];
  };
  std::string_view Uncached(const char* text, std::size_t size) {
    long_.assign(text, size);
    return long_;
  }
  Slot slots_[std::size_t(1) << kBits];
  std::string long_;
};

thread_local NumberTexts t_number_texts;

template <class T>
void AppendInteger(std::string& out, T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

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
  NewLine(out_, !level.empty, (base_ + open_) * kIndentStep);
  level.empty = false;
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
  if (!level.empty) NewLine(out_, false, (base_ + open_) * kIndentStep);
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
  NewLine(out_, !level.empty, (base_ + open_) * kIndentStep);
  level.empty = false;
  level.keyed = true;
  if (Plain(key)) {
    out_.push_back('"');
    out_.append(key);
    out_.append("\": ", 3);
  } else {
    Escaped(key);
    out_.append(": ", 2);
  }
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

// Integers in plain decimal digits, as the serializer writes them.
void JsonTextWriter::Int(int64_t value) {
  BeforeValue();
  AppendInteger(out_, value);
  Written();
}

void JsonTextWriter::Unsigned(uint64_t value) {
  BeforeValue();
  AppendInteger(out_, value);
  Written();
}

// As the serializer writes a number: "null" when it is not finite, else the text of its own
// formatting.
void JsonTextWriter::Double(double value) {
  BeforeValue();
  if (std::isfinite(value)) {
    out_.append(t_number_texts.Of(value));
  } else {
    out_.append("null", 4);
  }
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
  if (drain_ && out_.size() + text->own_.size() >= chunk_) {
    if (!out_.empty()) drain_(out_);
    out_.clear();
    drain_(text->own_);
  } else {
    out_.append(text->own_);
  }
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
