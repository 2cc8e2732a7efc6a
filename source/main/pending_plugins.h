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

// A custom data type without fields.
class PendingCustomData : public cinema::CustomDataType {
 public:
  explicit PendingCustomData(cinema::Int32 type) : type_(type) {}
  cinema::Int32 GetTypeId() const override { return type_; }
  std::unique_ptr<cinema::CustomDataType> Clone() const override { return std::make_unique<PendingCustomData>(type_); }
  bool Equals(const cinema::CustomDataType& other) const override { return other.GetTypeId() == type_; }
  bool Write(cinema::HyperFile&) const override { return true; }
  bool Read(cinema::HyperFile&, cinema::Int32) override { return true; }

 private:
  cinema::Int32 type_;
};

class PendingCustomDataClass : public cinema::CustomDataTypeClass {
 public:
  explicit PendingCustomDataClass(cinema::Int32 id) : id_(id) {}
  cinema::Int32 GetId() const override { return id_; }
  std::unique_ptr<cinema::CustomDataType> AllocData() const override { return std::make_unique<PendingCustomData>(id_); }

 private:
  cinema::Int32 id_;
};

class PendingCustomGui : public cinema::CustomGuiData {
 public:
  PendingCustomGui(cinema::Int32 id, cinema::Int32 data_type) : id_(id), data_type_(data_type) {}
  cinema::Int32 GetId() const override { return id_; }
  std::vector<cinema::Int32> GetResourceDataTypes() const override { return {data_type_}; }

 private:
  cinema::Int32 id_, data_type_;
};

}  // namespace talvo
