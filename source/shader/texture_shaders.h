// Registrations of the Test Pattern and Projector DB Texture shaders, and the texture RAM disk.
#pragma once

namespace talvo {

bool RegisterTestPatternShader();
bool RegisterProjectorTextureShader();
// Releases the process-wide texture RAM disk (texture_ram_disk.h); nothing when nothing was stored.
void ReleaseTextureRamDisk();

}  // namespace talvo
