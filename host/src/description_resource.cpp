/*
 * Reads the text form of a description resource into entries and a list of includes, which it
 * records but does not open. ParseDescriptionResource feeds a Reader one line at a time; each line
 * is split into tokens and taken as a closing brace, a choice of the open cycle, an include or an
 * entry. The tables kTypes and kOptions decide which words exist and which options fit which type.
 * A bad line is reported and reading goes on, so one pass can show many errors; the blocks it
 * opens are still tracked to keep the braces paired.
 */
#include "cinema/description_resource.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

namespace cinema {

// Takes 1 to 64 characters. The ranges are spelled out so that the result does not depend on the
// locale.
bool IsDescriptionResourceName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::string FormatResourceError(const ResourceError& error) {
  if (error.line <= 0) return error.file + ": " + error.reason;
  return error.file + ":" + std::to_string(error.line) + ": " + error.reason;
}

namespace {

enum class TokenKind { Word, Text, Open, Close };

struct Token {
  TokenKind kind;
  std::string text;
};

// Braces, quotes and # end a word without a space before them, so "group 5{" gives two words and
// an Open.
bool EndsWord(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '#' || c == '{' || c == '}' || c == '"'; }

// A word or text as it appears in an error, cut to a readable length.
std::string Quoted(const std::string& s) {
  constexpr std::size_t kShown = 40;
  return "\"" + (s.size() > kShown ? s.substr(0, kShown) + "..." : s) + "\"";
}

// Splits one line into tokens; false with the reason for a text that is not closed or a
// bad escape.
bool Tokenize(std::string_view line, std::vector<Token>* out, std::string* reason) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // Only reached outside quotes; within a text # is an ordinary character.
      break;
    } else if (c == '{' || c == '}') {
      out->push_back({c == '{' ? TokenKind::Open : TokenKind::Close, std::string(1, c)});
      ++i;
    } else if (c == '"') {
      std::string text;
      bool closed = false;
      for (++i; i < line.size();) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          text += d;
          continue;
        }
        // A backslash as the last character leaves closed false, so it is reported as an unclosed
        // text.
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e == 'n') {
          text += '\n';
        } else if (e == '"' || e == '\\') {
          text += e;
        } else {
          *reason = "unknown escape \\" + std::string(1, e) + " in a text";
          return false;
        }
      }
      if (!closed) {
        *reason = "text not closed by \"";
        return false;
      }
      out->push_back({TokenKind::Text, std::move(text)});
    } else {
      // The first character matched none of the branches above, so it does not end a word and the
      // loop takes at least one character. Without that the outer loop would never advance.
      const std::size_t start = i;
      while (i < line.size() && !EndsWord(line[i])) ++i;
      out->push_back({TokenKind::Word, std::string(line.substr(start, i - start))});
    }
  }
  return true;
}

// The whole word must be used up: "12cm", "+5" and an empty word give nullopt, as does a number
// beyond 64 bits.
std::optional<std::int64_t> ParseInteger(const std::string& w) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

// Parsed in 64 bits first, so 2147483648 is refused and not wrapped to a negative number.
std::optional<Int32> ParseInt32(const std::string& w) {
  const auto v = ParseInteger(w);
  if (!v || *v < std::numeric_limits<Int32>::min() || *v > std::numeric_limits<Int32>::max()) return std::nullopt;
  return Int32(*v);
}

