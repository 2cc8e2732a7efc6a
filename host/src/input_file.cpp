// The reader of input timeline files (input.h).
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cinema/files.h"
#include "cinema/input.h"

namespace cinema {

namespace {

using Json = nlohmann::json;

// Carries a reason from any depth of the reading up to ReadInputTimeline, which catches it and
// hands the reason on as the error text.
struct BadTimeline {
  std::string reason;
};

[[noreturn]] void Fail(const std::string& reason) { throw BadTimeline{reason}; }

// A finite number within the range.
Float Number(const Json& e, const char* key, Float min, Float max, Float preset) {
  // The preset is returned without a range check. A key that is present but null counts as present
  // and fails below.
  if (!e.contains(key)) return preset;
  const Json& v = e.at(key);
  if (!v.is_number()) Fail(std::string("\"") + key + "\" is not a number");
  const Float d = v.get<Float>();
  // Both bounds are allowed values. Callers cast the result to integer types, which is defined
  // only for values that fit.
  if (!std::isfinite(d) || d < min || d > max) Fail(std::string("\"") + key + "\" is out of range");
  return d;
}

bool Flag(const Json& e, const char* key) {
  if (!e.contains(key)) return false;
  if (!e.at(key).is_boolean()) Fail(std::string("\"") + key + "\" is not true or false");
  return e.at(key).get<bool>();
}

InputEventType TypeOf(const std::string& name) {
  if (name == "move") return InputEventType::MouseMove;
  if (name == "press") return InputEventType::MouseDown;
  if (name == "release") return InputEventType::MouseUp;
  if (name == "double_click") return InputEventType::DoubleClick;
  if (name == "wheel") return InputEventType::Wheel;
  if (name == "key") return InputEventType::KeyDown;
  if (name == "clipboard") return InputEventType::Clipboard;
  if (name == "answer") return InputEventType::Answer;
  Fail("unknown event type \"" + name + "\"");
}

// The code point of a text that is exactly one well-formed UTF-8 character of two to four
// bytes; 0 otherwise.
Int32 SingleCodePoint(const std::string& s) {
  // One-byte texts are left to the ASCII test in ReadKey.
  if (s.size() < 2 || s.size() > 4 || !String::IsUtf8(s)) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  // The lead byte tells the length, which must be the whole text: two characters of two bytes each
  // make 4 bytes where 2 are wanted, and are refused.
  const std::size_t want = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : b[0] >= 0xC0 ? 2 : 1;
  if (want != s.size()) return 0;
  // The shift leaves the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6)
  // | 0x29 gives 0xE9.
  UInt32 cp = b[0] & (0x7F >> want);
  for (std::size_t i = 1; i < want; ++i) cp = (cp << 6) | (b[i] & 0x3F);
  return Int32(cp);
}

// The key code and text of "key": a name, one character or a code.
void ReadKey(const Json& v, InputEvent* e) {
  // A numeric code sets no text. The range is tested before narrowing, and an unsigned value too
  // large for Int64 turns negative and is refused by the same test.
  if (v.is_number_integer()) {
    const Int64 code = v.get<Int64>();
    if (code <= 0 || code > 0x10FFFF) Fail("\"key\" is out of range");
    e->key = Int32(code);
    return;
  }
  if (!v.is_string()) Fail("\"key\" is not a name, a character or a code");
  const std::string s = v.get<std::string>();
  static const std::pair<const char*, Int32> kNames[] = {
      {"escape", kKeyEscape}, {"enter", kKeyEnter}, {"backspace", kKeyBackspace}, {"delete", kKeyDelete},
      {"left", kKeyLeft},     {"right", kKeyRight}, {"home", kKeyHome},           {"end", kKeyEnd}};
  // A named key sets the code and leaves the text empty, unlike the single characters below, which
  // set both.
  for (const auto& [name, code] : kNames) {
    if (s == name) {
      e->key = code;
      return;
    }
  }
  // Space to tilde is accepted. A tab fails here, is too short for SingleCodePoint and ends as an
  // unknown key.
  if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x20 && static_cast<unsigned char>(s[0]) < 0x7F) {
    e->key = static_cast<unsigned char>(s[0]);
    e->text = s;
    return;
  }
  if (const Int32 code = SingleCodePoint(s); code > 0) {
    e->key = code;
    e->text = s;
    return;
  }
  Fail("unknown key \"" + s + "\"");
}

// The one answer of an "answer" event.
void ReadAnswer(const Json& j, InputEvent* e) {
  static const std::pair<const char*, InputAnswer> kKinds[] = {{"menu", InputAnswer::Menu},
                                                               {"rename", InputAnswer::Rename},
                                                               {"question", InputAnswer::Question},
                                                               {"file", InputAnswer::File},
                                                               {"colour", InputAnswer::Colour}};
  // The loop goes on after a match so that a second kind is noticed: "menu" together with "file"
  // fails, even if one of them is null.
  for (const auto& [key, kind] : kKinds) {
    if (!j.contains(key)) continue;
    if (e->answer != InputAnswer::None) Fail("an answer event answers more than one dialog");
    e->answer = kind;
    const Json& v = j.at(key);
    switch (kind) {
      case InputAnswer::Menu:
        // A label goes into text and an id into key. An empty label drops to the integer test and
        // fails there.
        if (v.is_string() && !v.get<std::string>().empty() && String::IsUtf8(v.get<std::string>())) {
          e->text = v.get<std::string>();
          break;
        }
        if (!v.is_number_integer() || v.get<Int64>() < 0 || v.get<Int64>() > 2147483647)
          Fail("\"menu\" is not an entry id or label");
        e->key = Int32(v.get<Int64>());
        break;
      case InputAnswer::Question:
        if (!v.is_boolean()) Fail("\"question\" is not true or false");
        e->key = v.get<bool>() ? 1 : 0;
        break;
      case InputAnswer::Rename:
      case InputAnswer::File:
        if (v.is_null()) {
          e->cancel = true;
        } else if (v.is_string() && String::IsUtf8(v.get<std::string>())) {
          e->text = v.get<std::string>();
          // An empty new name is a valid rename, but an empty file name is refused; cancelling is
          // written as null.
          if (kind == InputAnswer::File && e->text.empty()) Fail("\"file\" is empty");
        } else {
          Fail(std::string("\"") + key + "\" is not a text or null");
        }
        break;
      case InputAnswer::Colour: {
        if (v.is_null()) {
          e->cancel = true;
          break;
        }
        if (!v.is_array() || v.size() != 3) Fail("\"colour\" is not [r, g, b]");
        Float c[3];
        for (std::size_t i = 0; i < 3; ++i) {
          // Written as a negated range test, so a value that compares false with both bounds is
          // refused too.
          if (!v[i].is_number() || !(v[i].get<Float>() >= 0 && v[i].get<Float>() <= 1))
            Fail("\"colour\" has a channel outside 0 to 1");
          c[i] = v[i].get<Float>();
        }
        e->colour = Vector(c[0], c[1], c[2]);
        break;
      }
      case InputAnswer::None: break;
    }
  }
  if (e->answer == InputAnswer::None) Fail("an answer event answers no dialog");
}

InputEvent ReadEvent(const Json& j, UInt32 previous) {
  if (!j.is_object()) Fail("an event is not an object");
  if (!j.contains("type") || !j.at("type").is_string()) Fail("an event has no type");
  InputEvent e;
  e.type = TypeOf(j.at("type").get<std::string>());
  // An event without "t" happens at the time of the one before. Fractions are cut before the order
  // is checked, so 10.9 followed by 10.2 passes as 10 and 10.
  e.time = UInt32(Number(j, "t", 0, 4294967295.0, previous));
  if (e.time < previous) Fail("event times go back");
  e.x = Number(j, "x", -1e6, 1e6, 0);
  e.y = Number(j, "y", -1e6, 1e6, 0);
  e.qualifiers = (Flag(j, "shift") ? kQualifierShift : 0) | (Flag(j, "ctrl") ? kQualifierCtrl : 0);
  if (j.contains("button")) {
    const Json& b = j.at("button");
    // A value that is not a string equals neither name and so ends in the same failure.
    if (b == "left") e.button = kInputChannelLeft;
    else if (b == "right") e.button = kInputChannelRight;
    else Fail("\"button\" is not left or right");
  }
  if (e.type == InputEventType::Wheel) e.wheel = Int32(Number(j, "delta", -1e6, 1e6, 0));
  if (e.type == InputEventType::Clipboard) {
    if (!j.contains("text") || !j.at("text").is_string()) Fail("a clipboard event has no text");
    e.text = j.at("text").get<std::string>();
  }
  if (e.type == InputEventType::Answer) ReadAnswer(j, &e);
  if (e.type == InputEventType::KeyDown) {
    if (!j.contains("key")) Fail("a key event has no key");
    ReadKey(j.at("key"), &e);
    // An explicit text replaces the one ReadKey derived, so code and text may differ.
    if (j.contains("text")) {
      if (!j.at("text").is_string()) Fail("\"text\" is not a string");
      e.text = j.at("text").get<std::string>();
    }
  }
  return e;
}

}  // namespace

