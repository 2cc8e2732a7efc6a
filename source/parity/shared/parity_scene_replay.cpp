/*
 * Keeps a scene file open as the active document for as long as the object lives. The constructor
 * notes the active document before loading, and Release undoes the switch from the destructor or
 * after a failed evaluation.
 */
#include "parity/shared/parity_scene_replay.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "cinema/scene_file.h"

namespace talvo {

ParitySceneReplay::ParitySceneReplay(const std::string& path) : previous_(cinema::GetActiveDocument()) {
  std::string error;
  doc_ = cinema::LoadDocument(cinema::Filename(path.c_str()), &error);
  if (!doc_) throw std::runtime_error("cannot load " + path);
  cinema::InsertBaseDocument(doc_);
  cinema::SetActiveDocument(doc_);
  try {
    for (int i = 0; i < 4; ++i) doc_->ExecutePasses(true, true, true, 0);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the document must be released here.
    Release();
    throw;
  }
}

ParitySceneReplay::~ParitySceneReplay() { Release(); }

void ParitySceneReplay::Release() {
  cinema::KillDocument(doc_);
  doc_ = nullptr;
  // The case's document was the active one; the user's comes back, if it is still open.
  const std::vector<cinema::BaseDocument*> open = cinema::ListDocuments();
  if (previous_ && std::find(open.begin(), open.end(), previous_) != open.end()) cinema::SetActiveDocument(previous_);
}

}  // namespace talvo
