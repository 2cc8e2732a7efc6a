// Drawing and evaluation threads read a projector's state while the main thread refreshes it
// (run under ThreadSanitizer by ./dev.sh tsan).
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cinema_testing.h"
#include "projector/projector_params.h"
#include "projector_state_fixture.h"

using namespace cinema;
using namespace talvo;

namespace {

#if defined(TALVO_SAMPLE_DATABASE)

// What identifies one model's state; a torn state mixes two of them.
struct Signature {
  int32_t model_id, matrix_width, matrix_height;
  size_t circle_points;
  double aspect;
  friend bool operator==(const Signature&, const Signature&) = default;
};

Signature SignatureOf(const ProjectorState& s) {
  return {s.model_id, s.matrix_width, s.matrix_height, s.image_circle.size(), s.aspect};
}

TEST_F(ProjectorStateTest, ReadersSeeWholeStatesWhileTheMainThreadRefreshes) {
  BaseObject* op = NewProjector(1, 1);
  ProjectorGenerator* gen = Gen(op);
  // Two parameter sets, read-only while the threads run.
  BaseContainer a = *op->GetDataInstance();
  BaseContainer b = a;
  b.SetInt32(kProjModel, 3);
  b.SetInt32(kProjLens, 0);
  const Signature sig_a = SignatureOf(*gen->ResolveState(&a));
  const Signature sig_b = SignatureOf(*gen->ResolveState(&b));
  ASSERT_NE(sig_a, sig_b);
  ASSERT_NE(sig_a.circle_points, sig_b.circle_points);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, seen{0}, ready{0};
  std::vector<std::thread> threads;
  // Drawing: the current state and zone, each of them whole.
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (!stop.load()) {
        const std::shared_ptr<const ProjectorState> s = gen->CurrentState();
        const Signature sig = SignatureOf(*s);
        const LensShiftZone zone = gen->CurrentShiftZone();
        const bool zone_whole = zone.edges.size() == zone.polygon.size() &&
                                (zone.polygon.size() == sig_a.circle_points || zone.polygon.size() == sig_b.circle_points);
        if (!(sig == sig_a || sig == sig_b) || !zone_whole) bad.fetch_add(1);
        seen.fetch_add(1);
      }
    });
  }
  // Evaluation: each resolve answers for the parameters it was given.
  for (const BaseContainer* bc : {&a, &b}) {
    threads.emplace_back([&, bc] {
      const Signature expected = bc == &a ? sig_a : sig_b;
      ready.fetch_add(1);
      while (!stop.load()) {
        const std::shared_ptr<const ProjectorState> s = gen->ResolveState(bc);
        if (!s || SignatureOf(*s) != expected) bad.fetch_add(1);
        seen.fetch_add(1);
      }
    });
  }
  while (ready.load() < static_cast<int>(threads.size())) std::this_thread::yield();
  // The main thread switches the model back and forth and forces reloads, until the readers
  // have looked often enough.
  for (int i = 0; i < 60 || (seen.load() < 400 && i < 100000); ++i) {
    const BaseContainer* bc = i % 2 ? &a : &b;
    if (i % 3 == 0) gen->ForceStateRefresh();
    if (i % 5 == 0) gen->InvalidateState();
    const std::shared_ptr<const ProjectorState> s = gen->ResolveState(bc);
    if (!s || SignatureOf(*s) != (bc == &a ? sig_a : sig_b)) bad.fetch_add(1);
  }
  stop.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(seen.load(), 0);
}

// The texts the calculation fills in on every build, by parameter.
constexpr Int32 kCalculationTexts[] = {kProjCalcStatus,      kProjWidthText,       kProjDistanceText,
                                       kProjPixelSizeText,   kProjIlluminanceText, kProjResolutionText,
                                       kProjLumensText,      kProjWindowText,      kProjLensWindowText,
                                       kProjStackText,       kProjStackLightText,  kProjStackWeightText,
                                       kProjStackShiftFirst, kProjSpecModel};

std::map<Int32, std::string> CalculationTexts(const BaseObject* op) {
  std::map<Int32, std::string> texts;
  for (Int32 id : kCalculationTexts) texts[id] = op->GetDataInstance()->GetString(id).GetUtf8();
  return texts;
}

// The generators of a pass build in parallel on worker threads, each filling its calculation
// block from the shared database (run under ThreadSanitizer by ./dev.sh tsan): every projector
// ends up with the texts a build on the main thread gives it.
TEST_F(ProjectorStateTest, CalculationOnWorkerThreadsFillsEachProjectorAsTheMainThreadDoes) {
  std::vector<BaseObject*> ops;
  for (int model : {1, 3, 1, 3, 2, 1})
    ops.push_back(NewProjector(model, 3));
  // A stacked rig and a custom projector among them.
  ops[1]->GetDataInstance()->SetBool(kProjStacking, true);
  ops[1]->GetDataInstance()->SetInt32(kProjStackRows, 2);
  ops[1]->GetDataInstance()->SetInt32(kProjStackColumns, 3);
  ops.push_back(BaseObject::Alloc(kProjectorGeneratorId));
  doc_->InsertObject(ops.back(), nullptr, nullptr);

  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  cinema::testing::PumpJobs();
  ASSERT_TRUE(doc_->ExecutePasses(false, true, true));
  std::vector<std::map<Int32, std::string>> on_main_thread;
  for (BaseObject* op : ops) {
    on_main_thread.push_back(CalculationTexts(op));
    ASSERT_NE(on_main_thread.back()[kProjWidthText], "");
  }
  ASSERT_EQ(on_main_thread[1][kProjStackLightText], "6 x 12000 lm = 72000 lm on screen. Black level adds up too.");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (BaseObject* op : ops) {
      for (Int32 id : kCalculationTexts) op->GetDataInstance()->SetString(id, "");
      op->SetDirty(kDirtyData);
    }
    cinema::testing::SetWorkerThreads(true);
    EXPECT_TRUE(doc_->ExecutePasses(false, true, true));
    cinema::testing::SetWorkerThreads(false);
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(CalculationTexts(ops[i]), on_main_thread[i]) << i;
  }
  EXPECT_EQ(cinema::testing::EscapedExceptionCount(), 0);
}

#endif

}  // namespace
