/*
 * Stores a build's matrix together with the flag marking it valid.
 */
#include "projector/projector_build_memory.h"

namespace talvo {

void ProjectorBuildMemory::RememberBuildMatrix(const cinema::Matrix& mg) {
  last_build_matrix = mg;
  last_build_valid = true;
}

}  // namespace talvo
