/*
 * Draws the controls for one report block and carries out the choices made in their pop-up menus.
 * DrawInspector lays the controls out from top to bottom and returns their height; the same pass
 * serves for measuring and painting, so y must advance equally in both. Painted controls leave hit
 * regions in the editor that carry an action, a section and a block identifier. For the menu
 * actions, OpenBlockMenu takes such a region, builds the entries with BuildBlockMenu, writes the
 * choice into the report and tells the host what changed.
 */
#include "report/editor/report_block_inspector.h"

#include <string>

#include "report/pages/report_canvas.h"
#include "report/document/report_document.h"
#include "report/editor/report_editor_controls.h"
#include "report/editor/report_editor_host.h"
#include "report/document/report_frame_layouts.h"
#include "report/document/report_frame_store.h"
#include "report/scene/report_scene_data.h"
#include "report/tables/report_tables.h"

namespace talvo {

namespace {

// Editor actions of the inspector's controls.
enum : int32_t {
  kActionRenderBlock = 13,
  kActionLayout = 14,
  kActionPattern = 15,
  kActionAllPattern = 16,
  // This action to kActionSource, 17 to 21, are the ones that open a menu. OpenBlockMenu tests
  // them as one range, so an action without a menu must not be numbered between them.
  kActionQuality = 17,
  kActionRatio = 18,
  kActionCamera = 19,
  kActionColumns = 20,
  kActionSource = 21,
  kActionSolo = 22,
  kActionAllSolo = 23,
  kActionExpandStacks = 33,
  kActionFlagRange = 34,
};

constexpr double kMenuHeight = 24;
constexpr double kCheckboxHeight = 18.85;
constexpr double kLabelHeight = 14.5;
constexpr double kGap = 6;
// Moves a frame's menu and checkboxes to the right, leaving room for the "FRAME 1" label at the
// left edge.
constexpr double kFrameIndent = 50;
constexpr double kSwatchWidth = 48, kSwatchHeight = 32;
constexpr double kNoteSize = 10;

// Returns a pointer into the report, which holds only until sections or blocks are added or
// removed; null when no block has the identifier.
RbBlock* FindBlock(RbReport& report, int32_t block_id) {
  for (RbSection& section : report.sections)
    for (RbBlock& block : section.blocks)
      if (block.id == block_id) return &block;
  return nullptr;
}

// A stored key may name a camera the scene no longer has. The label then says so, and the key in
// the block is left alone.
std::string CameraLabel(const cinema::RbSceneData& scene, const std::string& key) {
  const cinema::RbCameraChoice* choice = scene.FindCamera(key);
  return choice ? choice->label : std::string("Camera: missing");
}

std::string ColumnsLabel(int32_t columns) { return std::to_string(columns) + " per row"; }

// Draws the inspector's content top-down from y; every step moves y past what it drew.
class InspectorLayout {
 public:
  // Keeps references to the editor, section, block and scene, so a layout must not outlive the
  // draw call it is made for.
  InspectorLayout(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block,
                  const cinema::RbSceneData& scene)
      : editor_(editor), x_(x), y_(y), w_(w), section_(section), block_(block), scene_(scene) {}

  double Draw() {
    const double top = y_;
    Head();
    // A kind without a case gets its heading and nothing more.
    switch (block_.kind) {
      case RbBlockKind::Text: Note("Typed on the page."); break;
      case RbBlockKind::RenderFrames: RenderFrames(); break;
      case RbBlockKind::Table: Table(); break;
      case RbBlockKind::AllVpsView: AllVpsView(); break;
      default: break;
    }
    return y_ - top;
  }

 private:
  const RbTheme& Theme() const { return editor_.theme; }
  double Scale() const { return editor_.scale; }
  // Guards painting and direct use of the canvas. Steps that move y belong outside such a guard,
  // or the measured height would differ from the painted one.
  bool Painting() const { return !editor_.measuring; }

  // The controls that do not take the section id carry it all the same.
  void TagSection(std::size_t regions_before) {
    // A control that added a region has it at the end of the list. Without the size check, a
    // control that added none would retag the region of an earlier control, or reach into an empty
    // list.
    if (editor_.regions.size() > regions_before) editor_.regions.back().section_id = section_.id;
  }

  void Head() {
    y_ += DrawLabel(editor_, x_, y_, BlockKindName(static_cast<int32_t>(block_.kind)), Theme()[kThemeLabelText]);
    y_ += 4;
  }

