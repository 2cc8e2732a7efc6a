// Registrations of the Test Pattern and Projector DB Texture shaders.
#pragma once

#include "shader/texture_ram_disk.h"

namespace talvo {

bool RegisterTestPatternShader();
bool RegisterProjectorTextureShader();

}  // namespace talvo
