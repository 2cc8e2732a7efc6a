#pragma once

// Readable values in test failure messages.

#include <ostream>

#include "mathematics/matrix4x4.h"
#include "mathematics/vector3d.h"

namespace common_drave {

inline void PrintTo(const Vector3D& v, std::ostream* os) { *os << v.ToString(); }
inline void PrintTo(const Matrix4x4& m, std::ostream* os) { *os << m.ToString(); }

}  // namespace common_drave
