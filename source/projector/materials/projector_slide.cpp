/*
 * Keeps a projector's slide material and its test card in step with the projector's settings.
 * PushCardSettings works out pixel size, ratio and label texts and hands them to
 * ApplyCardSettings, which fetches the material, has UpdateSlideMaterial pick image, card or flat
 * colour, and then fills in the card. Edits are compared with the stored values first, so a pass
 * that finds nothing different sends no update messages from here. The steps that set up the
 * material do nothing off the main thread.
 */
#include "projector/materials/projector_slide.h"

#include <algorithm>
#include <cmath>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "lenses/compose_auto_name.h"
#include "mire/card_texts.h"
#include "optics/lens/throw_rules.h"
#include "projector/conditional_setters.h"
#include "projector/projector_description.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/materials/projector_pbr_materials.h"
#include "projector/projector_prefs.h"
#include "projector/projector_state.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;

namespace {

// The shader of the material's shader tree with the identifier; null when none.
BaseShader* FindShader(BaseShader* sh, UInt64 guid) {
  // Depth first: each shader, then its children, then the next sibling. A guid of 0 finds nothing,
  // which is how an empty link comes out as null.
  for (; sh && guid; sh = sh->GetNext()) {
    if (sh->GetGUID() == guid) return sh;
    if (BaseShader* in = FindShader(sh->GetDown(), guid)) return in;
  }
  return nullptr;
}

// Gives 0 when the entry is missing or is not a link, the value FindShader treats as no shader.
UInt64 LinkedGuid(const BaseContainer* bc, Int32 id) {
  const GeData* d = bc->GetData(id);
  return d && d->GetType() == Int32(DataType::Link) ? d->GetBaseLink().GetGuid() : 0;
}

// The first shader of the type in the material's shader list.
BaseShader* FirstShaderOfType(const BaseMaterial* mat, Int32 type) {
  for (BaseShader* sh = mat->GetFirstShader(); sh; sh = sh->GetNext())
    if (sh->GetType() == type) return sh;
  return nullptr;
}

// The material's announcement that its data changed (preview and render data follow it).
void MaterialChanged(BaseMaterial* mat) { mat->Message(kMsgUpdate); }

// Returns true only if the state really flipped, so callers can gather the results into one
// changed flag.
bool SetChannel(BaseMaterial* mat, Int32 channel, bool on) {
  if (mat->GetChannelState(channel) == on) return false;
  mat->SetChannelState(channel, on);
  return true;
}

}  // namespace

// Switches the material between its two texture slots. A call that finds everything in place sends
// no message.
void SetSlideMaterialMode(BaseMaterial* mat, bool slide_lit, double brightness) {
  if (!mat || mat->GetType() != kMaterialStandard || !GeIsMainThread()) return;
  BaseContainer* bc = mat->GetDataInstance();
  const Int32 used = slide_lit ? kSlideLitTexture : kSlideLightTexture;
  const Int32 other = slide_lit ? kSlideLightTexture : kSlideLitTexture;
  bool changed = false;
  // When the mode flips, the shader linked in the slot going out of use moves to the slot coming
  // into use, unless that one already links a shader of this material. The old slot is then
  // cleared. A link to a shader outside this material's tree is left alone.
  if (BaseShader* moved = FindShader(mat->GetFirstShader(), LinkedGuid(bc, other))) {
    if (!FindShader(mat->GetFirstShader(), LinkedGuid(bc, used))) bc->SetLink(used, moved);
    bc->SetLink(other, nullptr);
    changed = true;
  }
  // Channels 0 and 3 are off in both modes, and exactly one of 1 and 2 is on: 1 when the slide is
  // lit, 2 otherwise.
  changed |= SetChannel(mat, 0, false);
  changed |= SetChannel(mat, 3, false);
  changed |= SetChannel(mat, 2, !slide_lit);
  changed |= SetChannel(mat, 1, slide_lit);
  if (slide_lit) {
    changed |= SetIntIfChanged(mat, kSlidePreviewSize, 11);
    changed |= SetIntIfChanged(mat, kSlideLitMode, 3);
    const Vector white{1, 1, 1};
    if (!(bc->GetVector(kSlideLitColour) == white)) {
      bc->SetVector(kSlideLitColour, white);
      changed = true;
    }
    changed |= SetFloatIfChanged(mat, kSlideLitTextured, 1.0);
    changed |= SetFloatIfChanged(mat, kSlideLitBrightness, brightness);
  }
  if (changed) MaterialChanged(mat);
}

