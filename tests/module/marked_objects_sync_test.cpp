// The database-driven pass over plug-in-made objects answers false (try again later) until it
// can run: on the main thread, with a document and an open shared database.
#include <gtest/gtest.h>

#include <thread>

#include "cinema/host_app.h"
#include "module_fixture.h"
#include "projector/projector_scenehook.h"
#include "projector/projector_services.h"

namespace talvo {
namespace {

using namespace cinema;

class MarkedObjectsSyncTest : public ModuleTest {};

TEST_F(MarkedObjectsSyncTest, AnswersFalseUntilItCanRun) {
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  const bool db_open = GetSharedProjectorDatabase() != nullptr;
  struct Case {
    const char* name;
    BaseDocument* doc;
    bool main_thread;
    bool expected;
  } cases[] = {
      {"no document", nullptr, true, false},
      {"off the main thread", doc, false, false},
      {"main thread", doc, true, db_open},
  };
  for (const Case& c : cases) {
    bool got = !c.expected;
    if (c.main_thread) {
      got = SyncMarkedFrameAccessoryObjects(c.doc);
    } else {
      std::thread t([&] { got = SyncMarkedFrameAccessoryObjects(c.doc); });
      t.join();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvo
