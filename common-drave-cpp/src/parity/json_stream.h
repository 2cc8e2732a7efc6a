#pragma once

// A JSON document made value by value: a report written as it is made goes to a text writer
// (the same bytes as nlohmann::json's dump of the tree it describes) or to a tree builder,
// without the producer knowing which.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace common_drave {

// Receives one value as events. An object's members come in the ascending order of their keys
// (the order of nlohmann::json's objects), each key once; writers raise std::logic_error for
// any other order, for a key outside an object and for a value without its key.
class JsonSink {
 public:
  virtual ~JsonSink() = default;

  virtual void BeginObject() = 0;
  virtual void BeginArray() = 0;
  // Closes the innermost open object or array.
  virtual void End() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void Null() = 0;
  virtual void Bool(bool value) = 0;
  virtual void Int(int64_t value) = 0;
  virtual void Unsigned(uint64_t value) = 0;
  virtual void Double(double value) = 0;
  virtual void String(std::string_view value) = 0;
  // A whole value at once.
  virtual void Value(const nlohmann::json& value) = 0;

  // A sink of the same kind for one value made apart (its size or success known only at its
  // end), to be placed by Attach as the next value of this sink.
  virtual std::unique_ptr<JsonSink> Detach() const = 0;
  virtual void Attach(std::unique_ptr<JsonSink> detached) = 0;
  // False where Detach raises instead.
  virtual bool Detachable() const { return true; }
};

// The text of nlohmann::json::dump(2, ' ', false, error_handler_t::replace), written at the
// nesting depth depth (the depth of the value within the document it goes into). Floating
// numbers go through nlohmann's own formatting, strings that are not plain ASCII and whole
// values through its serializer.
class JsonTextWriter final : public JsonSink {
 public:
  explicit JsonTextWriter(std::string& out, int depth = 0);
  ~JsonTextWriter() override;

  void BeginObject() override;
  void BeginArray() override;
  void End() override;
  void Key(std::string_view key) override;
  void Null() override;
  void Bool(bool value) override;
  void Int(int64_t value) override;
  void Unsigned(uint64_t value) override;
  void Double(double value) override;
  void String(std::string_view value) override;
  void Value(const nlohmann::json& value) override;
  std::unique_ptr<JsonSink> Detach() const override;
  void Attach(std::unique_ptr<JsonSink> detached) override;

  // True once one whole value has been written.
  bool Complete() const { return done_; }
  // Hands the text over whenever an object or array closes or a detached value is attached
  // with at least chunk bytes written: drain takes them (an attached value's text apart from
  // what came before it) and the writer's string is emptied. The rest stays in it.
  void SetDrain(std::function<void(std::string_view)> drain, std::size_t chunk);

 private:
  // An object's last key, a short one held in place.
  struct LastKey {
    char text[24];
    uint8_t size = 0;
    bool held_long = false;
    std::string long_text;
    std::string_view View() const { return held_long ? std::string_view(long_text) : std::string_view(text, size); }
    void Set(std::string_view key);
  };
  struct Level {
    bool object = false;
    bool empty = true;
    bool keyed = false;  // an object's key waits for its value
    LastKey last_key;
  };
  class Piece;
  bool ValueLine(bool& comma, std::size_t& spaces);
  void BeforeValue();
  void NewLine(bool comma, std::size_t spaces);
  // A value's text (its array's new line first), then (Scalar) the value is written.
  void ValueText(std::string_view text);
  void Scalar(std::string_view text);
  void BeginContainer(bool object, char open);
  void Escaped(std::string_view text);
  void Written();
  struct Spares;
  // A detached writer: its text is its own until it is attached.
  JsonTextWriter(int depth, std::shared_ptr<Spares> spares);

  std::string own_;
  std::string& out_;
  int base_;
  std::vector<Level> levels_;
  std::size_t open_ = 0;  // levels_ in use; closed levels keep their key storage
  bool done_ = false;
  std::function<void(std::string_view)> drain_;
  std::size_t chunk_ = 0;
  struct Serializer;
  std::unique_ptr<Serializer> serializer_;
  std::shared_ptr<Spares> spares_;
};

// Builds the tree the events describe.
class JsonTreeBuilder final : public JsonSink {
 public:
  JsonTreeBuilder() = default;

  void BeginObject() override;
  void BeginArray() override;
  void End() override;
  void Key(std::string_view key) override;
  void Null() override { Put(nullptr); }
  void Bool(bool value) override { Put(value); }
  void Int(int64_t value) override { Put(value); }
  void Unsigned(uint64_t value) override { Put(value); }
  void Double(double value) override { Put(value); }
  void String(std::string_view value) override { Put(std::string(value)); }
  void Value(const nlohmann::json& value) override { Put(value); }
  std::unique_ptr<JsonSink> Detach() const override;
  void Attach(std::unique_ptr<JsonSink> detached) override;

  bool Complete() const { return done_; }
  nlohmann::json& Tree() { return root_; }

 private:
  struct Level {
    nlohmann::json* container;
    std::string last_key;
    bool keyed = false;
  };
  nlohmann::json& Slot();
  void Put(nlohmann::json value) { Slot() = std::move(value); }

  nlohmann::json root_;
  std::vector<Level> levels_;
  bool done_ = false;
};

// Passes on to target only the parts of a value that guide names: the members of an object
// that the guide's object names, the elements of an array up to the guide array's size (one
// null for each element past it), and whole values wherever the guide is not a container of
// the same kind. Comparing what target receives with the guide finds the same differences as
// comparing the whole value, except that an array's differences past the guide's size are
// not shown.
class JsonPrunedSink final : public JsonSink {
 public:
  JsonPrunedSink(const nlohmann::json& guide, JsonSink& target) : guide_(guide), target_(target) {}

  void BeginObject() override;
  void BeginArray() override;
  void End() override;
  void Key(std::string_view key) override;
  void Null() override { Scalar([&] { target_.Null(); }); }
  void Bool(bool value) override { Scalar([&] { target_.Bool(value); }); }
  void Int(int64_t value) override { Scalar([&] { target_.Int(value); }); }
  void Unsigned(uint64_t value) override { Scalar([&] { target_.Unsigned(value); }); }
  void Double(double value) override { Scalar([&] { target_.Double(value); }); }
  void String(std::string_view value) override { Scalar([&] { target_.String(value); }); }
  void Value(const nlohmann::json& value) override;
  std::unique_ptr<JsonSink> Detach() const override;
  void Attach(std::unique_ptr<JsonSink> detached) override;
  bool Detachable() const override { return false; }

 private:
  enum class Mode { kPruned, kWhole, kSkipped };
  struct Level {
    Mode mode;
    const nlohmann::json* guide;  // kPruned: the guide of this container
    std::size_t index = 0;        // kPruned arrays: the next element's index
  };
  // The guide of the next value and whether it is passed on; nullptr: passed on whole.
  const nlohmann::json* NextGuide(bool& skipped);
  void Container(bool object);
  template <class F>
  void Scalar(F pass) {
    bool skipped = false;
    NextGuide(skipped);
    if (!skipped) pass();
  }

  const nlohmann::json& guide_;
  JsonSink& target_;
  std::vector<Level> levels_;
  const nlohmann::json* pending_ = nullptr;  // the guide of a member whose key was given
  bool pending_skip_ = false;
  bool started_ = false;
};

// Every event to both sinks.
class JsonTeeSink final : public JsonSink {
 public:
  JsonTeeSink(JsonSink& first, JsonSink& second) : a_(first), b_(second) {}

  void BeginObject() override { a_.BeginObject(), b_.BeginObject(); }
  void BeginArray() override { a_.BeginArray(), b_.BeginArray(); }
  void End() override { a_.End(), b_.End(); }
  void Key(std::string_view key) override { a_.Key(key), b_.Key(key); }
  void Null() override { a_.Null(), b_.Null(); }
  void Bool(bool value) override { a_.Bool(value), b_.Bool(value); }
  void Int(int64_t value) override { a_.Int(value), b_.Int(value); }
  void Unsigned(uint64_t value) override { a_.Unsigned(value), b_.Unsigned(value); }
  void Double(double value) override { a_.Double(value), b_.Double(value); }
  void String(std::string_view value) override { a_.String(value), b_.String(value); }
  void Value(const nlohmann::json& value) override { a_.Value(value), b_.Value(value); }
  std::unique_ptr<JsonSink> Detach() const override;
  void Attach(std::unique_ptr<JsonSink> detached) override;
  bool Detachable() const override { return false; }

 private:
  JsonSink& a_;
  JsonSink& b_;
};

}  // namespace common_drave
