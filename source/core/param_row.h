// A parameter of a plug-in object as its description resource carries it.
#pragma once

#include "cinema/types.h"

namespace talvo {

struct ParamRow {
  cinema::Int32 id = 0;
  cinema::Int32 type = 0;  // a cinema::DataType or a cinema::kDescType... kind
};

}  // namespace talvo
