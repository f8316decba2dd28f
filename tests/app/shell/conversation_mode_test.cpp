// The conversation-mode setting: the registry value read and toggled, the Tools item's
// text, and the reboot notice.
#include "app/shell/conversation_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/resources/resource_ids.h"
#include "platform/sys/registry.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/msgbox.h"
#include "platform/win/testing.h"
#include "tests/support/resource_instance.h"
#include "tests/support/temp_dir.h"

namespace {

// Tests the conversation-mode setting against a registry kept in a temporary directory, with a
// recorder in place of the message box. A test stores a value with SetValue or SetDword, lets Read
// take it into the mode's state, then checks the item text or calls Toggle. Toggle writes and
// words its notice by the state last read, so the order of Read and Toggle matters. StoredValue
// shows what reached the disk, and g_box holds the latest notice. The last test uses the
// platform's real box on a headless screen.
struct BoxCall {
  int nCalls = 0;
  HWND hWndOwner = nullptr;
  std::wstring strText;
  std::wstring strCaption;
  UINT uType = 0;
} g_box;

// Answers IDOK at once, so Toggle does not wait for a user. The texts are copied into strings
// because the pointers need not outlive the call.
int RecordingBox(HWND hWndOwner, LPCWSTR szText, LPCWSTR szCaption, UINT uType) {
  ++g_box.nCalls;
  g_box.hWndOwner = hWndOwner;
  g_box.strText = szText;
  g_box.strCaption = szCaption;
  g_box.uType = uType;
  return IDOK;
}

class ConversationModeTest : public ::testing::Test {
 protected:
  // The variable must name the temporary directory before the reload, or the registry would be
  // read from somewhere else. g_box is global and outlives a test, so it is emptied here.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    PlatformRegistryReload();
    g_box = BoxCall();
    m_mode.SetMessageBox(RecordingBox);
  }
  void TearDown() override {
    // Runs while the variable still names this test's directory, which exists until the fixture is
    // destroyed after TearDown.
    PlatformRegistryReload();
    unsetenv("XDG_CONFIG_HOME");
  }

  // Takes the type and raw bytes separately so that a test can store a value of the wrong type or
  // size. A failed ASSERT leaves only this helper; the calling test goes on.
  static void SetValue(DWORD dwType, const void* pData, DWORD cbData) {
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, INBOX_SETTINGS_KEY, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(hKey, CONVERSATION_MODE_VALUE, 0, dwType,
                                            static_cast<const BYTE*>(pData), cbData));
    RegCloseKey(hKey);
  }
  static void SetDword(DWORD dwValue) { SetValue(REG_DWORD, &dwValue, sizeof(dwValue)); }
  // The value as stored on disk (read again from the file), or -1 when absent.
  static long StoredValue() {
    // Without the reload, a value that was only held in memory would pass for a stored one.
    PlatformRegistryReload();
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, INBOX_SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
      return -1;
    DWORD dwValue = 0, cb = sizeof(dwValue), dwType = 0;
    LONG lResult = RegQueryValueExW(hKey, CONVERSATION_MODE_VALUE, nullptr, &dwType,
                                    reinterpret_cast<BYTE*>(&dwValue), &cb);
    RegCloseKey(hKey);
    // A value of another type also gives -1, as does one too long for the four bytes of the
    // buffer.
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD ? long(dwValue) : -1;
  }
  static std::wstring Text(UINT id) {
    // Zeroed first, so an id that fails to load gives an empty string.
    WCHAR sz[260] = {0};
    LoadStringW(ProgramResourceInstance(), id, sz, 260);
    return sz;
  }

  TempDir m_dir;
  CConversationMode m_mode;
};

TEST_F(ConversationModeTest, WithoutTheValueOffersDisableAndTurnsTheModeOff) {
  EXPECT_EQ(0, m_mode.Read());
  EXPECT_EQ(UINT(IDS_DISABLE_CONVERSATION_MODE), m_mode.ItemTextId());
  EXPECT_EQ(L"Disable Conversation Mode", Text(m_mode.ItemTextId()));

  // A made-up handle will do, because the recorder only stores it.
  HWND hOwner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(IDOK, m_mode.Toggle(hOwner, ProgramResourceInstance()));
  EXPECT_EQ(1, StoredValue()) << "written as a 32-bit number and flushed";
  EXPECT_EQ(1, g_box.nCalls);
  EXPECT_EQ(hOwner, g_box.hWndOwner);
  EXPECT_EQ(L"To disable conversation mode, you must reboot device.", g_box.strText);
  EXPECT_EQ(L"Conversation Mode", g_box.strCaption);
  EXPECT_EQ(UINT(0x30), g_box.uType);
  EXPECT_EQ(0, m_mode.ModeOff()) << "the state follows at the next reading";
  EXPECT_EQ(1, m_mode.Read());
}

