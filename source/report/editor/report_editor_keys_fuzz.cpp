// Fuzzes the keys of the field being edited with typed texts and clipboard contents from the
// input: the caret and anchor are placed by pointer positions, every key of the editor is pressed with any modifiers. The
// report's texts stay well-formed UTF-8 and the caret and anchor stay on character boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cinema/types.h"
#include "cinema_testing.h"
#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_input.h"

namespace {

using namespace talvo;

constexpr int32_t kKeys[] = {kRbKeyBackspace, kRbKeyTab,  kRbKeyEnter, kRbKeyEscape, kRbKeyDelete, kRbKeyUp,
                             kRbKeyDown,      kRbKeyLeft, kRbKeyRight, kRbKeyHome,   kRbKeyEnd,    'a',
                             'c',             'x',        'v',         'A',          'q',          ' '};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool OnBoundary(const std::string& text, int32_t offset) {
  if (offset < 0 || offset > int32_t(text.size())) return false;
  return offset == int32_t(text.size()) || (static_cast<unsigned char>(text[std::size_t(offset)]) & 0xC0) != 0x80;
}

void Check(RbEditor& editor, const RbReport& report) {
  for (const std::string* text : {&report.title, &report.summary, &report.sections[0].blocks[0].text})
    if (!cinema::String::IsUtf8(*text)) std::abort();
  if (editor.focused.field_id == 0) return;
  const std::string* text = FocusedFieldText(editor);
  if (!text || !OnBoundary(*text, editor.focused.caret) || !OnBoundary(*text, editor.focused.anchor)) std::abort();
}

}  // namespace

// fontconfig keeps the pattern of a font that cairo matched until the process ends (as in
// tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One canvas for the run, begun again for each input as the editor begins it for each redraw.
  static RbCanvas canvas;
  if (!canvas.Begin(400, 300)) return 0;
  RbReport report;
  report.title = "quick brown fox";
  report.summary = "one two\nthree";
  AppendTextBlock(report, AppendSection(report, "Rigging"), "Block text \xC3\xA9");
  cinema::RbSceneData scene;
  RbEditor editor;
  editor.report = &report;
  editor.scene = &scene;
  editor.canvas = &canvas;
  const RbFieldKey fields[] = {{1, 0, 0}, {6, 0, 0}, {8, report.sections[0].id, report.sections[0].blocks[0].id}};
  Input in(data, size);
  while (!in.Done()) {
    const uint8_t op = in.Byte();
    if (op % 4 == 0) {
      // Draw the fields and start editing one with the caret at a point from the input, maybe
      // dragged to another.
      editor.regions.clear();
      for (const RbFieldKey& key : fields) {
        editor.next_field_look = {true, 12, Ui, 1.55, kRbSheetInk, key.field_id != 1};
        if (key.field_id == 1)
          DrawLineField(editor, 10, 10, 300, key, "");
        else
          DrawTextField(editor, 10, key.field_id == 6 ? 40 : 160, 300, key, "");
      }
      const RbHitRegion& region = editor.regions[in.Byte() % 3];
      if (BeginEditing(editor, region)) {
        const int32_t anchor = CaretFromPoint(editor, region.x + in.Byte(), region.y + in.Byte() * 0.5);
        const int32_t caret = CaretFromPoint(editor, region.x + in.Byte(), region.y + in.Byte() * 0.5);
        if (anchor >= 0) editor.focused.anchor = anchor;
        if (caret >= 0) editor.focused.caret = caret;
      }
    } else if (op % 4 == 1) {
      cinema::testing::SetClipboard(in.Bytes(in.Byte() * 4u));
    } else {
      const uint8_t k = in.Byte();
      const int32_t key = k < sizeof(kKeys) / sizeof(kKeys[0]) ? kKeys[k] : k;
      const int32_t modifiers = op >> 6;
      EditorKey(editor, key, modifiers, in.Bytes(in.Byte() % 8));
    }
    Check(editor, report);
  }
  return 0;
}
