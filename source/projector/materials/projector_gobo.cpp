/*
 * Bakes a shader's card into square textures on the RAM disk and caches their paths by mode. A
 * request runs under one mutex: a hit returns a stored path, a miss draws a bitmap, saves it under
 * a new name and only then updates the cache. An edited viewport card is first baked small and its
 * projector queued; the flush timer later marks queued projectors dirty, so that their next
 * request, with the card now unchanged, bakes at the full edge.
 */
#include "projector/materials/projector_gobo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cinema/files.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "shader/test_pattern_shader.h"
#include "shader/texture_ram_disk.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr UInt32 kQuietMs = 500;      // edits further apart than this bake at the full edge
constexpr UInt32 kFlushRearmMs = 515;  // the flush waits until this long after the last quick bake
constexpr std::size_t kRenderCacheSize = 128;
constexpr Int32 kDirtyDataAndCache = 20;

struct Entry {
  BaseContainer settings;  // the card's settings when it was baked
  common_drave::mire::GoboSquare window;
  Int32 baked_edge = 0;
  String file;  // name on the RAM disk; empty before the first bake
  String path;
  Int32 requested_edge = 0;
};

using ViewKey = std::tuple<UInt64, UInt64, Int32>;  // document, projector, slot
using ObjectKey = std::pair<UInt64, UInt64>;       // document, projector

// The mutex guards all the other fields. It is not recursive, so code that holds it must not call
// a function here that locks it.
struct GoboState {
  std::mutex mutex;
  std::map<ViewKey, Entry> viewport;
  std::vector<Entry> render;  // least recently used first
  std::set<ObjectKey> pending;
  // While true, further quick bakes leave the timer alone instead of pushing the flush back.
  bool flush_armed = false;
  TimerHandle flush_timer = 0;
  UInt32 last_quick_bake = 0;  // 0: never
  int bake_counter = 0;
  bool old_files_cleaned = false;
};

GoboState& Gobos() {
  static GoboState state;
  return state;
}

bool FileExists(const Entry& e) { return e.file.IsPopulated() && RamDiskTextureExists(e.file); }

// Render names carry no projector or slot because render entries are matched by content alone. The
// counter, shared by both modes, keeps names distinct.
String FileName(bool render, UInt64 object, Int32 slot, int counter) {
  std::string name = "gobo_";
  if (!render) {
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(object));
    name += std::string(id) + "_" + std::to_string(slot) + "_";
  }
  name += render ? "render_" : "view_";
  name += std::to_string(counter) + (render ? ".png" : ".tif");
  return String(name);
}

// Arms the flush timer; the caller holds the mutex.
bool ArmFlush(GoboState& g, UInt32 delay_ms) {
  // Cancelling first leaves at most one flush timer outstanding.
  if (g.flush_timer) CancelTimer(g.flush_timer);
  g.flush_timer = ScheduleTimer(delay_ms * 0.001, [] { FlushGoboRebuilds(); });
  return g.flush_timer != 0;
}

}  // namespace

bool RenderGoboTexture(const GoboRequest& request, BaseShader* shader, double aspect,
                       const common_drave::mire::GoboSquare& window, Int32 requested_edge, String* out_path) {
  if (!request.projector || !request.document || !shader || !out_path || requested_edge < 1) return false;
  const BaseContainer settings = *shader->GetDataInstance();
  GoboState& g = Gobos();
  std::lock_guard lock(g.mutex);
  const bool render = request.mode == kGoboModeRender;
  const UInt64 doc_id = request.document->GetGUID(), object_id = request.projector->GetGUID();
  const ViewKey key{doc_id, object_id, request.slot};

  Int32 bake_edge = requested_edge;
  // Stays default for a new key: baked edge 0 and no file name, so neither reuse test below passes
  // and the first bake gets the full edge.
  Entry previous;
  if (!render) {
    auto it = g.viewport.find(key);
    if (it != g.viewport.end()) previous = it->second;
    const bool equal = previous.window == window && previous.settings == settings;
    const bool exists = FileExists(previous);
    if (previous.baked_edge == requested_edge && equal && exists) {
      *out_path = previous.path;
      return true;
    }
    const UInt32 now = GeGetTimer();
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const bool quiet = g.last_quick_bake == 0 || UInt32(now - g.last_quick_bake) >= kQuietMs;
    const bool same = equal && previous.requested_edge == requested_edge && exists;
    // For a requested edge of 1024 baked at 256, an unchanged card gets the small file at 200 ms;
    // from 500 ms on it falls through and is baked at 1024.
    if (same && previous.baked_edge < previous.requested_edge && !quiet) {
      *out_path = previous.path;  // the quick bake serves while the editing goes on
      return true;
    }
    const Int32 quick = std::max(requested_edge / 4, 256);
    // A changed entry is baked quick even after a long pause. An edge of 4096 gives 1024 and 1100
    // gives 275, while 256 is not reduced and takes the full bake at once.
    if (previous.file.IsPopulated() && !same && quick < requested_edge) {
      // Zero is reserved for "never", so a timer reading of 0 is stored as 1.
      g.last_quick_bake = now ? now : 1;
      // The slot is left out: one mark on the projector serves all its slots, and repeated quick
      // bakes queue it once.
      g.pending.insert({doc_id, object_id});
      if (!g.flush_armed) g.flush_armed = ArmFlush(g, kQuietMs);
      bake_edge = quick;
    }
  } else {
    for (auto it = g.render.begin(); it != g.render.end(); ++it) {
      if (it->requested_edge != requested_edge || !(it->window == window) || !(it->settings == settings) ||
          !FileExists(*it))
        continue;
      Entry used = std::move(*it);
      // Erasing invalidates the iterator, so the loop must end here; pushing the entry to the back
      // makes it the most recently used.
      g.render.erase(it);
      *out_path = used.path;
      g.render.push_back(std::move(used));
      return true;
    }
  }

  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return false;
  const std::array<double, 4> uv = common_drave::mire::GoboWindow(window, aspect);
  const bool baked =
      bmp->Init(bake_edge, bake_edge, 24) == kImageOk && TestPatternBakeRegion(shader, bmp, uv[0], uv[1], uv[2], uv[3]);
  if (!baked) {
    BaseBitmap::Free(bmp);
    return false;
  }
  // Has to come before the save: new files also start with "gobo_" and would be deleted too if
  // they were written to this folder.
  if (!g.old_files_cleaned) {
    g.old_files_cleaned = true;
    const Filename startup = GeGetStartupWritePath();
    std::error_code ec;
    if (startup.IsPopulated() && std::filesystem::is_directory(startup.GetPath() / "talvo_gobo", ec))
      DeleteOldGoboFiles(Filename(startup.GetPath() / "talvo_gobo"));
  }
  // The counter moves on even if the save fails. A fresh name means the previous entry's file is
  // not overwritten and stays usable until the new one is stored.
  const String name = FileName(render, object_id, request.slot, ++g.bake_counter);
  Filename path;
  const bool saved = SaveTextureToRamDisk(bmp, name, render ? kFilterPng : kFilterTiff, &path);
  BaseBitmap::Free(bmp);
  if (!saved) return false;

  Entry entry{settings, window, bake_edge, name, path.GetString(), requested_edge};
  if (!render) {
    if (previous.file.IsPopulated() && previous.file != name) DeleteRamDiskTexture(previous.file);
    g.viewport[key] = std::move(entry);
  } else {
    g.render.push_back(std::move(entry));
    // The new entry is already in, so the 129th pushes out the front one, the least recently used,
    // together with its file.
    if (g.render.size() > kRenderCacheSize) {
      DeleteRamDiskTexture(g.render.front().file);
      g.render.erase(g.render.begin());
    }
  }
  *out_path = path.GetString();
  return true;
}