// Force is for a shader whose content changed while its link stayed the same; without it an
// unchanged link returns early and no update is sent.
void LinkSlideShader(const SlideMaterialRef& ref, BaseShader* shader, bool force) {
  if (!ref.material || !shader) return;
  BaseContainer* bc = ref.material->GetDataInstance();
  const Int32 slot = ref.slide_lit ? kSlideLitTexture : kSlideLightTexture;
  if (LinkedGuid(bc, slot) == shader->GetGUID()) {
    if (!force) return;
  } else {
    bc->SetLink(slot, shader);
  }
  shader->Message(kMsgUpdate);
  MaterialChanged(ref.material);
}

Filename GetSlideImageFile(const BaseObject* op) {
  const BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  return data ? data->GetFilename(kProjSlideFile) : Filename();
}

void UpdateSlideMaterial(BaseObject* projector, BaseMaterial* mat) {
  if (!GeIsMainThread() || !projector || !mat) return;
  const BaseContainer* data = projector->GetDataInstance();
  // Missing projector data counts as not keeping the viewport light, so the preference alone then
  // decides.
  const bool slide_lit = GetProjectorPref1050() && (!data || !data->GetBool(kProjKeepsViewportLight));
  const double brightness = data ? ProjectorBrightness(*data) : 1.0;
  // The mode is set before any linking, so that the slot written below belongs to the channel now
  // switched on.
  SetSlideMaterialMode(mat, slide_lit, brightness);
  const SlideMaterialRef ref{mat, slide_lit};
  const bool shown = data ? data->GetBool(kManagerSlide, true) : true;
  const Vector colour = data ? data->GetVector(kManagerColour, kDefaultManagerColour) : kDefaultManagerColour;
  const Filename file = GetSlideImageFile(projector);
  // An image file wins over the test card, and the flat colour is used only when the slide is not
  // shown.
  if (shown && file.IsPopulated()) {
    BaseShader* image = FirstShaderOfType(mat, kShaderBitmap);
    if (!image) {
      if (!(image = BaseShader::Alloc(kShaderBitmap))) return;
      image->SetName("Slide image");
      mat->InsertShader(image);
    }
    // A freshly made shader has no file yet, so it counts as changed too. The flag becomes the
    // force argument, because a new path leaves the link itself as it was.
    const bool changed = !(image->GetDataInstance()->GetFilename(kSlideImageFile) == file);
    if (changed) image->GetDataInstance()->SetFilename(kSlideImageFile, file);
    LinkSlideShader(ref, image, changed);
  } else if (shown) {
    // No card is created here; without one in the material the present link stays.
    if (BaseShader* card = FirstShaderOfType(mat, kTestPatternShaderId)) LinkSlideShader(ref, card, false);
  } else {
    BaseShader* flat = FirstShaderOfType(mat, kShaderColor);
    if (!flat) {
      if (!(flat = BaseShader::Alloc(kShaderColor))) return;
      flat->SetName("Slide colour");
      mat->InsertShader(flat);
    }
    BaseContainer* s = flat->GetDataInstance();
    bool force = false;
    // Colour and brightness are tested together, so a brightness other than 1 is reset even when
    // the colour already matches.
    if (!(s->GetVector(kSlideColourValue) == colour) || s->GetFloat(kSlideColourBrightness) != 1.0) {
      s->SetVector(kSlideColourValue, colour);
      s->SetFloat(kSlideColourBrightness, 1.0);
      force = true;
    }
    LinkSlideShader(ref, flat, force);
  }
}

