// The attribute manager: the parameter page of the selected objects. Its rows come from the
// first object's description; an entry whose custom interface is registered is shown by that
// interface, handed the value of every selected object as one tri-state, and the values the
// interface reports back are written to every selected object.
#pragma once

#include <string>
#include <vector>

#include "cinema/container.h"
#include "cinema/custom_gui.h"

namespace cinema {

class BaseBitmap;
class BaseObject;

// One visible row of a page, in description order.
struct AttributeRow {
  DescID id;
  Int32 depth = 0;  // groups enclosing it
  Int32 type = 0;   // the entry's data type (kDescDataType)
  std::string label;
  std::string value;  // the value as text (entries that take values)
  bool enabled = true;
  Int32 gui = 0;  // the registered custom interface that shows it; 0 for none
};

// The visible rows of the object's page (layout groups without a title are left out). False
// without an object or a description.
CINEMA_API bool ListAttributeRows(BaseObject* op, std::vector<AttributeRow>* rows);

class CINEMA_API AttributeManager {
 public:
  explicit AttributeManager(Int32 width = 440);
  ~AttributeManager();
  AttributeManager(const AttributeManager&) = delete;
  AttributeManager& operator=(const AttributeManager&) = delete;

  // The tabs shown, by the labels of their top-level groups; none shows the whole page. Takes
  // effect at the next Show.
  void SetTabs(std::vector<std::string> labels) { tabs_ = std::move(labels); }
  // Shows the page of the objects (the first one's description): makes the interfaces and
  // hands them the values. False without objects or a description.
  bool Show(const std::vector<BaseObject*>& objects);
  // Hands every interface the objects' current values again.
  void Refresh();
  // The interface showing the entry; null when there is none.
  iCustomGui* FindGadget(Int32 id) const;
  // The rows shown; a value that differs between the objects reads "<<Multiple Values>>".
  const std::vector<AttributeRow>& Rows() const { return rows_; }
  // Layout requests (fLAY) and values written back since Show.
  Int32 LayoutRequests() const { return layout_requests_; }
  Int32 ValuesWritten() const { return values_written_; }
  // The action messages the interfaces sent since Show, in order.
  const std::vector<BaseContainer>& ActionMessages() const { return actions_; }

  // The page as a picture: a title, the rows with labels and values, and each interface as it
  // draws itself at its height. Null when nothing is shown; the caller frees it.
  BaseBitmap* Draw();
  // Where the last Draw put the entry's interface (page pixels); false when it drew none.
  bool GetGadgetPlace(Int32 id, GadgetRect* place) const;

 private:
  struct Gadget {
    Int32 id = 0;
    CustomGuiData* plugin = nullptr;
    const CustomGuiLibrary* library = nullptr;
    CDialog* handle = nullptr;
    iCustomGui* gui = nullptr;
    GadgetRect place{};
    bool placed = false;
  };
  void Clear();
  bool OnGadgetMessage(Int32 id, const BaseContainer& msg);
  TriState<GeData> ValueOf(Int32 id) const;

  Int32 width_;
  std::vector<std::string> tabs_;
  std::vector<BaseObject*> objects_;
  std::vector<AttributeRow> rows_;
  std::vector<Gadget> gadgets_;
  Int32 layout_requests_ = 0;
  Int32 values_written_ = 0;
  std::vector<BaseContainer> actions_;
};

}  // namespace cinema
