// Parameter writes that leave an unchanged value alone: the value is read through the node's
// parameter interface first, and only a different value is written (marking the node changed).
#pragma once

#include "cinema/object.h"

namespace talvo {

// Writes when the value differs; true when it wrote.
bool SetIntIfChanged(cinema::BaseList2D* node, cinema::Int32 id, cinema::Int32 value);
// Writes when the value differs by at least 1e-6; true when it wrote.
bool SetFloatIfChanged(cinema::BaseList2D* node, cinema::Int32 id, double value);

// A run of writes to one node that remembers whether any was made.
struct ChangedParameters {
  cinema::BaseList2D* node = nullptr;
  bool changed = false;
  // Writes when the difference exceeds 1e-6.
  void SetFloat(cinema::Int32 id, double value);
  // Writes when the host's value equality tells them apart (also a missing value).
  void SetData(cinema::Int32 id, const cinema::GeData& value);
};

}  // namespace talvo