TEST_F(ConversationModeTest, ValueOneOffersEnableAndWritesZero) {
  SetDword(1);
  EXPECT_EQ(1, m_mode.Read());
  EXPECT_EQ(L"Enable Conversation Mode", Text(m_mode.ItemTextId()));
  m_mode.Toggle(nullptr, ProgramResourceInstance());
  EXPECT_EQ(0, StoredValue());
  EXPECT_EQ(L"To enable conversation mode, you must reboot device.", g_box.strText);
}

// Toggle leaves the state at 0, so the second call writes 1 again instead of going back to 0.
TEST_F(ConversationModeTest, TogglingTwiceWithoutReadingWritesTheSameValueTwice) {
  m_mode.Read();
  m_mode.Toggle(nullptr, ProgramResourceInstance());
  m_mode.Toggle(nullptr, ProgramResourceInstance());
  EXPECT_EQ(1, StoredValue());
  EXPECT_EQ(2, g_box.nCalls);
  EXPECT_EQ(L"To disable conversation mode, you must reboot device.", g_box.strText);
}

struct ValueCase {
  const char* szName;
  DWORD dwType;
  // The bytes as stored, lowest first: {7, 0, 0, 0} is 7 and {0, 0, 0, 0x80} is 0x80000000.
  std::vector<BYTE> data;
  int nExpected;  // after a first reading of 1
};

class ConversationValueTest : public ConversationModeTest,
                              public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConversationValueTest, ReadsOnlyA32BitNumber) {
  // Reading 1 first makes a kept state visible: a rejected value leaves 1, while a mode that has
  // read nothing would answer 0.
  SetDword(1);
  ASSERT_EQ(1, m_mode.Read());
  const ValueCase& c = GetParam();
  SetValue(c.dwType, c.data.data(), DWORD(c.data.size()));
  EXPECT_EQ(c.nExpected, m_mode.Read());
}

// Any nonzero number reads as 1, so 7 and 0x80000000 both do. The short and long cases hold only
// zero bytes: taken as numbers they would give 0, so the expected 1 shows they were refused.
INSTANTIATE_TEST_SUITE_P(
    Values, ConversationValueTest,
    ::testing::Values(ValueCase{"Zero", REG_DWORD, {0, 0, 0, 0}, 0},
                      ValueCase{"AnyNonZeroIsOff", REG_DWORD, {7, 0, 0, 0}, 1},
                      ValueCase{"HighBitIsOff", REG_DWORD, {0, 0, 0, 0x80}, 1},
                      ValueCase{"TextKeepsLastKnown", REG_SZ, {'0', 0, 0, 0}, 1},
                      ValueCase{"ShortKeepsLastKnown", REG_BINARY, {0, 0}, 1},
                      ValueCase{"LongKeepsLastKnown", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}, 1}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.szName; });

TEST_F(ConversationModeTest, RemovedValueKeepsTheStateLastRead) {
  SetDword(1);
  ASSERT_EQ(1, m_mode.Read());
  HKEY hKey = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, INBOX_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &hKey));
  RegDeleteValueW(hKey, CONVERSATION_MODE_VALUE);
  RegCloseKey(hKey);
  // An absent value gives 0 only when nothing was read before; here the earlier 1 stays.
  EXPECT_EQ(1, m_mode.Read());
  EXPECT_EQ(UINT(IDS_ENABLE_CONVERSATION_MODE), m_mode.ItemTextId());
}

TEST_F(ConversationModeTest, ReadSettingLeavesTheOutputWhenAbsent) {
  DWORD dwValue = 42;
  // TRUE does not mean the value was found, so a caller must set the output to its default
  // beforehand.
  EXPECT_TRUE(ReadSetting(L"NoSuchValue", &dwValue));
  EXPECT_EQ(42u, dwValue);
}

TEST_F(ConversationModeTest, RealNoticeIsAnsweredOnTheScreen) {
  HeadlessScreen screen(240, 400);
  CConversationMode mode;  // the platform's message box
  bool bSeen = false;
  // Toggle does not return until the box is answered, so the answer has to come from the idle
  // hook. It looks for the box by its caption, returns false while there is none, and otherwise
  // presses Return.
  screen.SetIdleHook([&] {
    HWND hBox = FindWindowW(nullptr, L"Conversation Mode");
    if (hBox == nullptr) return false;
    bSeen = true;
    screen.InjectKey(VK_RETURN);
    return true;
  });
  EXPECT_EQ(IDOK, mode.Toggle(nullptr, ProgramResourceInstance()));
  EXPECT_TRUE(bSeen);
  // This mode never called Read, so it toggles from its initial state of 0 and writes 1.
  EXPECT_EQ(1, StoredValue());
}

}  // namespace