  void Note(std::string_view text) {
    y_ += DrawNote(editor_, x_, y_, w_, text, kNoteSize, Theme()[kThemeMutedText]);
  }

  // A menu button at x + indent, the rest of the width wide.
  void Menu(std::string_view label, int32_t action, int32_t frame_index = 0, double indent = 0) {
    const std::size_t before = editor_.regions.size();
    DrawMenuButton(editor_, x_ + indent, y_, w_ - indent, label, action, block_.id, frame_index);
    TagSection(before);
    y_ += kMenuHeight;
  }

  void Checkbox(std::string_view label, bool ticked, int32_t action, int32_t frame_index = 0, double indent = 0) {
    const std::size_t before = editor_.regions.size();
    y_ += DrawCheckbox(editor_, x_ + indent, y_, label, ticked, action, block_.id, frame_index);
    TagSection(before);
  }

  void QualityMenu() {
    Menu(QualityName(static_cast<int32_t>(block_.quality)), kActionQuality);
    y_ += kGap;
  }

  void RenderFrames() {
    QualityMenu();
    Menu(RatioName(static_cast<int32_t>(block_.ratio)), kActionRatio);
    std::string aspect;
    BlockAspect(block_, scene_, &aspect);
    // An empty aspect text takes no line and no gap.
    if (!aspect.empty()) {
      y_ += kGap;
      Note(aspect);
    }
    y_ += kGap;
    y_ += DrawLabel(editor_, x_, y_, "Layout", Theme()[kThemeMutedText]);
    y_ += 4;
    LayoutSwatches();
    // LayoutSwatches returns at once while measuring, so the height of its row is added here for
    // both passes.
    y_ += kSwatchHeight;
    const int32_t frames = BlockFrameCount(block_, scene_);
    for (int32_t i = 0; i < frames; ++i) Frame(i);
    RenderControls();
  }

  void LayoutSwatches() {
    if (!Painting()) return;
    RbCanvas& canvas = *editor_.canvas;
    const double s = Scale();
    const std::vector<RbFrameLayoutEntry>& layouts = FrameLayouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      const RbFrameLayoutEntry& layout = layouts[i];
      const int32_t value = static_cast<int32_t>(layout.value);
      // Swatches stand 54 units apart, 48 wide plus a gap of 6, so the third starts at x + 108.
      // Positions are kept unscaled and multiplied by the scale only where they reach the canvas
      // or a region.
      const double sx = x_ + double(i) * (kSwatchWidth + kGap), sy = y_;
      RbHitRegion& region = editor_.AddRegion(SwatchRegion, sx * s, sy * s, kSwatchWidth * s, kSwatchHeight * s);
      region.action = kActionLayout;
      region.section_id = section_.id;
      region.block_id = block_.id;
      // Carries the layout's own value rather than its position in the list, so the order of the
      // swatches can change without changing what a click means.
      region.index = value;
      const bool current = value == static_cast<int32_t>(block_.layout);
      // Filled before the outline and icons are drawn, as the fill would otherwise cover them.
      if (current) canvas.FillRect(sx * s, sy * s, kSwatchWidth * s, kSwatchHeight * s, Theme()[kThemeActiveFill]);
      canvas.StrokeRect(sx * s, sy * s, kSwatchWidth * s, kSwatchHeight * s,
                        Theme()[current ? kThemeAccent : kThemeBorder], 1);
      // Each icon box sits 4 units inside the swatch and grows by half a unit on each side: a box
      // at 0 that is 10 wide is drawn from 3.5 with a width of 11.
      for (const RbRect& icon : layout.icons)
        canvas.StrokeRect((sx + 4 + icon.x - 0.5) * s, (sy + 4 + icon.y - 0.5) * s, (icon.w + 1) * s, (icon.h + 1) * s,
                          Theme()[kThemeLabelText], 1);
    }
  }

  void Frame(int32_t i) {
    y_ += kGap;
    if (Painting()) {
      RbCanvas& canvas = *editor_.canvas;
      const double s = Scale();
      canvas.DrawText(x_ * s, canvas.BaselineFor(y_ * s, kMenuHeight * s, UiBold, 10 * s), "FRAME " + std::to_string(i + 1),
                      UiBold, 10 * s, Theme()[kThemeMutedText]);
    }
    const std::string key = FrameCameraKey(block_, scene_, i);
    Menu(CameraLabel(scene_, key), kActionCamera, i, kFrameIndent);
    // The two checkboxes concern a projector's view, so a frame with another camera ends after its
    // menu and takes less height.
    if (!IsProjectorKey(key)) return;
    y_ += 4;
    Checkbox("Show test pattern", FrameShowsTestPattern(block_, scene_, i), kActionPattern, i, kFrameIndent);
    y_ += 4;
    Checkbox("Only this projector", FrameIsSolo(block_, scene_, i), kActionSolo, i, kFrameIndent);
  }

