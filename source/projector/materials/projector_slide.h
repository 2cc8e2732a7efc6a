// The projector's slide material: self-lit slide mode or light mode, the shader that feeds it
// (the slide image, the slide colour or the Test Pattern card), and the push of the
// projector's name, model, lens, resolution, aspect and colour into the card.
#pragma once

#include <string>

#include "cinema/document.h"
#include "shader/card_parameters.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Parameters of the slide material (the host's standard material) set here.
enum : cinema::Int32 {
  kSlideLitTexture = 8002,    // the slide's shader in slide-lit mode
  kSlideLightTexture = 8003,  // the slide's shader in light mode
  kSlidePreviewSize = 500,
  kSlideLitColour = 2300,
  kSlideLitBrightness = 2301,
  kSlideLitTextured = 2302,
  kSlideLitMode = 2303,
};
// Shaders that feed the slide and their parameters.
enum : cinema::Int32 {
  kSlideImageFile = 1000,    // bitmap shader (5833)
  kSlideColourValue = 1000,  // colour shader (5832)
  kSlideColourBrightness = 1001,
};
// Further card settings of the Test Pattern shader that the projector writes or reads.
enum : cinema::Int32 {
  kCardBackground = 1012,
  kCardNameX = 1074,
  kCardNameY = 1075,
  kCardRatioWidth = 1085,
  kCardRatioHeight = 1086,
  kCardPixelScale = 1087,
  kCardLens = 1121,
  kCardLensX = 1122,
  kCardLensY = 1123,
  kCardLegacyNameSize = 1130,
  kCardLensSize = 1140,
  kCardModel = 1181,
  kCardNameHeight = 1188,
  kCardTextScale = 1192,
  kCardImageFile = 1251,
  kCardImageValue = 1254,
};
inline constexpr cinema::Int32 kCardLayoutCurrent = 2;

// The slide material and the mode it is switched to.
struct SlideMaterialRef {
  cinema::BaseMaterial* material = nullptr;
  bool slide_lit = false;
};

// Switches the material (standard materials only, main thread only) to slide-lit mode (the
// slide glows: luminance channel, shader in 8002) or light mode (the slide filters the
// projector's light: transparency channel, shader in 8003), moving the linked shader along.
void SetSlideMaterialMode(cinema::BaseMaterial* material, bool slide_lit, double brightness);
// Links the shader in the mode's slot; an unchanged link is only announced again when forced.
void LinkSlideShader(const SlideMaterialRef& ref, cinema::BaseShader* shader, bool force);
// The projector's slide image file (4012); empty without a container.
cinema::Filename GetSlideImageFile(const cinema::BaseObject* op);
// Mode and shader of the projector's slide material from the light budget, the brightness and
// the manager row: the slide image, the card, or the flat colour when the slide is hidden.
void UpdateSlideMaterial(cinema::BaseObject* projector, cinema::BaseMaterial* material);

// The card push for one projector (main thread): the slide material made or found, its mode
// and shader updated, and the card given the projector's texts and resolution. Without a
// document the object's own is used.
void PushCardSettings(cinema::ProjectorGenerator* record, cinema::BaseObject* op, cinema::BaseDocument* doc);
// The push for every projector from op on: children first, then the next sibling.
void PushCardSettingsInHierarchy(cinema::BaseObject* op);
void ApplyCardSettings(cinema::BaseObject* op, cinema::BaseDocument* doc, cinema::Int32 width, cinema::Int32 height,
                       cinema::Int32 aspect_width, cinema::Int32 aspect_height, const cinema::String& lens,
                       const cinema::String& model, cinema::Int32 pixel_scale);
// Moves a card of an old layout (1190 below 2) to the current one.
void UpgradeCardLayout(cinema::BaseShader* shader);

// The automatic name's head, model and lens parts of a database projector (model 1002 above 0
// with the shared database open); three empty texts otherwise.
struct ProjectorLabel {
  std::string head, model, lens;
};
ProjectorLabel ProjectorLabelParts(const cinema::BaseContainer* data);
// The model text, or an empty text when the object's name already contains it.
cinema::String ComposeFileNameText(const cinema::String& object_name, const cinema::String& model);

}  // namespace talvo
