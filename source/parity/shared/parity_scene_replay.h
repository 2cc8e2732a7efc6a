// A scene file replayed for one parity case: loaded with the host's loader, inserted into the
// document list, made active and evaluated four times; at the end killed, and the document
// that was active before made active again (also when the case throws).
#pragma once

#include <string>

#include "cinema/document.h"

namespace talvo {

class ParitySceneReplay {
 public:
  // Throws std::runtime_error "cannot load " + path when the file is missing or no scene.
  explicit ParitySceneReplay(const std::string& path);
  ~ParitySceneReplay();
  ParitySceneReplay(const ParitySceneReplay&) = delete;
  ParitySceneReplay& operator=(const ParitySceneReplay&) = delete;

  cinema::BaseDocument* document() const { return doc_; }

 private:
  void Release();

  cinema::BaseDocument* previous_;
  cinema::BaseDocument* doc_;
};

}  // namespace talvo