// All parts stay empty for a null container, a model of 0 or less, or an unavailable database.
ProjectorLabel ProjectorLabelParts(const BaseContainer* data) {
  const int32_t model = data ? data->GetInt32(kProjModel) : 0;
  if (model <= 0) return {};
  const auto db = AcquireSharedProjectorDatabase().database;
  if (!db) return {};
  const common_drave::AutoName name = common_drave::ComposeAutoName(*db, model, data->GetInt32(kProjLens));
  return {name.head, name.model, name.lens};
}

String ComposeFileNameText(const String& object_name, const String& model) {
  return String(common_drave::mire::TextUnlessContained(object_name.GetUtf8(), model.GetUtf8()));
}

void PushCardSettings(ProjectorGenerator* record, BaseObject* op, BaseDocument* given) {
  BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  BaseDocument* doc = given ? given : op ? op->GetDocument() : nullptr;
  if (!data || !doc) return;
  // These values stand when the projector's state is absent, not loaded or has no model; a ratio
  // of 0 by 0 means none is given.
  Int32 width = 1920, height = 1080, aspect_w = 0, aspect_h = 0, pixel_scale = 1;
  String lens, model;
  // A custom matrix takes only its two sides from the data: ratio, lens and model texts stay empty
  // and the pixel scale stays 1.
  if (data->GetInt32(kProjSource) != 0) {
    width = CustomMatrixSide(*data, kProjCustomMatrixW);
    height = CustomMatrixSide(*data, kProjCustomMatrixH);
    if (width < 2) width = 1;
    if (height < 2) height = 1;
  } else {
    const std::shared_ptr<const ProjectorState> state =
        record ? record->ResolveState(data) : GetDatabaseProjectorState(op);
    if (state && state->loaded && state->model_id > 0) {
      width = state->matrix_width < 2 ? 1 : state->matrix_width;
      height = state->matrix_height < 2 ? 1 : state->matrix_height;
      aspect_w = state->image_ratio_h;
      aspect_h = state->image_ratio_v;
      pixel_scale = common_drave::ProjectorPixelScale(true, state->quad_pixel_drive, data->GetBool(kProjQuadPixel));
    }
    const ProjectorLabel label = ProjectorLabelParts(data);
    model = String(label.model);
    lens = String(label.lens);
  }
  // The scale is already multiplied into the size, so 1 is passed on as the card's own scale. With
  // a scale of 2, 1920 x 1080 arrives as 3840 x 2160; passing 2 as well would count it twice.
  ApplyCardSettings(op, doc, width * pixel_scale, height * pixel_scale, aspect_w, aspect_h, lens, model, 1);
}

// Covers the given object, its following siblings and everything below them, children before their
// parent. Null ends the recursion.
void PushCardSettingsInHierarchy(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    PushCardSettingsInHierarchy(op->GetDown());
    if (op->GetType() == kProjectorGeneratorId)
      PushCardSettings(op->GetNodeData<ProjectorGenerator>(), op, nullptr);
  }
}

