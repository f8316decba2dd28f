// A damaged store file is told in a message box when the list starts, instead of showing as
// an empty folder; a store that is only missing or foreign asks nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/list/message_list.h"
#include "platform/mapi/mapi.h"
#include "platform/sys/debug.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/support/test_folder.h"

namespace {

std::vector<std::wstring> g_boxes;

int RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT type) {
  g_boxes.push_back(text);
  EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  return IDOK;
}

TEST(MessageListDamageTest, ADamagedStoreIsToldInAMessageBoxOnce) {
  std::string dir = NewTestFolder("morvane-list-damage");
  std::string path = dir + "/store.db";
  HeadlessScreen screen(240, 400);
  SetMessageListMessageBox(&RecordBox);
  PlatformSetDebugSink([](const std::wstring&) {});
  {
    // Made and closed again, then cut short: its pages past the first are gone.
    PlatformSetStorePath(path.c_str());
    { CMessageList list; }
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    g_boxes.clear();
    CMessageList list;
    list.InitListResources();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0],
              L"The message store is damaged: " + std::wstring(path.begin(), path.end()));
  }
  {
    // A foreign file is not the store's damage: the list stays quiet about it.
    std::ofstream(dir + "/notes.db") << "my notes";
    PlatformSetStorePath((dir + "/notes.db").c_str());
    g_boxes.clear();
    CMessageList list;
    list.InitListResources();
    EXPECT_TRUE(g_boxes.empty());
  }
  PlatformSetStorePath(nullptr);
  PlatformSetDebugSink(nullptr);
  SetMessageListMessageBox(nullptr);
}

}  // namespace
