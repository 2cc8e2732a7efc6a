// A test-only module for the headless-host's --dialog switch: one command whose dialog shows a
// user area with texts in both fonts and a bitmap with alpha, and counts the clicks it takes.
#include "cinema/bitmap.h"
#include "cinema/console.h"
#include "cinema/dialog.h"
#include "cinema/entry.h"
#include "cinema/plugins.h"

using namespace cinema;

namespace {

// Serves twice: the command is registered under this ID, and its dialog is opened with it.
constexpr Int32 kCommandId = 1000001;
enum : Int32 { kAreaId = 10, kLabelId = 11, kButtonId = 12 };

class CounterArea : public GeUserArea {
 public:
  CounterArea() {
    icon_ = BaseBitmap::Alloc();
    if (icon_ && icon_->Init(24, 24, 32) == kImageOk) {
      for (Int32 y = 0; y < 24; ++y)
        for (Int32 x = 0; x < 24; ++x) {
          // Red runs from 60 to 60 + 8 * 23 = 244 across and blue from 255 down to 71, so no
          // channel leaves 0 to 255.
          icon_->SetPixel(x, y, 60 + 8 * x, 180, 255 - 8 * y);
          // The comparison is strict: at y 12, x 1 gives 121 and is clear, while x 2 to 22 are
          // opaque.
          icon_->SetAlphaPixel(x, y, (x - 12) * (x - 12) + (y - 12) * (y - 12) < 121 ? 255 : 0);  // a disc
        }
    }
  }
  ~CounterArea() override { BaseBitmap::Free(icon_); }
  bool GetMinSize(Int32& w, Int32& h) override {
    w = 260, h = 64;
    return true;
  }
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    DrawSetPen(Vector(0.12, 0.14, 0.2));
    DrawRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
    // Stretches the 24 x 24 icon to 44 x 44, which leaves a margin of 10 above and below in the 64
    // pixels of height.
    DrawBitmap(icon_, 10, 10, 44, 44, 0, 0, 24, 24, kBitmapDrawAlpha);
    DrawSetFont(kFontBold);
    DrawSetTextCol(Vector(1, 1, 1));
    DrawText("Dialog test", 66, 12);
    DrawSetFont(kFontStandard);
    // The second colour is the text's background, the same as the fill above, so that no box shows
    // round the line.
    DrawSetTextCol(Vector(0.8, 0.85, 1), Vector(0.12, 0.14, 0.2));
    DrawText("Clicks: " + std::to_string(clicks_), 66, 34);
  }
  bool InputEvent(const BaseContainer& msg) override {
    // False leaves the event unhandled; only a left click of the mouse counts.
    if (msg.GetInt32(kInputDevice) != kInputDeviceMouse || msg.GetInt32(kInputChannel) != kInputChannelLeft) return false;
    ++clicks_;
    ApplicationOutput("[dialog test] clicks @", clicks_);
    // DrawMsg reads clicks_ when it paints, so the new count shows only after a redraw.
    Redraw();
    return true;
  }

 private:
  BaseBitmap* icon_ = nullptr;
  Int32 clicks_ = 0;
};

class CounterDialog : public GeDialog {
 public:
  bool CreateLayout() override {
    SetTitle("Dialog Test");
    AddUserArea(kAreaId, kLayoutFillWidth);
    // Binds the area to the gadget made just above under the same ID. The area is a member because
    // it is needed for as long as the dialog shows it.
    AttachUserArea(area_, kAreaId);
    GroupBegin(0, kLayoutFillWidth, 2, 0, "", 0);
    AddStaticText(kLabelId, kLayoutFillWidth, 0, 0, "Not pressed");
    AddButton(kButtonId, 0, 0, 0, "Press");
    GroupEnd();
    return true;
  }
  bool Command(Int32 id, const BaseContainer&) override {
    // Counts before it writes, so the first press reads "Pressed 1". This count is separate from
    // the area's clicks.
    if (id == kButtonId) SetString(kLabelId, "Pressed " + std::to_string(++presses_));
    return true;
  }

 private:
  CounterArea area_;
  Int32 presses_ = 0;
};

class CounterCommand : public CommandData {
 public:
  // An async dialog stays open after Execute returns, which is why it is a member and not a local.
  bool Execute(BaseDocument*) override { return dialog_.Open(kDialogAsync, kCommandId, kDialogDefaultPosition, kDialogDefaultPosition, 300, 0); }

 private:
  CounterDialog dialog_;
};

}  // namespace

bool PluginStart() { return RegisterCommandPlugin(kCommandId, "Dialog Test", 0, nullptr, "", new CounterCommand); }
void PluginEnd() {}
bool PluginMessage(Int32, void*) { return true; }
