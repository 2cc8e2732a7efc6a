// Fuzzes the gadget values' readers on whole scene texts: every value that loads is of its
// type (a Calculation Block's mode within 1..4), and the document saves and loads back with
// values that compare equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cinema/document.h"
#include "cinema/object.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "core/calc_block_data.h"
#include "ui/am_gadget_base.h"
#include "ui/am_gadget_data_classes.h"

namespace {

using namespace cinema;

bool RegisterDataClasses() {
  using namespace am_gadgets;
  return RegisterCustomDataTypePlugin(String(kInfoSheetGadget.name), 8, NewInfoSheetDataClass(), 1) &&
         RegisterCustomDataTypePlugin(String(kCalcBlockGadget.name), 8, NewCalcBlockDataClass(), 0) &&
         RegisterCustomDataTypePlugin(String(kTrScaleGadget.name), 8, NewTrScaleDataClass(), 0);
}

// Aborts on a loaded Calculation Block whose mode is outside 1..4, in any object.
void CheckValues(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    for (const auto& [id, value] : op->GetDataInstance()->Entries()) {
      if (const auto* block = static_cast<const talvo::CalcBlockData*>(
              value.GetCustomDataType(am_gadgets::kCalcBlockGadget.dataTypeId)))
        if (block->mode < 1 || block->mode > 4) std::abort();
    }
    CheckValues(op->GetDown());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = RegisterDataClasses();
  if (!registered) std::abort();
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) return 0;
  CheckValues(doc->GetFirstObject());
  std::string text;
  if (SaveDocumentToText(doc, &text, &error)) {
    BaseDocument* again = LoadDocumentFromText(text, &error);
    if (!again) std::abort();
    std::string twice;
    // Stored forms are fixed points: saving the reloaded document gives the same text.
    if (!SaveDocumentToText(again, &twice, &error) || twice != text) std::abort();
    BaseDocument::Free(again);
  }
  BaseDocument::Free(doc);
  return 0;
}
