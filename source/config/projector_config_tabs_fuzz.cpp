// Fuzzes the tab toggles as the configuration window reads them from scene texts: for every
// object, the toggles read from its parameters, written to a container and read again are
// the same, whatever the stored mask and switches hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "cinema/document.h"
#include "cinema/scene_file.h"
#include "config/projector_config_fields.h"

namespace {

void CheckObjects(cinema::BaseObject* op) {
  for (; op; op = op->GetNext()) {
    if (const cinema::BaseContainer* bc = op->GetDataInstance()) {
      std::map<cinema::Int32, bool> read, again;
      talvo::ReadTabsFromContainer(*bc, read);
      if (read.size() != talvo::TabTable().size()) std::abort();
      cinema::BaseContainer written;
      talvo::WriteTabsToContainer(read, written);
      talvo::ReadTabsFromContainer(written, again);
      if (again != read) std::abort();
    }
    CheckObjects(op->GetDown());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  cinema::BaseDocument* doc =
      cinema::LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) return 0;
  CheckObjects(doc->GetFirstObject());
  cinema::BaseDocument::Free(doc);
  return 0;
}