// Takes the mutex itself, so it cannot be called where the mutex is held; ArmFlush serves there.
bool ScheduleGoboFlush(std::uint32_t delay_ms) {
  std::lock_guard lock(Gobos().mutex);
  return ArmFlush(Gobos(), delay_ms);
}

void FlushGoboRebuilds() {
  GoboState& g = Gobos();
  std::set<ObjectKey> taken;
  {
    std::lock_guard lock(g.mutex);
    const UInt32 elapsed = GeGetTimer() - g.last_quick_bake;
    // True from 500 ms on: 499 + 1 is not above 500, 500 + 1 is.
    if (elapsed + 1 > kQuietMs) {
      taken.swap(g.pending);
      g.flush_armed = false;
      if (g.flush_timer) CancelTimer(g.flush_timer);
      g.flush_timer = 0;
    } else {
      // With 200 ms elapsed the timer is set for another 315 ms. If that fails, clearing the flag
      // lets the next quick bake arm a new one.
      if (!g.flush_timer || !RearmTimer(g.flush_timer, (kFlushRearmMs - elapsed) * 0.001)) g.flush_armed = false;
      return;
    }
  }
  // The lock ended with the block above, so the scene walk and the dirty marks run without holding
  // it.
  BaseDocument* doc = GetActiveDocument();
  if (taken.empty() || !doc || !GeIsMainThread()) return;
  const UInt64 doc_id = doc->GetGUID();
  bool marked = false;
  std::vector<BaseObject*> stack;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) stack.push_back(op);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {  // depth first: an object, its children, then its next sibling
    BaseObject* op = stack.back();
    stack.pop_back();
    if (op->GetType() == kProjectorGeneratorId && taken.count({doc_id, op->GetGUID()})) {
      op->SetDirty(kDirtyDataAndCache);
      marked = true;
    }
    std::vector<BaseObject*> children;
    for (BaseObject* c = op->GetDown(); c; c = c->GetNext()) children.push_back(c);
    // Pushed in reverse so that the first child is popped first.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  if (marked) EventAdd();
}

void DeleteOldGoboFiles(const Filename& folder) {
  std::error_code ec;
  // The error_code overloads make a missing or unreadable folder end the loop instead of throwing.
  // Errors on a single file go to a separate code, so the walk continues past them.
  for (std::filesystem::directory_iterator it(folder.GetPath(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (it->is_regular_file(e) && it->path().filename().string().rfind("gobo_", 0) == 0)
      std::filesystem::remove(it->path(), e);
  }
}

void ResetGoboCaches() {
  GoboState& g = Gobos();
  std::lock_guard lock(g.mutex);
  // The files go first, while the entries still hold their names; the counter restarts below, so
  // the same names can come up again.
  for (const auto& [key, e] : g.viewport) DeleteRamDiskTexture(e.file);
  for (const Entry& e : g.render) DeleteRamDiskTexture(e.file);
  g.viewport.clear();
  g.render.clear();
  g.pending.clear();
  if (g.flush_timer) CancelTimer(g.flush_timer);
  g.flush_timer = 0;
  g.flush_armed = false;
  g.last_quick_bake = 0;
  g.bake_counter = 0;
  g.old_files_cleaned = false;
}

}  // namespace talvo
