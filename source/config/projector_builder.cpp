/*
 * Runs the Projector Builder object from its default parameters through the scene preview to the
 * saved preset files. The preview, the casing name and the save each read the container with
 * ReadBuilderSettings and place the model with ResolveModelPlacementCm, so they agree on sizes and
 * mount offsets. Work is split by thread: Message makes the casing material on the main thread,
 * and GetVirtualObjects only finds it by its composed name.
 */
#include "config/projector_builder.h"

#include <filesystem>
#include <numbers>
#include <system_error>

#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/files.h"
#include "cinema/memory.h"
#include "cinema/threads.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "geometry/custom_projector_preset.h"
#include "geometry/procedural_preset_format.h"
#include "projector/builders/projector_builders.h"
#include "projector/projector_description.h"
#include "projector/materials/projector_materials.h"

namespace talvo {

using namespace cinema;

namespace {

const Vector kWhiteCasing{1, 1, 1};

// Takes the offsets from the resolved pose, not from the raw mount parameters. Code that composes
// a casing name has to do the same, or the material lookup misses.
MountOffsets MountOf(const LensPose& pose) { return {pose.mount_x, pose.mount_y}; }

// Paragraphs separated by one blank line.
void ShowFailure(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& p : parts) {
    if (!text.empty()) text += "\n\n";
    text += p;
  }
  MessageDialog(String(text), kMessageDialogStyleDefault);
}

// A path as the dialog shows it: one longer than a line of the dialog keeps its start and its
// end around an ellipsis.
std::string ShownPath(const Filename& path) {
  constexpr std::size_t kShown = 160;
  const std::string text = path.GetString().GetUtf8();
  if (text.size() <= kShown) return text;
  // Sizes count UTF-8 bytes, not characters. A 200-byte ASCII path gives head 80 and tail 120,
  // leaving 80 bytes on each side of the ellipsis. The loops move head back and tail forward off
  // continuation bytes, so no character is split.
  std::size_t head = kShown / 2, tail = text.size() - kShown / 2;
  while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
  while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) ++tail;
  return text.substr(0, head) + "\u2026" + text.substr(tail);
}

bool IsDirectory(const Filename& folder) {
  // With the error_code overload a failed lookup gives false instead of throwing, so a path that
  // cannot be examined counts as no directory.
  std::error_code ec;
  return !folder.GetPath().empty() && std::filesystem::is_directory(folder.GetPath(), ec);
}

}  // namespace

// Nothing is written until the folder, the name and the path length have all been checked. Without
// an object or its container it returns with no dialog.
void SaveBuilderPreset(BaseObject* op, bool isLens) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc) return;
  const std::string kind = isLens ? "lens" : "projector";
  const std::string nameLabel = isLens ? "Lens Name" : "Projector Name";
  const Int32 statusId = isLens ? kBuilderLensStatus : kBuilderProjectorStatus;

  const Filename folder = bc->GetFilename(kBuilderSaveFolder);
  if (folder.GetPath().empty()) {
    ShowFailure({"The " + kind + " preset was not saved: no save folder is set.",
                 "Choose a folder in \"Save Folder\" at the top of the Projector Builder, then press Save again."});
    return;
  }
  if (!IsDirectory(folder)) {
    ShowFailure({"The " + kind + " preset was not saved: the save folder does not exist.",
                 ShownPath(folder), "Create it, or choose another folder in \"Save Folder\"."});
    return;
  }
  // The preset stores this name unchanged; only the file names use the stem made from it.
  const std::string name = bc->GetString(isLens ? kBuilderLensName : kBuilderProjectorName).GetUtf8();
  const std::string stem = SafeFileStemOfString(name);
  if (stem.empty()) {
    ShowFailure({"The " + kind + " preset was not saved: \"" + nameLabel + "\" is empty.",
                 "The file is named after it. Fill it in, then press Save again."});
    return;
  }

  // The longest file name is the stem with ".json" or ".png"; a longer one is refused by the
  // file system, which is not a matter of rights.
  constexpr std::size_t kMaxFileName = 255;
  // Both extensions take five bytes, so a stem of 250 bytes passes and one of 251 is refused.
  if (stem.size() + 5 > kMaxFileName) {
    ShowFailure({"The " + kind + " preset was not saved: \"" + nameLabel + "\" is too long for a file name (" +
                     std::to_string(stem.size()) + " bytes, at most " + std::to_string(kMaxFileName - 5) + ").",
                 "Shorten it, then press Save again."});
    return;
  }
  const ProjectorBuilderSettings settings = ReadBuilderSettings(*bc);
  const LensPose pose = ResolveModelPlacementCm(settings);
  const Filename json = folder + Filename(std::filesystem::path(stem + ".json"));
  constexpr std::size_t kMaxPath = 4095;
  // The longest path accepted is 4094 bytes. The texture's path is equally long, so this check
  // covers both files.
  if (json.GetString().GetUtf8().size() + 1 > kMaxPath) {
    ShowFailure({"The " + kind + " preset was not saved: the path of its file is too long.", ShownPath(json),
                 "Choose a folder with a shorter path in \"Save Folder\", or a shorter name."});
    return;
  }
  const std::string text = common_drave::ProceduralPresetToJson(BuilderPreset(settings, pose, isLens, name));
  const std::string cannotWrite =
      "Check that you are allowed to write in this folder and that the file is not open elsewhere.";
  // Replaced whole or not at all: a failed write keeps an earlier preset of the name.
  if (!ReplaceHostFile(json, text)) {
    ShowFailure({"The " + kind + " preset was not saved: the file could not be written.",
                 ShownPath(json), cannotWrite});
    return;
  }
  std::string status = "Saved " + json.GetString().GetUtf8();
  if (!isLens) {
    const Filename png = folder + Filename(std::filesystem::path(stem + ".png"));
    // The JSON is already in place here, so a failure leaves the preset without a newly written
    // texture, and the return skips the status update below.
    if (!SaveCasingTexturePng(png, settings, MountOf(pose))) {
      ShowFailure({"The projector preset was saved, but its texture could not be written.",
                   ShownPath(png), cannotWrite});
      return;
    }
    status += " and " + stem + ".png";
  }
  bc->SetString(statusId, String(status));
  StatusSetText(String(status));
  op->SetDirty(kDirtyDescription);
  EventAdd(0);
}

bool ProjectorBuilderCasingName(BaseObject* op, String* name) {
  // The type is tested first, because the same parameter ids could mean something else on another
  // object.
  const BaseContainer* bc = op && op->GetType() == kProjectorBuilderId ? op->GetDataInstance() : nullptr;
  if (!bc || !name) return false;
  const ProjectorBuilderSettings settings = ReadBuilderSettings(*bc);
  *name = ComposeCustomCasingName(settings, MountOf(ResolveModelPlacementCm(settings)));
  return true;
}

std::string SafeFileStemOfString(const std::string& text) { return common_drave::SafeFileStem(text); }

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* ProjectorBuilder::Alloc(GeListNode*) { return NewObjClear<ProjectorBuilder>(); }

bool ProjectorBuilder::Init(GeListNode* node, bool) {
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  const common_drave::CustomProjectorFields f = common_drave::InitCustomProjectorFields();
  bc->SetString(kBuilderProjectorName, String("Custom Projector"));
  bc->SetString(kBuilderLensName, String("Custom Lens"));
  bc->SetFloat(kBuilderBodyWidth, RoundedCentimetres(f.body_width));
  bc->SetFloat(kBuilderBodyHeight, RoundedCentimetres(f.body_height));
  bc->SetFloat(kBuilderBodyDepth, RoundedCentimetres(f.body_depth));
  bc->SetFloat(kBuilderMountX, RoundedCentimetres(f.lens_mount_x));
  bc->SetFloat(kBuilderMountY, RoundedCentimetres(f.lens_mount_y));
  bc->SetFloat(kBuilderLensDiameter, RoundedCentimetres(f.lens_diameter));
  bc->SetFloat(kBuilderLensL1, RoundedCentimetres(f.lens_l1));
  bc->SetFloat(kBuilderLensL2, RoundedCentimetres(f.lens_l2));
  bc->SetFloat(kBuilderLensL3, RoundedCentimetres(f.lens_l3));
  bc->SetInt32(kBuilderLensType, f.lens_type == 1 || f.lens_type == 2 ? f.lens_type : 0);
  // The field is in degrees and the parameter in radians: 90 is stored as about 1.571, and
  // ReadBuilderSettings converts it back.
  bc->SetFloat(kBuilderLensRotation, f.lens_rotation_deg * std::numbers::pi / 180);
  return true;
}

bool ProjectorBuilder::Message(GeListNode* node, Int32 type, void* data) {
  auto* op = static_cast<BaseObject*>(node);
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (type == kMsgDescriptionCommand && bc && data) {
    const Int32 pressed = static_cast<const DescriptionCommand*>(data)->id.GetFirstId();
    if (pressed == kBuilderSaveProjector || pressed == kBuilderSaveLens) {
      SaveBuilderPreset(op, pressed == kBuilderSaveLens);
      return true;
    }
  } else if ((type == kMsgDescriptionPostSetParameter || type == kMsgMenuPrepare) && bc && GeIsMainThread()) {
    // The menu message brings the document in its data, while a parameter change uses the document
    // that holds the object. With no document, no material is made.
    BaseDocument* doc = type == kMsgMenuPrepare ? static_cast<BaseDocument*>(data) : op->GetDocument();
    if (doc) {
      const ProjectorBuilderSettings settings = ReadBuilderSettings(*bc);
      // Done here because the host creates materials on its main thread only, while the object
      // build may run on a worker thread. The message still goes on to the base class.
      FindOrCreateCasingMaterial(doc, settings, MountOf(ResolveModelPlacementCm(settings)));
    }
  }
  return ObjectData::Message(node, type, data);
}

bool ProjectorBuilder::GetDDescription(const GeListNode* node, Description* description, Int32& flags) const {
  if (!description || !description->LoadDescription(kProjectorBuilderId)) return false;
  flags |= kDescFlagsDescLoaded;
  const BaseContainer* bc = node ? static_cast<const BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (bc) {
    // Type 0 hides all three parameters below, type 1 shows L2 and the rotation but not L3, and
    // type 2 shows them all.
    const Int32 lensType = bc->GetInt32(kBuilderLensType);
    SetDescriptionHidden(description, kBuilderLensL2, lensType == 0);
    SetDescriptionHidden(description, kBuilderLensL3, lensType != 2);
    SetDescriptionHidden(description, kBuilderLensRotation, lensType == 0);
  }
  return true;
}

BaseObject* ProjectorBuilder::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  if (!op->CheckCache(hh) && !op->IsDirty(kDirtyData)) return op->GetCache();
  const BaseContainer* bc = op->GetDataInstance();
  if (!bc) return nullptr;
  const ProjectorBuilderSettings settings = ReadBuilderSettings(*bc);
  const LensPose pose = ResolveModelPlacementCm(settings);
  // Body and lens are shifted by the same offset, which brings the light exit to the null's
  // origin: an exit point of (0, 5, 60) gives (0, -5, -60).
  const Vector offset = -pose.exit_point;

  BaseObject* root = BaseObject::Alloc(kObjectNull);
  if (!root) return nullptr;
  root->SetName(bc->GetString(kBuilderProjectorName));
  root->GetDataInstance()->SetInt32(kNullDisplay, 14);

  BaseObject* body = MakeBodyMesh(Vector(settings.body_width, settings.body_height, settings.body_depth), offset);
  // Remembers whether the real mesh was built, since the cube that replaces a missing one gets
  // neither the casing material nor the white colour here.
  const bool mesh = body != nullptr;
  if (!body) body = MakeBodyCube(settings, offset);
  if (body) {
    body->SetName("Body");
    body->InsertUnderLast(root);
    if (mesh) {
      // Materials are made on the main thread (the messages); the build only looks one up.
      BaseDocument* doc = op->GetDocument();
      // The name is composed from the current settings, so until Message has made the material for
      // them the search finds nothing and the body is shown white.
      BaseMaterial* casing =
          doc ? doc->SearchMaterial(ComposeCustomCasingName(settings, MountOf(pose))) : nullptr;
      if (casing)
        AttachMaterialTag(body, casing, String(), nullptr);
      else
        SetDisplayColour(body, kWhiteCasing);
    }
  }
  if (BaseObject* lens = MakeLensGeneratorChild(settings, pose, offset)) {
    lens->SetName(bc->GetString(kBuilderLensName));
    lens->InsertUnderLast(root);
  }
  return root;
}

}  // namespace cinema