  void Table() {
    Menu(TableKindName(static_cast<int32_t>(block_.tableKind)), kActionSource);
    y_ += kGap;
    // The table is built from the scene here just to learn whether it has anything to expand. This
    // happens in both passes, so they agree on the extra row.
    if (IsExpandableTable(BuildReportTable(block_.tableKind, scene_))) {
      Checkbox("Expand stacks", block_.expandStacks, kActionExpandStacks);
      y_ += kGap;
    }
    Checkbox("Flag shifts out of lens range", block_.flagShifts, kActionFlagRange);
    y_ += kGap;
    Note("Filled from the scene and the database.");
  }

  void AllVpsView() {
    QualityMenu();
    Menu(ColumnsLabel(block_.vpColumns), kActionColumns);
    y_ += kGap;
    Checkbox("Test pattern on all", block_.testPatternAll, kActionAllPattern);
    y_ += kGap;
    Checkbox("Only the viewed projector", block_.soloAll, kActionAllSolo);
    y_ += kGap;
    Note("One frame per image \u2014 a rig counts once (" + std::to_string(scene_.projectors.size()) + ").");
    RenderControls();
  }

  void RenderControls() {
    const int32_t frames = BlockFrameCount(block_, scene_);
    // Without a frame store the block counts as having nothing queued and nothing finished, and
    // the note says it is not rendered yet.
    const int64_t queued = editor_.frames ? editor_.frames->QueuedCount(block_.id) : 0;
    const std::string finished = editor_.frames ? editor_.frames->FinishTime(block_.id) : std::string();
    const bool rendering = queued > 0;
    const std::string preset = QualityName(static_cast<int32_t>(block_.quality));

    y_ += kGap;
    if (Painting()) {
      // Rendering comes before finished, so a block being rendered again does not offer
      // "Re-render" meanwhile.
      const char* label = rendering ? "Rendering\u2026" : !finished.empty() ? "Re-render" : "Create render";
      // The text is measured at its scaled size and divided back into layout units before the
      // padding: 160 at scale 2 gives 80 + 22 = 102.
      const double width = editor_.canvas->MeasureText(label, Ui, 13 * Scale()) / Scale() + 22;
      DrawButton(editor_, x_, y_, width, 24, label, 13, true, rendering || frames == 0, kActionRenderBlock,
                 section_.id, block_.id);
    }
    y_ += 24 + 4;
    // The number shown is that of all the block's frames, not of those still queued.
    if (rendering)
      Note("Rendering " + std::to_string(frames) + " frame" + (frames >= 2 ? "s" : "") + " in Cinema 4D (" + preset +
           " preset)\u2026");
    else if (!finished.empty())
      Note(preset + " render \u00B7 " + finished);
    else
      Note("Not rendered yet \u2014 frames show as placeholders.");
  }

  RbEditor& editor_;
  const double x_;
  double y_;
  const double w_;
  const RbSection& section_;
  const RbBlock& block_;
  const cinema::RbSceneData& scene_;
};

}  // namespace

double DrawInspector(RbEditor& editor, double x, double y, double w, const RbSection& section, const RbBlock& block) {
  if (!editor.canvas) return 0;
  // Stands in when the editor has no scene. It is static because the layout keeps a reference to
  // it.
  static const cinema::RbSceneData kNoScene;
  return InspectorLayout(editor, x, y, w, section, block, editor.scene ? *editor.scene : kNoScene).Draw();
}

void AddMenuEntry(cinema::BaseContainer& menu, std::vector<std::string>& labels, std::string_view label,
                  bool current) {
  std::string text(label);
  if (current) text += kRbMenuTick;
  // The entry's identifier comes from the number of labels so far, so the label must be added
  // after this line. Entry n then has the identifier kRbMenuFirstEntry + n, which OpenBlockMenu
  // turns back into n; labels keep the text without the tick.
  menu.SetString(kRbMenuFirstEntry + static_cast<int32_t>(labels.size()), cinema::String(std::move(text)));
  labels.emplace_back(label);
}

