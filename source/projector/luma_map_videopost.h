// Registration of the Luma Map video post.
#pragma once

namespace talvo {

bool RegisterLumaMapVideoPost();

}  // namespace talvo