void ApplyCardSettings(BaseObject* op, BaseDocument* doc, Int32 width, Int32 height, Int32 aspect_w, Int32 aspect_h,
                       const String& lens, const String& model, Int32 pixel_scale) {
  if (!GeIsMainThread() || !op || !doc) return;
  BaseMaterial* mat = GetOrCreateSlideMaterial(op, doc);
  if (!mat) return;
  const String name = SlideMaterialName(op);
  if (mat->GetName() != name) mat->SetName(name);
  // Runs before the card is looked up, so image and flat colour are kept up to date even in a
  // material without a card.
  UpdateSlideMaterial(op, mat);
  BaseShader* card = FirstShaderOfType(mat, kTestPatternShaderId);
  if (!card) return;
  const Int32 before = card->GetDataInstance()->GetInt32(kCardLayoutVersion);
  // Must come before the new size is written below: the upgrade converts the old name size with
  // the width and height still stored in the card.
  UpgradeCardLayout(card);
  // Starts as changed if the upgrade moved the version, so an upgrade alone still triggers the
  // update messages.
  ChangedParameters p{card, card->GetDataInstance()->GetInt32(kCardLayoutVersion) != before};
  const BaseContainer* data = op->GetDataInstance();
  p.SetData(kCardName, GeData(op->GetName()));
  p.SetData(kCardModel, GeData(ComposeFileNameText(op->GetName(), model)));
  p.SetData(kCardLens, GeData(lens));
  // Sizes below 2 are stored as 1, and ratio sides below 1 as 0.
  p.SetData(kCardDisplayWidth, GeData(width < 2 ? 1 : width));
  p.SetData(kCardDisplayHeight, GeData(height < 2 ? 1 : height));
  p.SetData(kCardRatioWidth, GeData(aspect_w < 1 ? 0 : aspect_w));
  p.SetData(kCardRatioHeight, GeData(aspect_h < 1 ? 0 : aspect_h));
  p.SetData(kCardPixelScale, GeData(pixel_scale < 2 ? 1 : pixel_scale));
  p.SetData(kCardBackground, GeData(data ? data->GetVector(kProjColour, Vector{1, 1, 1}) : Vector{1, 1, 1}));
  p.SetData(kCardImageFile, GeData(GetProjectorPref1180()));
  p.SetData(kCardImageValue, GeData(Float(GetProjectorPref1182())));
  p.SetData(kCardTextScale, GeData(Float(GetProjectorPref1183())));
  if (!p.changed) return;
  card->Message(kMsgUpdate);
  MaterialChanged(mat);
}

void UpgradeCardLayout(BaseShader* shader) {
  BaseContainer* bc = shader ? shader->GetDataInstance() : nullptr;
  if (!bc || bc->GetInt32(kCardLayoutVersion) > 1) return;
  const BaseContainer* kept = KeptTestCardDefaults();
  const BaseContainer none;
  // Without kept defaults an empty container stands in, so the lookups below find nothing and the
  // card keeps its values.
  const BaseContainer& defaults = kept ? *kept : none;
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6; };
  if (bc->Contains(kCardLegacyNameSize)) {
    const double legacy = bc->GetFloat(kCardLegacyNameSize, 0.12);
    const double w = std::max(bc->GetFloat(kCardDisplayWidth, 1920), 1.0);
    const double h = std::max(bc->GetFloat(kCardDisplayHeight, 1080), 1.0);
    // Rescales the legacy size by the display's proportions, capped at 1: 0.12 at 1920 x 1080
    // gives 0.12 * 0.63 * 1.778, about 0.134. The floor of 1 on both sides prevents a division by
    // zero.
    const double height = std::min(1.0, legacy * 0.63 * w / h);
    // Absent coordinates read as the old defaults, so a name that was never moved counts as being
    // in the old place.
    const bool old_place = near(bc->GetFloat(kCardNameX, 0.08), 0.08) && near(bc->GetFloat(kCardNameY, 0.04), 0.04);
    // A moved name keeps its position and only has its size converted. One in the old place takes
    // the default position, and its size is converted only if it differed from 0.12.
    if (!old_place) {
      bc->SetFloat(kCardNameHeight, height);
    } else {
      for (Int32 id : {kCardNameX, kCardNameY})
        if (const GeData* d = defaults.GetData(id)) bc->SetData(id, *d);
      if (!near(legacy, 0.12)) bc->SetFloat(kCardNameHeight, height);
    }
  }
  // All three lens values must still be at their old defaults; one altered value keeps the whole
  // set.
  if (near(bc->GetFloat(kCardLensX, 0.96), 0.96) && near(bc->GetFloat(kCardLensY, 0.06), 0.06) &&
      near(bc->GetFloat(kCardLensSize, 0.05), 0.05))
    for (Int32 id : {kCardLensX, kCardLensY, kCardLensSize})
      if (const GeData* d = defaults.GetData(id)) bc->SetData(id, *d);
  // Stamped even when no value above was replaced; ApplyCardSettings compares this number to see
  // whether an upgrade took place.
  bc->SetInt32(kCardLayoutVersion, kCardLayoutCurrent);
}

}  // namespace talvo
