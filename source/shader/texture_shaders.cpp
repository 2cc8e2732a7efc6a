/*
 * Registers two shaders with the host, each with its own identifier, allocator and icon, and
 * passes the host's answer back so that the caller can see whether the registration succeeded.
 */
#include "shader/texture_shaders.h"

#include "cinema/plugins.h"
#include "core/command_icons.h"
#include "core/plugin_ids.h"
#include "shader/projector_texture_shader.h"
#include "shader/test_pattern_shader.h"

namespace talvo {

using namespace cinema;

bool RegisterTestPatternShader() {
  return RegisterShaderPlugin(kTestPatternShaderId, "Test Pattern", 0, TestPatternShader::Alloc, "Xtestpattern",
                              GetCommandIcon(kIconTestPattern).get(), 0);
}

bool RegisterProjectorTextureShader() {
  return RegisterShaderPlugin(kProjectorTextureShaderId, "Projector DB Texture", 0, ProjectorTextureShader::Alloc,
                              "Xprojectortexture", GetCommandIcon(kIconDatabaseTexture).get(), 0);
}
}  // namespace talvo
