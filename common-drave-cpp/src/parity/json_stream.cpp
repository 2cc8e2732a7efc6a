/*
 * Turns a stream of JSON events into indented text, into a document tree, or into a reduced stream
 * holding the parts a guide document names. The text writer and the tree builder keep a stack of
 * open containers and throw when events come in an impossible order: a member needs its key first,
 * keys must rise strictly, and there is one top-level value. Both can hand out a detached sink for
 * a value built elsewhere and later attach the finished result. The text follows the layout of
 * nlohmann's serializer, which still handles the less common strings and whole values.
 */
#include "parity/json_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace common_drave {

using nlohmann::json;

namespace {

constexpr unsigned kIndentStep = 2;

// ",\n" and the spaces of an indent (the comma left out before a first element).
constexpr std::size_t kIndentSpaces = 256;
// Holds a comma, a line break and then spaces, without a terminator, so a copy must state its
// length. A new line with 4 spaces is the first 6 bytes, or 5 bytes from the second one when no
// comma is wanted.
struct IndentText {
  char text[2 + kIndentSpaces];
  constexpr IndentText() : text{',', '\n'} {
    for (std::size_t i = 2; i < sizeof text; ++i) text[i] = ' ';
  }
};
constexpr IndentText kIndent;

// Copies up to 32 bytes in a few loads and stores of fixed sizes, overlapping where n is not one
// of them; longer copies through memcpy.
[[gnu::always_inline]] inline void SmallCopy(char* to, const char* from, std::size_t n) {
  // For 20 bytes the two 16-byte copies cover 0 to 15 and 4 to 19, and the shared bytes are
  // written twice with the same values. Nothing beyond n is read or written. Source and target
  // must not overlap.
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The texts of the last numbers written on this thread, by their bits: nlohmann's serializer
// gives a number the same text every time, and a report repeats many of its numbers.
class NumberTexts {
 public:
  // The text of a finite number, through the serializer's own formatting when not kept.
  std::string_view Of(double value) {
    uint64_t bits;
    // Comparing bits and not values keeps 0.0 and -0.0 apart, which have different texts.
    std::memcpy(&bits, &value, sizeof bits);
    // The top 10 bits of the product pick one of 1024 slots. Numbers that land on the same slot
    // replace each other.
    Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    // The size test is needed because 0.0 has all bits zero, just like a slot that was not filled
    // yet.
    if (slot.bits != bits || slot.size == 0) {
      char buffer[64];  // the serializer's own buffer size
      // The formatting requires a finite value, which Double checks before it asks for a text. The
      // result has no terminator, hence the length from the end pointer.
      const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
      const auto size = std::size_t(end - buffer);
      // A text longer than a slot bypasses the table and leaves the slot's current entry intact.
      if (size > sizeof slot.text) return Uncached(buffer, size);
      std::memcpy(slot.text, buffer, size);
      slot.size = static_cast<uint8_t>(size);
      slot.bits = bits;
    }
    // The view points into the table, and a later number on this thread may overwrite it, so it
    // has to be copied out before the next call.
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

// One table per thread means that writers running in parallel need no lock here.
thread_local NumberTexts t_number_texts;


[[noreturn]] void Misuse(const char* what) { throw std::logic_error(std::string("JSON writer: ") + what); }

// Text that the serializer writes unchanged between quotes: printable ASCII without a quote
// or a backslash.
bool Plain(std::string_view text) {
  // The cast matters where char is signed, since bytes from 0x80 up would turn negative. Those
  // bytes go to the serializer, which checks them as UTF-8.
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

// std::string_view's order (bytes compared as unsigned), written out for short keys.
inline bool KeyLess(std::string_view a, std::string_view b) {
  // When one key is the beginning of the other, the shorter sorts first: "ab" before "abc". Equal
  // keys give false, so a caller that demands rising order rejects duplicates too.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

// Serves the tree builder. The order test is strict, so a repeated key fails, and it is left out
// for the first member, when the last key means nothing yet.
void CheckKeyOrder(bool keyed, bool empty, std::string& last_key, std::string_view key) {
  if (keyed) Misuse("a key without its value");
  if (!empty && !(std::string_view(last_key) < key)) Misuse("object keys out of order");
  last_key.assign(key);
}

}  // namespace

// ---- JsonTextWriter ----

// One event's text gathered on the stack and appended to the writer's string at once.
class JsonTextWriter::Piece {
 public:
  // Put does not check the room, so callers keep within it. The longest use is a key line: 2 + 200
  // for the line break and indent, 1 + 64 + 3 for the quoted key and colon, 270 bytes in all.
  static constexpr std::size_t kRoom = 320;
  bool Fits(std::size_t n) const { return size_ + n <= kRoom; }
  void Put(const char* text, std::size_t n) {
    SmallCopy(text_ + size_, text, n);
    size_ += n;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Put(char c) { text_[size_++] = c; }
  // ",\n" (without the comma before a first element) and the indent; spaces at most
  // kIndentSpaces and within the room.
  void NewLine(bool comma, std::size_t spaces) {
    if (comma) {
      Put(kIndent.text, 2 + spaces);
    } else {
      Put(kIndent.text + 1, 1 + spaces);
    }
  }
  void AppendTo(std::string& out) const { out.append(text_, size_); }

 private:
  // Left uninitialised on purpose of speed is not needed to read it correctly: AppendTo takes just
  // the first size_ bytes, those that were put.
  char text_[kRoom];
  std::size_t size_ = 0;
};

void JsonTextWriter::LastKey::Set(std::string_view key) {
  // Short keys go into the fixed array and long ones into the string, with held_long telling which
  // of the two is current. The key is copied either way, so the caller's text may go away after
  // the call.
  if (key.size() <= sizeof text) {
    SmallCopy(text, key.data(), key.size());
    size = static_cast<uint8_t>(key.size());
    held_long = false;
  } else {
    long_text.assign(key);
    held_long = true;
  }
}

struct JsonTextWriter::Serializer {
  // The adapter keeps a reference to the string, so serializer output lands directly behind the
  // text already written there. Invalid UTF-8 is replaced and does not throw.
  explicit Serializer(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char>(out), ' ', json::error_handler_t::replace) {}
  nlohmann::detail::serializer<json> serializer;
};

// The strings of attached values, kept for the next detached ones of the same writer (a
// value's text then grows into memory that already holds a value's text). Shared by a writer
// and every writer detached from it, on any thread.
struct JsonTextWriter::Spares {
  // Upper bound on the idle strings held; further ones are released with their writer.
  static constexpr std::size_t kKept = 16;
  std::mutex mutex;
  std::vector<std::string> texts;
};

// The caller's string is referenced and must outlive the writer. The depth is the nesting level at
// which the value will stand, and shifts the indent of its inner lines.
JsonTextWriter::JsonTextWriter(std::string& out, int depth)
    : out_(out),
      base_(depth),
      serializer_(std::make_unique<Serializer>(out)),
      spares_(std::make_shared<Spares>()) {}

JsonTextWriter::JsonTextWriter(int depth, std::shared_ptr<Spares> spares)
    : out_(own_), base_(depth), serializer_(std::make_unique<Serializer>(own_)), spares_(std::move(spares)) {
  // The list is shared between threads, so the lock covers both the test and the removal.
  std::lock_guard lock(spares_->mutex);
  if (!spares_->texts.empty()) {
    // Swapping exchanges the contents and not the string objects, so out_ and the serializer go on
    // referring to own_. The spare was emptied before it was stored and brings just its capacity.
    own_.swap(spares_->texts.back());
    spares_->texts.pop_back();
  }
}

// Defaulted here because the serializer type is complete only in this file, and a unique_ptr needs
// the complete type to delete it.
JsonTextWriter::~JsonTextWriter() = default;

// Lines indented deeper than a piece holds are written piece by piece.
constexpr std::size_t kPieceSpaces = 200;

void JsonTextWriter::NewLine(bool comma, std::size_t spaces) {
  // At 2 spaces a level, the limit of 200 is reached at level 100.
  if (spaces <= kPieceSpaces) {
    Piece piece;
    piece.NewLine(comma, spaces);
    piece.AppendTo(out_);
    return;
  }
  out_.append(comma ? ",\n" : "\n");
  out_.append(spaces, ' ');
}

void JsonTextWriter::Written() {
  if (open_ == 0) done_ = true;
}

// The checks before a value; true with the spaces of the new line its array needs first.
bool JsonTextWriter::ValueLine(bool& comma, std::size_t& spaces) {
  // At the top level there is no line to start, and a value that follows a finished one is
  // refused.
  if (open_ == 0) {
    if (done_) Misuse("a second value");
    return false;
  }
  Level& level = levels_[open_ - 1];
  if (level.object) {
    if (!level.keyed) Misuse("a member without its key");
    // The value uses up its key, and it continues on the key's line, so no new line is asked for.
    level.keyed = false;
    return false;
  }
  // Read before the flag is cleared below; otherwise the first element would get a comma.
  comma = !level.empty;
  // With base 0 and one open array this is (0 + 1) x 2 = 2 spaces.
  spaces = (base_ + open_) * kIndentStep;
  level.empty = false;
  return true;
}

void JsonTextWriter::BeforeValue() {
  bool comma = false;
  std::size_t spaces = 0;
  if (ValueLine(comma, spaces)) NewLine(comma, spaces);
}

void JsonTextWriter::Scalar(std::string_view text) {
  ValueText(text);
  Written();
}

void JsonTextWriter::ValueText(std::string_view text) {
  bool comma = false;
  std::size_t spaces = 0;
  const bool line = ValueLine(comma, spaces);
  // At most 2 + 200 + 64 = 266 bytes, within the room of a piece. Longer texts or deeper lines are
  // appended in separate steps.
  if (line && spaces <= kPieceSpaces && text.size() <= 64) {
    Piece piece;
    piece.NewLine(comma, spaces);
    piece.Put(text);
    piece.AppendTo(out_);
  } else {
    if (line) NewLine(comma, spaces);
    out_.append(text);
  }
}

void JsonTextWriter::BeginContainer(bool object, char open) {
  ValueText(std::string_view(&open, 1));
  // Closed levels stay in the vector and open_ counts those in use, so a new container at the same
  // depth reuses the level and its key storage. The old last key needs no reset, because Key
  // ignores it while the level is empty.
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
  // Lowered before the indent is computed, so the closing bracket lines up with the line that
  // opened the container. The level reference stays valid, as nothing is removed from the vector.
  --open_;
  const char close = level.object ? '}' : ']';
  const std::size_t spaces = (base_ + open_) * kIndentStep;
  // An empty container closes on the same line, as {} or [].
  if (level.empty) {
    out_.push_back(close);
  } else if (spaces <= kPieceSpaces) {
    Piece piece;
    piece.NewLine(false, spaces);
    piece.Put(close);
    piece.AppendTo(out_);
  } else {
    NewLine(false, spaces);
    out_.push_back(close);
  }
  Written();
  // Scalars do not trigger the drain, so the text can grow past the chunk size until the next
  // container closes.
  if (drain_ && out_.size() >= chunk_) {
    drain_(out_);
    out_.clear();
  }
}

// Nothing is flushed at the end: text below the chunk size stays in the output string, and the
// caller has to take it from there.
void JsonTextWriter::SetDrain(std::function<void(std::string_view)> drain, std::size_t chunk) {
  drain_ = std::move(drain);
  chunk_ = chunk;
}

void JsonTextWriter::Key(std::string_view key) {
  if (open_ == 0 || !levels_[open_ - 1].object) Misuse("a key outside an object");
  Level& level = levels_[open_ - 1];
  if (level.keyed) Misuse("a key without its value");
  // The first key of an object has no predecessor, and the level may still hold the key of an
  // earlier object, so the order test waits for the second one.
  if (!level.empty && !KeyLess(level.last_key.View(), key)) Misuse("object keys out of order");
  level.last_key.Set(key);
  const bool comma = !level.empty;
  const std::size_t spaces = (base_ + open_) * kIndentStep;
  level.empty = false;
  level.keyed = true;
  // Short plain keys are put together in one piece. The others take the slower path, where the
  // serializer escapes those that need it.
  if (spaces <= kPieceSpaces && key.size() <= 64 && Plain(key)) {
    Piece piece;
    piece.NewLine(comma, spaces);
    piece.Put('"');
    piece.Put(key);
    piece.Put("\": ", 3);
    piece.AppendTo(out_);
    return;
  }
  NewLine(comma, spaces);
  Escaped(key);
  out_.append(": ", 2);
}

void JsonTextWriter::Escaped(std::string_view text) {
  if (Plain(text)) {
    out_.push_back('"');
    out_.append(text);
    out_.push_back('"');
  } else {
    // The flags ask for pretty printing without turning non-ASCII characters into escapes. The
    // serializer writes into the same output string, so the order of the text is kept.
    serializer_->serializer.dump(json(std::string(text)), true, false, kIndentStep, 0);
  }
}

void JsonTextWriter::Null() { Scalar("null"); }

void JsonTextWriter::Bool(bool value) { Scalar(value ? "true" : "false"); }

// Integers in plain decimal digits, as the serializer writes them.
void JsonTextWriter::Int(int64_t value) {
  // The longest int64 text, -9223372036854775808, has 20 characters, so the conversion cannot run
  // out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Scalar(std::string_view(buffer, std::size_t(result.ptr - buffer)));
}

void JsonTextWriter::Unsigned(uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Scalar(std::string_view(buffer, std::size_t(result.ptr - buffer)));
}

// As the serializer writes a number: "null" when it is not finite, else the text of its own
// formatting.
void JsonTextWriter::Double(double value) { Scalar(std::isfinite(value) ? t_number_texts.Of(value) : "null"); }

void JsonTextWriter::String(std::string_view value) {
  // 62 characters and two quotes fill the 64 bytes exactly, which is also the longest text that
  // ValueText puts in a single piece.
  if (value.size() <= 62 && Plain(value)) {
    char quoted[64];
    quoted[0] = '"';
    SmallCopy(quoted + 1, value.data(), value.size());
    quoted[value.size() + 1] = '"';
    Scalar(std::string_view(quoted, value.size() + 2));
    return;
  }
  // This path bypasses Scalar, so the checks before the value and the note that it is complete are
  // made by hand.
  BeforeValue();
  Escaped(value);
  Written();
}

void JsonTextWriter::Value(const json& value) {
  BeforeValue();
  // The current indent is passed on so that the inner lines of the value align with its place in
  // the document.
  serializer_->serializer.dump(value, true, false, kIndentStep, static_cast<unsigned>((base_ + open_) * kIndentStep));
  Written();
}

std::unique_ptr<JsonSink> JsonTextWriter::Detach() const {
  // The new writer starts at the current depth, so its value has to be attached at that same depth
  // for the indent to fit.
  return std::unique_ptr<JsonSink>(new JsonTextWriter(base_ + static_cast<int>(open_), spares_));
}

void JsonTextWriter::Attach(std::unique_ptr<JsonSink> detached) {
  auto* text = dynamic_cast<JsonTextWriter*>(detached.get());
  // Accepts a writer that owns its text, as Detach makes them, and whose top-level value is
  // complete. One that writes into a caller's string is refused.
  if (!text || &text->out_ != &text->own_ || !text->done_) Misuse("attaching no whole detached value");
  BeforeValue();
  // A large text goes straight to the drain without being copied into the output. What is already
  // waiting there, including the comma and indent just written, has to go first to keep the order.
  if (drain_ && out_.size() + text->own_.size() >= chunk_) {
    if (!out_.empty()) drain_(out_);
    out_.clear();
    drain_(text->own_);
  } else {
    out_.append(text->own_);
  }
  Written();
  // Clearing keeps the memory, which is what makes the string worth storing as a spare.
  text->own_.clear();
  std::lock_guard lock(spares_->mutex);
  if (spares_->texts.size() < Spares::kKept) spares_->texts.push_back(std::move(text->own_));
}

// ---- JsonTreeBuilder ----

json& JsonTreeBuilder::Slot() {
  // At the top level done_ is set as soon as the value begins, not when it ends. Attach therefore
  // also checks that no level is open.
  if (levels_.empty()) {
    if (done_) Misuse("a second value");
    done_ = true;
    return root_;
  }
  Level& level = levels_.back();
  if (level.container->is_object()) {
    if (!level.keyed) Misuse("a member without its key");
    level.keyed = false;
    // Creates the member as a null, which the caller then fills.
    return (*level.container)[level.last_key];
  }
  return level.container->emplace_back();
}

void JsonTreeBuilder::BeginObject() {
  json& slot = Slot();
  slot = json::object();
  // The pointer into the parent stays valid while this level is open, because the parent receives
  // no further element until the level has ended. Growing an array earlier could move its
  // elements.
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
  // The container already sits in its parent, so closing it means no more than dropping the level.
  levels_.pop_back();
}

void JsonTreeBuilder::Key(std::string_view key) {
  if (levels_.empty() || !levels_.back().container->is_object()) Misuse("a key outside an object");
  Level& level = levels_.back();
  // The member is created when its value arrives, not here, so the container is still empty at the
  // first key.
  CheckKeyOrder(level.keyed, level.container->empty(), level.last_key, key);
  level.keyed = true;
}

// A tree has no indent, so the detached builder needs to know nothing about its place.
std::unique_ptr<JsonSink> JsonTreeBuilder::Detach() const { return std::make_unique<JsonTreeBuilder>(); }

void JsonTreeBuilder::Attach(std::unique_ptr<JsonSink> detached) {
  auto* tree = dynamic_cast<JsonTreeBuilder*>(detached.get());
  if (!tree || !tree->done_ || !tree->levels_.empty()) Misuse("attaching no whole detached value");
  Put(std::move(tree->root_));
}

// ---- JsonPrunedSink ----

const json* JsonPrunedSink::NextGuide(bool& skipped) {
  // Finds the guide part for the next value and uses up the pending key or array index. A null
  // result with skipped false means that the value passes whole, and skipped true means that the
  // caller sends nothing for it.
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
    // Key left these two behind. They are cleared so that they apply to one value.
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
  // With a guide of 2 elements and an array of 4, the target receives the first two and then two
  // nulls. The null is sent here, so callers must not send anything more for a skipped value.
  target_.Null();
  return nullptr;
}

void JsonPrunedSink::Container(bool object) {
  bool skipped = false;
  const json* guide = NextGuide(skipped);
  const bool outer_whole = !levels_.empty() && levels_.back().mode != Mode::kPruned;
  if (skipped) {
    // A dropped container still gets a level, so that its End finds a partner and everything
    // inside it is dropped as well.
    levels_.push_back({Mode::kSkipped, nullptr});
    return;
  }
  object ? target_.BeginObject() : target_.BeginArray();
  // Where the guide holds another kind of value than the stream, the container passes whole, as
  // there is nothing to prune it by.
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
  // Copied before the level goes away. A skipped container sent no beginning to the target, so it
  // must send no end either.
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
  // A key the guide lacks is not passed on, and the note left here makes the value that follows
  // disappear with it.
  const auto found = level.guide->find(key);
  if (found == level.guide->end()) {
    pending_ = nullptr;
    pending_skip_ = true;
    return;
  }
  target_.Key(key);
  // Points into the guide, which must stay unchanged while the events run.
  pending_ = &*found;
  pending_skip_ = false;
}

void JsonPrunedSink::Value(const json& value) {
  bool skipped = false;
  // Called for the flag and for moving on in the guide; the guide part itself is not needed.
  NextGuide(skipped);
  // A whole value goes on whole: the comparison reads only the guide's parts of it.
  if (!skipped) target_.Value(value);
}

// Misuse does not return, which lets this body go without a return value.
std::unique_ptr<JsonSink> JsonPrunedSink::Detach() const { Misuse("a pruned value cannot be detached"); }
void JsonPrunedSink::Attach(std::unique_ptr<JsonSink>) { Misuse("a pruned value cannot be attached"); }

std::unique_ptr<JsonSink> JsonTeeSink::Detach() const { Misuse("a tee cannot be detached"); }
void JsonTeeSink::Attach(std::unique_ptr<JsonSink>) { Misuse("a tee cannot be attached"); }

}  // namespace common_drave
