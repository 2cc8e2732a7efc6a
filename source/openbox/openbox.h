// The OpenBox object.
#pragma once

namespace talvo {

bool RegisterOpenBoxObject();

}  // namespace talvo
