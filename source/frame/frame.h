// The Frame object.
#pragma once

namespace talvo {

bool RegisterFrameObject();

}  // namespace talvo
