#include "report/document/report_storage.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <unordered_set>

namespace talvo {

using cinema::BaseContainer;
using cinema::Int32;

namespace {

constexpr Int32 kDocumentChanged = 1018;

// Report entries.
constexpr Int32 kFormat = 1, kTitle = 2, kVenue = 3, kClient = 4, kDates = 5, kVersion = 6, kSummary = 7,
                kNextId = 8, kSections = 9, kShowHeader = 10;
// Section entries.
constexpr Int32 kSectionId = 1, kSectionTitle = 2, kBlocks = 3, kReserved = 4, kNewPage = 5;
// Block entries.
constexpr Int32 kBlockId = 1, kKind = 2, kText = 3, kCaption = 4, kRatio = 5, kLayout = 6, kCameras = 7,
                kTableKind = 8, kQuality = 9, kTestPattern = 10, kVpColumns = 11, kTestPatternAll = 12, kSolo = 13,
                kSoloAll = 14, kExpandStacks = 15, kFlagShifts = 16;

template <class T, class Put>
BaseContainer WriteList(const std::vector<T>& list, Put put) {
  BaseContainer bc;
  bc.SetInt32(0, static_cast<Int32>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) put(bc, static_cast<Int32>(i + 1), list[i]);
  return bc;
}

// No stored list is read longer than this: far above what a report holds.
constexpr Int32 kMaxListLength = 1 << 16;

// The number of elements to read: the stored count, never negative and never above the
// maximum, and never past the highest element present within it, so a damaged count or a
// stray element at a huge index cannot make the reader allocate or loop for entries that are
// not there.
Int32 ListLength(const BaseContainer& list) {
  const Int32 count = std::clamp(list.GetInt32(0), 0, kMaxListLength);
  const auto& entries = list.Entries();  // ordered by identifier
  const auto past = std::upper_bound(entries.begin(), entries.end(), count,
                                     [](Int32 id, const auto& entry) { return id < entry.first; });
  return past == entries.begin() ? 0 : std::max(std::prev(past)->first, 0);
}

// The containers stored at 1 to ListLength in order, absent ones and other values skipped.
template <class Visit>
void ForEachStoredContainer(const BaseContainer& list, Visit visit) {
  const Int32 n = ListLength(list);
  for (const auto& [id, value] : list.Entries()) {
    if (id > n) break;
    if (id < 1) continue;
    if (const BaseContainer* bc = list.GetContainerInstance(id)) visit(*bc);
  }
}

std::string Text(const BaseContainer& bc, Int32 id) { return bc.GetString(id).GetUtf8(); }

void ReadBools(const BaseContainer* list, std::vector<bool>* out) {
  out->clear();
  if (!list) return;
  const Int32 n = ListLength(*list);
  out->reserve(static_cast<size_t>(n));
  for (Int32 k = 1; k <= n; ++k) out->push_back(list->GetBool(k));
}

RbBlock ReadBlock(const BaseContainer& bc) {
  const RbBlockKind kind = static_cast<RbBlockKind>(std::clamp(bc.GetInt32(kKind), 0, 3));
  RbReport scratch;
  RbBlock block = MakeStandardBlock(scratch, kind);
  block.cameras.clear();
  block.id = bc.GetInt32(kBlockId);
  block.text = Text(bc, kText);
  block.caption = Text(bc, kCaption);
  block.ratio = static_cast<RbFrameRatio>(std::clamp(bc.GetInt32(kRatio), 0, 3));
  block.layout = static_cast<RbFrameLayout>(std::clamp(bc.GetInt32(kLayout), 0, 3));
  if (const BaseContainer* cams = bc.GetContainerInstance(kCameras)) {
    const Int32 n = ListLength(*cams);
    block.cameras.reserve(static_cast<size_t>(n));
    for (Int32 k = 1; k <= n; ++k) block.cameras.push_back(Text(*cams, k));
  }
  block.tableKind = static_cast<RbTableKind>(std::clamp(bc.GetInt32(kTableKind), 0, 4));
  block.quality = static_cast<RbRenderQuality>(std::clamp(bc.GetInt32(kQuality), 0, 1));
  ReadBools(bc.GetContainerInstance(kTestPattern), &block.testPattern);
  block.vpColumns = std::clamp(bc.GetInt32(kVpColumns, 2), 1, 3);
  block.testPatternAll = bc.GetBool(kTestPatternAll, true);
  ReadBools(bc.GetContainerInstance(kSolo), &block.solo);
  block.soloAll = bc.GetBool(kSoloAll, false);
  block.expandStacks = bc.GetBool(kExpandStacks, true);
  block.flagShifts = bc.GetBool(kFlagShifts, true);
  return block;
}

// Identifiers are 1 to INT32_MAX - 1, so that the next identifier stays above every one.
bool UsableId(int32_t id) { return id > 0 && id < INT32_MAX; }

// Gives every section and block an identifier from 1 up in report order.
void RenumberIdentifiers(RbReport* report) {
  int32_t next = 1;
  for (RbSection& section : report->sections) {
    section.id = next++;
    for (RbBlock& block : section.blocks) block.id = next++;
  }
  report->nextId = next;
}

// Gives a fresh identifier to every section and block whose identifier is not usable or is
// already taken (0 means "nothing" to the editor, and blocks share keys by identifier). When
// the fresh ones would run out, or leave too few for the editor's later additions, every
// identifier is renewed from 1: nothing refers to them before the report is loaded.
void RepairIdentifiers(RbReport* report) {
  constexpr int32_t kHeadroom = 1 << 24;
  std::unordered_set<int32_t> used;
  bool renumber = false;
  auto repair = [&](int32_t& id) {
    if (UsableId(id) && used.insert(id).second) return;
    if (report->nextId >= INT32_MAX) {
      renumber = true;
      return;
    }
    id = report->nextId++;
    used.insert(id);
  };
  for (RbSection& section : report->sections) {
    repair(section.id);
    for (RbBlock& block : section.blocks) repair(block.id);
  }
  if (renumber || report->nextId > INT32_MAX - kHeadroom) RenumberIdentifiers(report);
}

int32_t Above(int32_t id) { return UsableId(id) ? id + 1 : 1; }

}  // namespace

BaseContainer WriteReportContainer(const RbReport& report) {
  BaseContainer bc;
  bc.SetInt32(kFormat, 1);
  bc.SetString(kTitle, report.title);
  bc.SetString(kVenue, report.venue);
  bc.SetString(kClient, report.client);
  bc.SetString(kDates, report.dates);
  bc.SetString(kVersion, report.version);
  bc.SetString(kSummary, report.summary);
  bc.SetInt32(kNextId, report.nextId);
  bc.SetBool(kShowHeader, report.showHeader);
  bc.SetContainer(kSections, WriteList(report.sections, [](BaseContainer& list, Int32 k, const RbSection& s) {
    BaseContainer sc;
    sc.SetInt32(kSectionId, s.id);
    sc.SetString(kSectionTitle, s.title);
    sc.SetBool(kReserved, s.reservedFlag);
    sc.SetBool(kNewPage, s.newPage);
    sc.SetContainer(kBlocks, WriteList(s.blocks, [](BaseContainer& blocks, Int32 j, const RbBlock& b) {
      BaseContainer c;
      c.SetInt32(kBlockId, b.id);
      c.SetInt32(kKind, static_cast<Int32>(b.kind));
      c.SetString(kText, b.text);
      c.SetString(kCaption, b.caption);
      c.SetInt32(kRatio, static_cast<Int32>(b.ratio));
      c.SetInt32(kLayout, static_cast<Int32>(b.layout));
      c.SetContainer(kCameras, WriteList(b.cameras, [](BaseContainer& l, Int32 i, const std::string& key) {
        l.SetString(i, key);
      }));
      c.SetInt32(kTableKind, static_cast<Int32>(b.tableKind));
      c.SetInt32(kQuality, static_cast<Int32>(b.quality));
      const auto put_bool = [](BaseContainer& l, Int32 i, bool v) { l.SetBool(i, v); };
      c.SetContainer(kTestPattern, WriteList(b.testPattern, put_bool));
      c.SetInt32(kVpColumns, b.vpColumns);
      c.SetBool(kTestPatternAll, b.testPatternAll);
      c.SetContainer(kSolo, WriteList(b.solo, put_bool));
      c.SetBool(kSoloAll, b.soloAll);
      c.SetBool(kExpandStacks, b.expandStacks);
      c.SetBool(kFlagShifts, b.flagShifts);
      blocks.SetContainer(j, c);
    }));
    list.SetContainer(k, sc);
  }));
  return bc;
}

bool ReadReportContainer(const BaseContainer& bc, RbReport* report) {
  if (!report || bc.GetInt32(kFormat) < 1) return false;
  RbReport loaded;
  loaded.title = Text(bc, kTitle);
  loaded.venue = Text(bc, kVenue);
  loaded.client = Text(bc, kClient);
  loaded.dates = Text(bc, kDates);
  loaded.version = Text(bc, kVersion);
  loaded.summary = Text(bc, kSummary);
  loaded.nextId = std::clamp(bc.GetInt32(kNextId, 1), 1, INT32_MAX);
  loaded.showHeader = bc.GetBool(kShowHeader, true);
  if (const BaseContainer* sections = bc.GetContainerInstance(kSections)) {
    ForEachStoredContainer(*sections, [&](const BaseContainer& sc) {
      RbSection section;
      section.id = sc.GetInt32(kSectionId);
      section.title = Text(sc, kSectionTitle);
      section.reservedFlag = sc.GetBool(kReserved, false);
      section.newPage = sc.GetBool(kNewPage, false);
      if (const BaseContainer* blocks = sc.GetContainerInstance(kBlocks)) {
        ForEachStoredContainer(*blocks, [&](const BaseContainer& b) {
          section.blocks.push_back(ReadBlock(b));
          loaded.nextId = std::max(loaded.nextId, Above(section.blocks.back().id));
        });
      }
      loaded.nextId = std::max(loaded.nextId, Above(section.id));
      loaded.sections.push_back(std::move(section));
    });
  }
  RepairIdentifiers(&loaded);
  *report = std::move(loaded);
  return true;
}

void SaveReportToDocument(cinema::BaseDocument* doc, const RbReport& report) {
  BaseContainer* data = doc ? doc->GetDataInstance() : nullptr;
  if (!data) return;
  data->SetContainer(kReportContainerId, WriteReportContainer(report));
  data->SetInt32(kDocumentChanged, 1);
  doc->SetChangedInternal();
}

bool LoadReportFromDocument(const cinema::BaseDocument* doc, RbReport* report) {
  const BaseContainer* data = doc ? doc->GetDataInstance() : nullptr;
  const BaseContainer* stored = data ? data->GetContainerInstance(kReportContainerId) : nullptr;
  return stored && ReadReportContainer(*stored, report);
}

}  // namespace talvo
