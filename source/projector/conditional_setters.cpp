/*
 * Reads a parameter before writing it and skips the write when the value already matches. A null
 * node is never written, and a failed read leads to a write.
 */
#include "projector/conditional_setters.h"

#include <cmath>

namespace talvo {

using namespace cinema;

namespace {

bool Read(BaseList2D* node, Int32 id, GeData* value) { return node && node->GetParameter(DescID(id), *value); }

}  // namespace

bool SetIntIfChanged(BaseList2D* node, Int32 id, Int32 value) {
  GeData current;
  if (!node) return false;
  // Type 0 means no value is stored, so even a 0 is then written rather than taken as equal.
  if (Read(node, id, &current) && current.GetType() != 0 && current.GetInt32() == value) return false;
  return node->SetParameter(DescID(id), GeData(value));
}

bool SetFloatIfChanged(BaseList2D* node, Int32 id, double value) {
  GeData current;
  if (!node) return false;
  if (Read(node, id, &current) && current.GetType() != 0 && std::abs(current.GetFloat() - value) < 1e-6) return false;
  return node->SetParameter(DescID(id), GeData(Float(value)));
}

void ChangedParameters::SetFloat(Int32 id, double value) {
  GeData current;
  if (!node) return;
  // A NaN difference counts as unchanged here, whereas SetFloatIfChanged would write it.
  if (Read(node, id, &current) && current.GetType() != 0 && !(std::abs(current.GetFloat() - value) > 1e-6)) return;
  if (node->SetParameter(DescID(id), GeData(Float(value)))) changed = true;
}

void ChangedParameters::SetData(Int32 id, const GeData& value) {
  GeData current;
  if (!node) return;
  if (Read(node, id, &current) && current == value) return;
  // The flag is only ever raised, so it covers the whole run of writes.
  if (node->SetParameter(DescID(id), value)) changed = true;
}

}  // namespace talvo
