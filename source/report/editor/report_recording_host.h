// An editor host for tests: it records what the editor tells it and answers every pop-up menu
// with a preset entry, keeping the entries of each menu it was shown.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cinema/container.h"
#include "report/editor/report_editor_host.h"

namespace talvo {

class RecordingHost : public cinema::RbEditorHost {
 public:
  struct Entry {
    int32_t id;
    std::string label;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
      return out << e.id << " '" << e.label << "'";
    }
  };
  void Changed(int32_t block_id) override { changed.push_back(block_id); }
  void Action(int32_t code, int32_t key) override { actions.emplace_back(code, key); }
  void RequestFocus() override { ++focus_requests; }
  int32_t PopupMenu(const cinema::BaseContainer& menu) override {
    std::vector<Entry>& shown = menus.emplace_back();
    for (const auto& [id, value] : menu.Entries()) shown.push_back({id, value.GetString().GetUtf8()});
    return answer;
  }
  void Clear() {
    changed.clear();
    actions.clear();
    focus_requests = 0;
    menus.clear();
  }

  int32_t answer = 0;  // the entry every menu answers; 0: closed without a pick
  std::vector<int32_t> changed;
  std::vector<std::pair<int32_t, int32_t>> actions;
  int focus_requests = 0;
  std::vector<std::vector<Entry>> menus;
};

}  // namespace talvo
