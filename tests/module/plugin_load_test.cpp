/*
 * Loads the built module into the headless host and takes it through one whole session: the
 * version check, the start, the start-up messages, a sample scene, a save and reload, and the end.
 * The steps form a single test because each needs the ones before it: the scene can only build
 * once the module has started and registered its plugins. The reloaded scene is compared with the
 * first one object by object.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cinema/description.h"
#include "cinema/document.h"
#include "cinema/entry.h"
#include "cinema/host_app.h"
#include "cinema/plugins.h"
#include "cinema/scene_file.h"
#include "cinema_testing.h"

using namespace cinema;

namespace {

Int32 Send(const host::Module& m, Int32 id, void* data = nullptr) { return m.SendMessage(id, data); }

// Walks two sibling lists in step and recurses into the children. The loop runs while either list
// has an object, so a longer list fails the assertion before the missing side is dereferenced.
void ExpectSameObjects(const BaseObject* a, const BaseObject* b) {
  for (; a || b; a = a->GetNext(), b = b->GetNext()) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetType(), b->GetType());
    EXPECT_EQ(a->GetName(), b->GetName());
    EXPECT_EQ(a->GetGUID(), b->GetGUID());
    EXPECT_EQ(a->GetMl(), b->GetMl());
    // The gadget records store only part of themselves (the calculation block its mode and
    // scene values, the ratio scale its ratio), which every build fills again.
    BaseContainer da = *a->GetDataInstance(), db = *b->GetDataInstance();
    // The types are compared before the entries are removed, so a record missing on one side still
    // shows; the copies keep the scene itself unchanged.
    for (const Int32 id : {2015, 2017}) {
      EXPECT_EQ(da.GetType(id), db.GetType(id)) << id;
      da.RemoveData(id);
      db.RemoveData(id);
    }
    EXPECT_EQ(da, db) << a->GetName().GetUtf8();
    ExpectSameObjects(a->GetDown(), b->GetDown());
  }
}

TEST(PluginLoad, TheHostLoadsTheModuleRunsTheSampleSceneAndEndsIt) {
  cinema::testing::ResetHost();
  std::string error;
  auto module = host::Module::Load(Filename(TALVO_PLUGIN_FILE), &error);
  ASSERT_TRUE(module) << error;
  host::SetPluginFolder(module->GetPath().GetDirectory());
  // The version travels as an integer inside the data pointer. A refused version must leave the
  // module able to accept the right one on the next call.
  EXPECT_EQ(module->Call(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(24999))), kEntryVersionRefused);
  ASSERT_EQ(module->Call(kEntryInitSystem, reinterpret_cast<void*>(std::intptr_t(kHostVersion))), kEntryOk);

  // Capturing begins before the start call, since the first text expected is the one printed
  // during it.
  cinema::testing::ConsoleCapture capture;
  ASSERT_EQ(module->Call(kEntryStart), kEntryOk);
  EXPECT_EQ(ListPlugins().size(), 27u);
  EXPECT_EQ(capture.Texts().front(), "Plugin path: " + module->GetPath().GetDirectory().GetString().GetUtf8());
  EXPECT_EQ(Send(*module, kMessageInitResources), kEntryOk);
  Description projector;  // from the resource folder the module gave the host
  EXPECT_TRUE(projector.LoadDescription(1067157));
  EXPECT_NE(projector.GetSettings(DescID(2002)), nullptr);
  EXPECT_EQ(Send(*module, kMessageCommandLine), kEntryFalse);
  EXPECT_EQ(Send(*module, kMessageProgramStarted), kEntryFalse);

  BaseDocument* doc = LoadDocument(Filename(TALVO_SAMPLE_SCENE), &error);
  ASSERT_NE(doc, nullptr) << error;
  InsertBaseDocument(doc);
  EXPECT_TRUE(doc->ExecutePasses(true, true, true));
  std::vector<const BaseObject*> projectors;
  // Only the top level and its direct children are searched, each parent before its children,
  // which fixes the order of the two projectors used below.
  for (const BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    if (op->GetType() == 1067157) projectors.push_back(op);
    for (const BaseObject* c = op->GetDown(); c; c = c->GetNext())
      if (c->GetType() == 1067157) projectors.push_back(c);
  }
  ASSERT_EQ(projectors.size(), 2u);
  GeData v;
  ASSERT_TRUE(projectors[0]->GetParameter(DescID(2002), v));
  EXPECT_EQ(v.GetFloat(), 400.0);  // from the scene
  ASSERT_TRUE(projectors[1]->GetParameter(DescID(2008), v));
  EXPECT_EQ(v.GetFloat(), 0.8);  // from Init

  std::string text;
  ASSERT_TRUE(SaveDocumentToText(doc, &text, &error)) << error;
  BaseDocument* again = LoadDocumentFromText(text, &error);
  ASSERT_NE(again, nullptr) << error;
  ExpectSameObjects(doc->GetFirstObject(), again->GetFirstObject());
  BaseDocument::Free(again);

  EXPECT_EQ(Send(*module, kMessageEndActivity), kEntryFalse);
  EXPECT_EQ(module->Call(kEntryEnd), kEntryOk);
  EXPECT_EQ(cinema::testing::EscapedExceptionCount(), 0);
  host::Shutdown();
}

}  // namespace