std::optional<double> ParseNumber(const std::string& w) {
  double v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars accepts "inf" and "nan"; isfinite keeps them out, since they would defeat the range
  // checks.
  if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The value a default of an entry type takes.
enum class ValueKind { None, Bool, Int32, Int64, Float, Vector, String, Filename };

struct TypeInfo {
  std::string_view word;
  Int32 data_type;  // 0: given by the datatype option
  ValueKind value;
  bool numeric;  // min, max, step and unit apply
};

// "cycle" and "int" share a data type, so code that must tell them apart goes by the word.
constexpr TypeInfo kTypes[] = {
    {"group", kDescTypeGroup, ValueKind::None, false},
    {"bool", kDescTypeBool, ValueKind::Bool, false},
    {"int", Int32(DataType::Int32), ValueKind::Int32, true},
    {"int64", Int32(DataType::Int64), ValueKind::Int64, false},
    {"float", Int32(DataType::Float), ValueKind::Float, true},
    {"vector", Int32(DataType::Vector), ValueKind::Vector, false},
    {"colour", kDescTypeColour, ValueKind::Vector, false},
    {"string", Int32(DataType::String), ValueKind::String, false},
    {"filename", Int32(DataType::Filename), ValueKind::Filename, false},
    {"link", Int32(DataType::Link), ValueKind::None, false},
    {"container", Int32(DataType::Container), ValueKind::None, false},
    {"cycle", Int32(DataType::Int32), ValueKind::Int32, false},
    {"button", kDescTypeButton, ValueKind::None, false},
    {"static", kDescTypeStaticText, ValueKind::None, false},
    {"separator", kDescTypeSeparator, ValueKind::None, false},
    {"data", 0, ValueKind::None, false},
};

const TypeInfo* FindType(const std::string& word) {
  for (const TypeInfo& t : kTypes)
    if (t.word == word) return &t;
  return nullptr;
}

bool IsGroup(const TypeInfo& t) { return t.data_type == kDescTypeGroup; }
// Compares the word because the data type alone would also match a plain int.
bool IsCycle(const TypeInfo& t) { return t.word == "cycle"; }
bool IsData(const TypeInfo& t) { return t.data_type == 0; }

// Says how an option's value is read and how many tokens it takes; Applies says which entry types
// accept it.
enum class OptionKind { Flag, Int, Number, Text, Unit, Default, GuiSetting };
enum class Applies { Any, Valued, Animated, Numeric, Group, Data };

struct OptionInfo {
  std::string_view word;
  OptionKind kind;
  Int32 key;
  Applies applies;
};

// The key is the settings id the value is stored under; guiset has 0 because its key comes from
// the line itself. A new Int option that has limits also needs a case in the range check in
// Options.
constexpr OptionInfo kOptions[] = {
    {"short", OptionKind::Text, kDescShortName, Applies::Any},
    {"hidden", OptionKind::Flag, kDescHide, Applies::Any},
    {"scaleh", OptionKind::Flag, kDescScaleH, Applies::Any},
    {"animate", OptionKind::Int, kDescAnimate, Applies::Animated},
    {"gui", OptionKind::Int, kDescCustomGui, Applies::Any},
    {"guiset", OptionKind::GuiSetting, 0, Applies::Any},
    {"columns", OptionKind::Int, kDescColumns, Applies::Group},
    {"default", OptionKind::Default, kDescDefault, Applies::Valued},
    {"min", OptionKind::Number, kDescMin, Applies::Numeric},
    {"max", OptionKind::Number, kDescMax, Applies::Numeric},
    {"step", OptionKind::Number, kDescStep, Applies::Numeric},
    {"unit", OptionKind::Unit, kDescUnit, Applies::Numeric},
    {"datatype", OptionKind::Int, kDescDataType, Applies::Data},
};

constexpr std::string_view kUnits[] = {"cm", "mm", "m", "deg", "rad", "%", "lux", "lm", "px", "kg", "W"};

const OptionInfo* FindOption(const std::string& word) {
  for (const OptionInfo& o : kOptions)
    if (o.word == word) return &o;
  return nullptr;
}

bool OptionApplies(const OptionInfo& o, const TypeInfo& t) {
  switch (o.applies) {
    case Applies::Any: return true;
    case Applies::Valued: return t.value != ValueKind::None;
    // A data entry has no value kind here, as its type comes from the datatype option, so it is
    // let in by name.
    case Applies::Animated: return t.value != ValueKind::None || IsData(t);
    case Applies::Numeric: return t.numeric;
    case Applies::Group: return IsGroup(t);
    case Applies::Data: return IsData(t);
  }
  return false;
}

// Holds the state that lasts from line to line: the stack of open blocks, the ids seen and the
// error count. Line must be called in file order, and Finish once after the last line. Failed is
// meaningful only after that.
class Reader {
 public:
  Reader(std::string_view file, DescriptionResource* out, std::vector<ResourceError>* errors)
      : file_(file), out_(out), errors_(errors) {}

  bool Failed() const { return failed_; }
  bool Stopped() const { return stopped_; }

  // Marks the read as failed even when nothing is stored. Once kMaxDescriptionErrors are listed,
  // the next one adds the closing notice and stops the reading, so the list holds at most one more
  // than the limit. Without a list nothing is counted and reading runs to the end.
  void Error(Int32 line, std::string reason) {
    failed_ = true;
    if (stopped_ || !errors_) return;
    if (count_ == kMaxDescriptionErrors) {
      errors_->push_back({file_, line, "too many errors; reading stopped"});
      stopped_ = true;
      return;
    }
    ++count_;
    errors_->push_back({file_, line, std::move(reason)});
  }

  bool Fail(Int32 line, std::string reason) {
    Error(line, std::move(reason));
    return false;
  }

  void Line(Int32 n, std::string_view text) {
    std::vector<Token> tokens;
    std::string reason;
    if (!Tokenize(text, &tokens, &reason)) return Error(n, reason);
    if (tokens.empty()) return;
    if (tokens[0].kind == TokenKind::Close) {
      if (open_.empty()) return Error(n, "} without an open group");
      // Popped before the rest of the line is judged, so "} x" is an error but still closes its
      // block.
      open_.pop_back();
      if (tokens.size() > 1) Error(n, "} must stand alone on its line");
      return;
    }
    // Inside a cycle each line but the closing brace is a choice, so an entry type written there
    // is reported as a bad key.
    if (!open_.empty() && open_.back().cycle) return Choice(n, tokens);
    Entry(n, tokens);
  }

  void Finish() {
    for (const Block& b : open_)
      Error(b.line, std::string(b.cycle ? "cycle" : "group") + (b.id > 0 ? " " + std::to_string(b.id) : "") +
                        " opened here is not closed by }");
    open_.clear();
  }

 private:
  // The entry is held as an index because entries grows while the block is open, which can move
  // its elements.
  struct Block {
    Int32 id = 0;
    Int32 line = 0;
    bool cycle = false;
    std::optional<std::size_t> entry;  // the cycle's entry, when it was read without error
  };

  Int32 CurrentGroup() const { return open_.empty() ? 0 : open_.back().id; }

  void Open(Int32 n, Int32 id, bool cycle, std::optional<std::size_t> entry) {
    if (Int32(open_.size()) >= kMaxDescriptionDepth)
      Error(n, "groups nested deeper than " + std::to_string(kMaxDescriptionDepth));
    // Pushed even when it is too deep; otherwise its closing brace would close the block around
    // it.
    open_.push_back({id, n, cycle, entry});
  }

  // A line of a cycle's list: key "text".
  void Choice(Int32 n, const std::vector<Token>& t) {
    if (t[0].kind != TokenKind::Word) return Error(n, "a choice starts with its key");
    const auto key = ParseInt32(t[0].text);
    if (!key) return Error(n, "bad choice key " + Quoted(t[0].text));
    if (t.size() < 2 || t[1].kind != TokenKind::Text) return Error(n, "choice " + std::to_string(*key) + " needs a text");
    if (t.size() > 2) return Error(n, "text after the choice " + std::to_string(*key));
    const Block& b = open_.back();
    // The cycle's own line was bad, so its choices are checked for form but have nowhere to go.
    if (!b.entry) return;
    // Never null here: Entry puts an empty container under kDescCycle before it opens the cycle.
    BaseContainer* list = out_->entries[*b.entry].settings.GetContainerInstance(kDescCycle);
    if (list->Contains(*key)) return Error(n, "duplicate choice key " + std::to_string(*key));
    list->SetString(*key, String(t[1].text));
  }

  void Include(Int32 n, const std::vector<Token>& t) {
    if (t.size() < 2 || t[1].kind != TokenKind::Text) return Error(n, "include needs a resource name in quotes");
    if (!IsDescriptionResourceName(t[1].text)) return Error(n, "bad resource name " + Quoted(t[1].text));
    Int32 offset = 0;
    if (t.size() > 2) {
      // After the name comes either nothing or exactly "offset N", which makes four tokens in all.
      if (t[2].kind != TokenKind::Word || t[2].text != "offset" || t.size() != 4 || t[3].kind != TokenKind::Word)
        return Error(n, "include takes only \"offset N\" after its name");
      const auto v = ParseInt32(t[3].text);
      if (!v) return Error(n, "bad number " + Quoted(t[3].text));
      offset = *v;
    }
    // The number of entries so far marks where the included ones belong, and the current group
    // becomes the parent of its top-level entries.
    out_->includes.push_back({t[1].text, offset, CurrentGroup(), out_->entries.size(), n});
  }

  // The value of a default; nullopt after reporting why.
  std::optional<GeData> DefaultValue(Int32 n, ValueKind kind, const std::vector<Token>& t, std::size_t* k,
                                     std::size_t end) {
    // Null past the end or at a quoted text, so each case below tests both with one check.
    const auto word = [&](std::size_t i) -> const std::string* {
      return i < end && t[i].kind == TokenKind::Word ? &t[i].text : nullptr;
    };
    const auto bad = [&](const char* what) -> std::optional<GeData> {
      Error(n, std::string("default needs ") + what);
      return std::nullopt;
    };
    switch (kind) {
      case ValueKind::Bool: {
        const std::string* w = word(*k);
        if (!w || (*w != "on" && *w != "off")) return bad("on or off");
        ++*k;
        return GeData(*w == "on");
      }
      case ValueKind::Int32: {
        const std::string* w = word(*k);
        const auto v = w ? ParseInt32(*w) : std::nullopt;
        if (!v) return bad("a 32-bit integer");
        ++*k;
        return GeData(*v);
      }
      case ValueKind::Int64: {
        const std::string* w = word(*k);
        const auto v = w ? ParseInteger(*w) : std::nullopt;
        if (!v) return bad("an integer");
        ++*k;
        return GeData(Int64(*v));
      }
      case ValueKind::Float: {
        const std::string* w = word(*k);
        const auto v = w ? ParseNumber(*w) : std::nullopt;
        if (!v) return bad("a number");
        ++*k;
        return GeData(Float(*v));
      }
      // Takes exactly three words: "default 1 2" fails at the third. k has moved by then, but the
      // caller gives up on the line.
      case ValueKind::Vector: {
        double c[3];
        for (double& x : c) {
          const std::string* w = word(*k);
          const auto v = w ? ParseNumber(*w) : std::nullopt;
          if (!v) return bad("three numbers");
          x = *v;
          ++*k;
        }
        return GeData(Vector{c[0], c[1], c[2]});
      }
      case ValueKind::String:
      case ValueKind::Filename: {
        if (*k >= end || t[*k].kind != TokenKind::Text) return bad("a text in quotes");
        const String s(t[(*k)++].text);
        return kind == ValueKind::String ? GeData(s) : GeData(Filename(s));
      }
      case ValueKind::None: break;
    }
    return bad("a value");
  }

  // Reads the options from t[k] to t[end]; false after reporting the first bad one.
  bool Options(Int32 n, const TypeInfo& type, const std::vector<Token>& t, std::size_t k, std::size_t end,
               BaseContainer* settings) {
    // The options already given on this line. guiset may repeat, so it is left out and its keys
    // are compared instead.
    std::vector<std::string_view> seen;
    while (k < end) {
      if (t[k].kind != TokenKind::Word) {
        return Fail(n, "unexpected text " + Quoted(t[k].text) + " where an option was expected");
      }
      const OptionInfo* o = FindOption(t[k].text);
      if (!o) {
        return Fail(n, "unknown option " + Quoted(t[k].text));
      }
      if (!OptionApplies(*o, type)) {
        return Fail(n, "option " + std::string(o->word) + " does not apply to " + std::string(type.word));
      }
      if (o->kind != OptionKind::GuiSetting) {
        for (std::string_view s : seen)
          if (s == o->word) return Fail(n, "option " + std::string(o->word) + " given twice");
        seen.push_back(o->word);
      }
      ++k;
      // Only a candidate: a flag leaves k alone, so in "hidden min 0" the word min is passed over
      // as a value and read as the next option, which then takes 0 and moves k past it.
      const std::string* value = k < end && t[k].kind == TokenKind::Word ? &t[k].text : nullptr;
      const std::string name(o->word);
      switch (o->kind) {
        case OptionKind::Flag: settings->SetBool(o->key, true); break;
        case OptionKind::Int: {
          if (!value) return Fail(n, "option " + name + " needs a number");
          const auto v = ParseInt32(*value);
          if (!v) return Fail(n, "bad number " + Quoted(*value) + " for option " + name);
          // datatype must be above 0 because 0 is how Entry recognises that the option is missing.
          const bool in_range = o->key == kDescAnimate     ? (*v == kDescAnimateOff || *v == kDescAnimateOn)
                                : o->key == kDescColumns   ? (*v >= 1 && *v <= 64)
                                : o->key == kDescDataType  ? *v > 0
                                                           : true;
          if (!in_range) return Fail(n, "option " + name + " out of range: " + *value);
          settings->SetInt32(o->key, *v);
          ++k;
          break;
        }
        case OptionKind::Number: {
          if (!value) return Fail(n, "option " + name + " needs a number");
          // Limits are stored in the type of the entry's value, so "min 1.5" is refused for an int
          // and accepted for a float.
          if (type.value == ValueKind::Int32) {
            const auto v = ParseInt32(*value);
            if (!v) return Fail(n, "bad integer " + Quoted(*value) + " for option " + name);
            settings->SetInt32(o->key, *v);
          } else {
            const auto v = ParseNumber(*value);
            if (!v) return Fail(n, "bad number " + Quoted(*value) + " for option " + name);
            settings->SetFloat(o->key, *v);
          }
          ++k;
          break;
        }
        case OptionKind::Text:
          if (k >= end || t[k].kind != TokenKind::Text) return Fail(n, "option " + name + " needs a text in quotes");
          settings->SetString(o->key, String(t[k++].text));
          break;
        case OptionKind::Unit: {
          bool known = false;
          for (std::string_view u : kUnits) known = known || (value && *value == u);
          if (!known) return Fail(n, "unknown unit " + Quoted(value ? *value : std::string()));
          settings->SetString(o->key, String(*value));
          ++k;
          break;
        }
        case OptionKind::Default: {
          const auto v = DefaultValue(n, type.value, t, &k, end);
          if (!v) return false;
          settings->SetData(o->key, *v);
          break;
        }
        case OptionKind::GuiSetting: {
          const std::string* second = k + 1 < end && t[k + 1].kind == TokenKind::Word ? &t[k + 1].text : nullptr;
          const auto key = value ? ParseInt32(*value) : std::nullopt;
          const auto v = second ? ParseInt32(*second) : std::nullopt;
          if (!key || !v) return Fail(n, "option guiset needs a key and a number");
          if (*key < kDescCustomGuiSettings)
            return Fail(n, "guiset key " + *value + " is below " + std::to_string(kDescCustomGuiSettings));
          if (settings->Contains(*key)) return Fail(n, "guiset key " + *value + " given twice");
          settings->SetInt32(*key, *v);
          // Steps over the key and the number; the option word itself was passed above.
          k += 2;
          break;
        }
      }
    }
    // Checked only after the last option, since they come in free order: "max 10 min 20" shows its
    // conflict only once both are read.
    return CheckRange(n, *settings);
  }

  // Limits are optional and inclusive, so min 5, max 5, default 5 passes. A default is compared
  // only where a limit exists, which keeps texts and vectors out of the comparison.
  bool CheckRange(Int32 n, const BaseContainer& s) {
    const GeData* lo = s.GetData(kDescMin);
    const GeData* hi = s.GetData(kDescMax);
    const GeData* def = s.GetData(kDescDefault);
    const GeData* step = s.GetData(kDescStep);
    if (lo && hi && lo->GetFloat() > hi->GetFloat()) return Fail(n, "min above max");
    if (step && step->GetFloat() <= 0) return Fail(n, "step must be above 0");
    if (def && ((lo && def->GetFloat() < lo->GetFloat()) || (hi && def->GetFloat() > hi->GetFloat())))
      return Fail(n, "default outside min..max");
    return true;
  }

  void Entry(Int32 n, const std::vector<Token>& t) {
    const bool opens = t.back().kind == TokenKind::Open;
    // Leaves a trailing { out of the range, so neither the option loop nor the values can take it
    // for their own.
    const std::size_t end = t.size() - (opens ? 1 : 0);
    for (std::size_t i = 0; i < end; ++i) {
      if (t[i].kind == TokenKind::Open) {
        Error(n, "{ must end its line");
        Open(n, 0, false, std::nullopt);  // it still opens a block, so its } matches
        return;
      }
      if (t[i].kind == TokenKind::Close) {
        Error(n, "} must stand alone on its line");
        if (opens) Open(n, 0, false, std::nullopt);
        return;
      }
    }
    const TypeInfo* type = t[0].kind == TokenKind::Word ? FindType(t[0].text) : nullptr;
    // "include" is not in kTypes, so with a { at its end it falls through to the unknown type
    // error.
    if (t[0].kind == TokenKind::Word && t[0].text == "include" && !opens) return Include(n, t);
    if (!type) {
      Error(n, t[0].kind == TokenKind::Word ? "unknown type " + Quoted(t[0].text)
                                            : "a line starts with its entry type");
      if (opens) Open(n, 0, false, std::nullopt);
      return;
    }
    const bool cycle = IsCycle(*type);
    const auto fail = [&](std::string reason) {
      Error(n, std::move(reason));
      if (opens) Open(n, 0, cycle, std::nullopt);
    };
    if (opens && !IsGroup(*type) && !cycle) return fail("only groups and cycles open a block with {");
    if (!opens && IsGroup(*type)) return fail("group needs { at the end of its line");
    if (end < 2 || t[1].kind != TokenKind::Word) return fail(std::string(type->word) + " needs an id");
    const auto id = ParseInt32(t[1].text);
    if (!id || *id <= 0) return fail("bad id " + Quoted(t[1].text));
    std::size_t k = 2;
    BaseContainer settings;
    settings.SetInt32(kDescDataType, type->data_type);
    // The name is optional but must directly follow the id; a text further on is read as part of
    // an option.
    if (k < end && t[k].kind == TokenKind::Text) settings.SetString(kDescName, String(t[k++].text));
    if (!Options(n, *type, t, k, end, &settings)) {
      // The id is known to be valid here, so it is kept: children get the right parent, and an
      // unclosed block can be named.
      if (opens) Open(n, *id, cycle, std::nullopt);
      return;
    }
    if (IsData(*type) && settings.GetInt32(kDescDataType) == 0) return fail("data needs datatype N");
    if (cycle) settings.SetContainer(kDescCycle, BaseContainer());
    settings.SetInt32(kDescParentGroup, CurrentGroup());
    // emplace leaves an existing id alone, so it->second is the line that used it first. A line
    // that failed an earlier check never gets here and does not claim its id.
    if (auto [it, fresh] = first_line_.emplace(*id, n); !fresh) {
      return fail("duplicate id " + std::to_string(*id) + " (first on line " + std::to_string(it->second) + ")");
    }
    out_->entries.push_back({DescID(*id), std::move(settings)});
    if (opens) Open(n, *id, cycle, out_->entries.size() - 1);
  }

  std::string file_;
  DescriptionResource* out_;
  std::vector<ResourceError>* errors_;
  std::vector<Block> open_;
  // Covers this file's ids only; clashes with included ones are found when the includes are
  // spliced in.
  std::map<Int32, Int32> first_line_;
  std::size_t count_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
};

}  // namespace

// Empties out first. After a false result it may hold the entries read without error, so use it
// only on true.
bool ParseDescriptionResource(std::string_view text, std::string_view file, DescriptionResource* out,
                              std::vector<ResourceError>* errors) {
  if (!out) return false;
  *out = {};
  Reader reader(file, out, errors);
  if (text.size() > kMaxDescriptionResourceBytes) {
    reader.Error(0, "file larger than " + std::to_string(kMaxDescriptionResourceBytes) + " bytes");
    return false;
  }
  Int32 line = 1;
  for (std::size_t start = 0; start <= text.size() && !reader.Stopped(); ++line) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    reader.Line(line, text.substr(start, stop - start));
    start = stop + 1;
  }
  // After an early stop the closing braces may simply not have been read, so open blocks prove
  // nothing.
  if (!reader.Stopped()) reader.Finish();
  return !reader.Failed();
}

}  // namespace cinema
