// The Lens Generator object.
#pragma once

namespace talvo {

bool RegisterLensGeneratorObject();

}  // namespace talvo
