// The library as a loaded module: static objects from load on, the server
// entries, the sockets start-up, the message box and the fatal exit.
#include "base/tirrel/tirrel_app.h"

#include <gtest/gtest.h>

#include <string>

#include "base/tirrel/qbx_error_flag.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/tirrel_test_support.h"
#include "platform/module/module.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

// Runs while this program's own static objects are built, after the
// libraries it links were loaded: the library's statics must exist then.
struct EarlyUse {
  EarlyUse() {
    pool = CQbxStringQueue::GetDefaultObject();
    text = pool->Copy("early");
    CQbxErrorFlag::GetStaticObject()->SetError(42);
    started = CTirrelApp::GetApp()->IsStarted();
  }
  CQbxStringQueue* pool;
  const char* text;
  bool started;
} g_early;

TEST(TirrelAppTest, StaticObjectsLiveFromLoad) {
  EXPECT_EQ(g_early.pool, CQbxStringQueue::GetDefaultObject());
  EXPECT_STREQ(g_early.text, "early");
  EXPECT_TRUE(g_early.started);
  EXPECT_EQ(CQbxErrorFlag::GetStaticObject()->GetErrorNum(), 42);
  CQbxErrorFlag::GetStaticObject()->ClearError();
}

// Loading by name finds the shared object in the program folder.
TEST(TirrelAppTest, LoadsFromTheProgramFolder) {
  velmora::test::TempRoot root;
  platform::module::Library library("Tirrel.dll");
  ASSERT_TRUE(library.IsLoaded()) << library.error();
  EXPECT_EQ(library.path().filename(), "libTirrel.so");
  auto registerServer = library.Function<int32_t (*)()>("DllRegisterServer");
  ASSERT_NE(registerServer, nullptr);
  EXPECT_EQ(registerServer(), 0);
}

TEST(TirrelAppTest, ServerEntries) {
  const unsigned char anyClass[16] = {1, 2, 3};
  void* object = &object;
  EXPECT_EQ(DllGetClassObject(anyClass, anyClass, &object), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllGetClassObject(nullptr, nullptr, nullptr), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(DllCanUnloadNow(), 0);
  EXPECT_EQ(DllRegisterServer(), 0);
}

TEST(TirrelAppTest, SocketStartupFailure) {
  tirrel::test::BoxRecorder boxes;
  CTirrelApp app;  // starts as the library's own did
  EXPECT_TRUE(app.IsStarted());
  tirrel::testing::FailSocketStartup(true);
  EXPECT_FALSE(app.InitInstance());
  tirrel::testing::FailSocketStartup(false);
  EXPECT_FALSE(app.IsStarted());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Windows 通信端口初始化失败。");
  EXPECT_TRUE(app.InitInstance());
  EXPECT_TRUE(app.IsStarted());
}

TEST(QbxWindowsCtrlTest, ShowMessage) {
  namespace ui = platform::ui;
  tirrel::test::BoxRecorder boxes;
  CQbxWindowsCtrl::ShowMessage("内容", "标题");
  CQbxWindowsCtrl::ShowMessage(nullptr, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "内容");
  EXPECT_EQ(boxes.boxes()[0].title, "标题");
  EXPECT_EQ(boxes.boxes()[0].flags, ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_TOPMOST | ui::MB_TASKMODAL |
                                        ui::MB_SYSTEMMODAL);
  EXPECT_EQ(boxes.boxes()[1].text, "");
}

TEST(QbxWindowsCtrlDeathTest, OutMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tirrel::test::StderrSink sink;
        platform::ui::SetMessageSink(&sink);
        CQbxWindowsCtrl::OutMemory();
      },
      testing::ExitedWithCode(1), tirrel::test::OutMemoryPattern());
}

}  // namespace
