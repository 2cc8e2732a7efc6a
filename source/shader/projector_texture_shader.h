// The Projector DB Texture shader: a database texture (1000) or, in casing mode (1003 to 1005
// positive), the generic casing picture, times its colour (1001) and tint (1002).
#pragma once

#include <memory>
#include <vector>

#include "cinema/node_data.h"
#include "cinema/object.h"
#include "geometry/image_buffer.h"
#include "mire/card_sampler.h"

namespace talvo {

enum : cinema::Int32 {
  kDbTextureId = 1000,
  kDbTextureColour = 1001,
  kDbTextureTint = 1002,
  kDbTextureCasingWidth = 1003,  // metres
  kDbTextureCasingHeight = 1004,
  kDbTextureCasingDepth = 1005,
  kDbTextureMountX = 1006,
  kDbTextureMountY = 1007,
  kDbTextureLensDiameter = 1008,
  kDbTextureUnbranded = 1009,
};

class ProjectorTextureShader : public cinema::ShaderData {
 public:
  static cinema::NodeData* Alloc(cinema::GeListNode*);
  bool Init(cinema::GeListNode* node, bool is_clone_init) override;
  // Draws the casing picture or decodes the database texture; a texture that cannot be read
  // or decoded leaves the colour alone and prints "[Projector] cannot decode texture @".
  cinema::Int32 InitRender(cinema::BaseShader* sh, const cinema::InitRenderStruct& irs) override;
  void FreeRender(cinema::BaseShader* sh) override;
  cinema::Vector Output(cinema::BaseShader* sh, cinema::ChannelData* cd) override;

 private:
  std::shared_ptr<const common_drave::mire::CardSampler> picture_;
  cinema::Vector colour_{1, 1, 1};
  bool linear_ = false;
};

// The generic casing picture (8-bit grey, 2048 pixels on the longer side) of the casing
// parameters 1003 to 1009; empty when they give no casing.
common_drave::ByteImage ProjectorCasingPicture(const cinema::BaseContainer& casing);

// Through a Projector DB Texture shader allocated for the call: its casing picture of the
// container's casing parameters as 8-bit RGB, rows from the top; false when it is empty.
bool GetProjectorTextureRgb(const cinema::BaseContainer& casing, std::vector<uint8_t>& rgb, cinema::Int32& width,
                            cinema::Int32& height);

}  // namespace talvo
