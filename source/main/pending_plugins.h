// Minimal plug-in classes for plug-ins whose subsystem is not built yet: they register with
// their identifier, name and flags and do nothing else.
#pragma once

#include <memory>
#include <string>

#include "cinema/console.h"
#include "cinema/container.h"
#include "cinema/hyperfile.h"
#include "cinema/memory.h"
#include "cinema/node_data.h"

namespace talvo {

// Node data that keeps the host's defaults in every slot.
template <class Base>
class PendingNodeData : public Base {
 public:
  static cinema::NodeData* Alloc(cinema::GeListNode*) { return cinema::NewObjClear<PendingNodeData<Base>>(); }
};

// A command that tells the user it is not in this build.
class PendingCommand : public cinema::CommandData {
 public:
  explicit PendingCommand(std::string name) : name_(std::move(name)) {}
  bool Execute(cinema::BaseDocument*) override {
    cinema::ApplicationOutput("[Projector] @ is not available in this build", name_);
    return true;
  }

 private:
  std::string name_;
};

class PendingTool : public cinema::ToolData {};

}  // namespace talvo