void AddMenuEntry(RbBlockMenu& menu, std::string_view label, bool current) {
  current = current && menu.current < 0;  // one ticked entry: the first that matches
  // Taken before the entry is added, while the size of the list is still this entry's index.
  if (current) menu.current = static_cast<int32_t>(menu.labels.size());
  AddMenuEntry(menu.menu, menu.labels, label, current);
}

// An entry's position is also the choice: the enum value for quality, ratio and table kind, the
// column count less one, or the index in the scene's cameras. OpenBlockMenu relies on this, so
// each loop must begin at its first value and skip none. Other actions give an empty menu.
RbBlockMenu BuildBlockMenu(const RbBlock& block, const cinema::RbSceneData& scene, int32_t action,
                           int32_t frame_index) {
  RbBlockMenu menu;
  switch (action) {
    case kActionQuality:
      for (int32_t q = 0; q <= 1; ++q) AddMenuEntry(menu, QualityName(q), static_cast<int32_t>(block.quality) == q);
      break;
    case kActionRatio:
      for (int32_t r = 0; r <= 3; ++r) AddMenuEntry(menu, RatioName(r), static_cast<int32_t>(block.ratio) == r);
      break;
    case kActionCamera: {
      const std::string key = FrameCameraKey(block, scene, frame_index);
      for (const cinema::RbCameraChoice& choice : scene.cameras) AddMenuEntry(menu, choice.label, choice.key == key);
      break;
    }
    case kActionColumns:
      for (int32_t c = 1; c <= 3; ++c) AddMenuEntry(menu, ColumnsLabel(c), block.vpColumns == c);
      break;
    case kActionSource:
      for (int32_t k = 0; k <= 4; ++k)
        AddMenuEntry(menu, TableKindName(k), static_cast<int32_t>(block.tableKind) == k);
      break;
    default: break;
  }
  return menu;
}

void OpenBlockMenu(RbEditor& editor, const RbHitRegion& region) {
  if (!editor.host || !editor.report || !editor.scene) return;
  if (region.action < kActionQuality || region.action > kActionSource) return;
  const RbBlock* shown = FindBlock(*editor.report, region.block_id);
  if (!shown) return;
  const cinema::RbSceneData& scene = *editor.scene;
  const int32_t frame = region.frame_index;
  // A camera is picked for a frame the block has, never for one outside its cameras list.
  if (region.action == kActionCamera && (frame < 0 || frame >= BlockFrameCount(*shown, scene))) return;

  const RbBlockMenu menu = BuildBlockMenu(*shown, scene, region.action, frame);
  // Widened to 64 bits before the subtraction so that no result can overflow. A result below the
  // first entry becomes negative and is dropped next, as is a pick of the entry already ticked, so
  // the host hears of real changes only.
  const int64_t g = int64_t(editor.host->PopupMenu(menu.menu)) - kRbMenuFirstEntry;
  if (g < 0 || g >= int64_t(menu.labels.size()) || g == menu.current) return;
  // The host's menu may have run its own event loop: find the block again.
  RbBlock* block = FindBlock(*editor.report, region.block_id);
  if (!block) return;
  const int32_t choice = static_cast<int32_t>(g);
  switch (region.action) {
    case kActionQuality: block->quality = static_cast<RbRenderQuality>(choice); break;
    case kActionRatio: block->ratio = static_cast<RbFrameRatio>(choice); break;
    case kActionCamera: {
      // Counted again because the block may have changed while the menu was open, and the frame
      // clicked may be gone.
      const int32_t frames = BlockFrameCount(*block, scene);
      if (frame >= frames || std::size_t(choice) >= scene.cameras.size()) return;
      // Fills a short list up to the frame count before writing: with three frames, cameras
      // {"view"} and a pick for frame index 2, the list becomes "view", "top" and the picked key.
      // A list longer than the frames is not cut.
      if (block->cameras.size() < std::size_t(frames)) block->cameras.resize(std::size_t(frames), "top");
      block->cameras[std::size_t(frame)] = scene.cameras[std::size_t(choice)].key;
      break;
    }
    case kActionColumns: block->vpColumns = choice + 1; break;
    case kActionSource:
      block->tableKind = static_cast<RbTableKind>(choice);
      // Returns at once so that the call at the end does not also report this block as changed.
      editor.host->Changed(-1);  // the table kind keeps every picture
      return;
    // Leaves without telling the host, since nothing was written.
    default: return;
  }
  editor.host->Changed(block->id);
}

}  // namespace talvo
