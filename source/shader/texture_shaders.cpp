#include "shader/texture_shaders.h"

#include "cinema/plugins.h"
#include "main/pending_plugins.h"
#include "main/plugin_ids.h"
#include "ui/command_icons.h"

namespace talvo {

using namespace cinema;

bool RegisterTestPatternShader() {
  return RegisterShaderPlugin(kTestPatternShaderId, "Test Pattern", 0, PendingNodeData<ShaderData>::Alloc,
                              "Xtestpattern", GetCommandIcon(kIconTestPattern).get(), 0);
}

bool RegisterProjectorTextureShader() {
  return RegisterShaderPlugin(kProjectorTextureShaderId, "Projector DB Texture", 0,
                              PendingNodeData<ShaderData>::Alloc, "Xprojectortexture",
                              GetCommandIcon(kIconDatabaseTexture).get(), 0);
}


}  // namespace talvo