// The events are gathered in a local timeline and moved out only after the last one passes, so a
// failure leaves *out as it was. Both out and error may be null.
bool ReadInputTimeline(std::string_view json, InputTimeline* out, std::string* error) {
  try {
    const Json j = Json::parse(json);
    if (!j.is_object() || !j.contains("events") || !j.at("events").is_array()) Fail("no \"events\" list");
    InputTimeline timeline;
    UInt32 previous = 0;
    for (const Json& e : j.at("events")) {
      timeline.events.push_back(ReadEvent(e, previous));
      // The cut time becomes both the lower limit and the default for the next event.
      previous = timeline.events.back().time;
    }
    if (out) *out = std::move(timeline);
    return true;
  } catch (const BadTimeline& bad) {
    if (error) *error = bad.reason;
  } catch (const Json::exception& e) {
    // Catches the library's access errors as well as its parse errors, so both get this prefix.
    if (error) *error = std::string("not JSON: ") + e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "not enough memory to read the timeline";
  }
  return false;
}

bool LoadInputTimeline(const Filename& path, InputTimeline* out, std::string* error) {
  std::string text;
  if (!ReadHostFile(path, kMaxInputTimelineBytes, &text, error)) return false;
  return ReadInputTimeline(text, out, error);
}

}  // namespace cinema
