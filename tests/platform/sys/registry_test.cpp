/*
 * Exercises the registry calls on top of a text file in a temporary configuration folder. Values
 * set through a key live in memory until RegFlushKey writes them out; PlatformRegistryReload drops
 * the memory and stands for a restart of the program. The tests set, flush, reload and query in
 * varying order to find out what survives, and catch the debug lines to see what is reported.
 */
#include "platform/sys/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/error.h"
#include "tests/support/temp_dir.h"

namespace {

const wchar_t kOemKey[] = L"Software\\Microsoft\\Inbox\\Settings\\OEM";
const wchar_t kThreading[] = L"SMSInboxThreadingDisabled";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    // The reload follows the change of folder, so that values from an earlier test are gone and
    // the new folder counts.
    PlatformRegistryReload();
  }
  void TearDown() override {
    PlatformRegistryReload();  // drop unsaved values so nothing is written at exit
    unsetenv("XDG_CONFIG_HOME");
  }

  std::string FilePath() const { return m_dir.Path() + "/morvane/registry"; }

  // A file that does not exist gives an empty string.
  std::string FileText() const {
    std::ifstream in(FilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Opens the key if it is already there; `disposition` tells which of the two happened. The
  // caller closes the handle.
  static HKEY CreateKey(const wchar_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
  }

  static void SetDword(HKEY key, const wchar_t* name, DWORD value) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
  }

  // The value read as 4 bytes, or -1 when it cannot be read.
  static int64_t QueryDword(HKEY key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
      return -1;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    // The wider return type keeps a stored 0xFFFFFFFF (4294967295) apart from the -1 for a failed
    // read.
    return value;
  }

  TempDir m_dir;
};

TEST_F(RegistryTest, AConfigFolderThatIsAFileKeepsValuesInMemoryAndSaysSo) {
  // A plain file takes the name the configuration folder needs, so no folder can be made there,
  // not even by the superuser.
  std::ofstream(m_dir.Path() + "/morvane") << "in the way";
  std::vector<std::wstring> lines;
  PlatformSetDebugSink([&lines](const std::wstring& line) { lines.push_back(line); });
  HKEY key = CreateKey(kOemKey);
  SetDword(key, kThreading, 1);
  EXPECT_EQ(RegFlushKey(key), ERROR_ACCESS_DENIED);
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(
      RegQueryValueExW(key, kThreading, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);
  PlatformSetDebugSink(nullptr);
  // Creating, setting and flushing together may report the trouble once, not once per call.
  ASSERT_EQ(lines.size(), 1u);
  std::string folder = m_dir.Path() + "/morvane";
  // Widening character by character is enough for a path in plain ASCII.
  EXPECT_EQ(lines[0], L"Registry: cannot write into " + std::wstring(folder.begin(), folder.end()) +
                          L" (not a folder, or not ours to make); the settings are not saved");
}

TEST_F(RegistryTest, FlushedValuesSurviveARestartAndUnflushedOnesDoNot) {
  DWORD disposition = 0;
  HKEY key = CreateKey(kOemKey, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  SetDword(key, kThreading, 1);
  // Line break, equals sign, brackets and percent sign could each upset a line-based text file.
  // The text has to come back unchanged; %41, for example, must stay three characters and not turn
  // into 'A'.
  const wchar_t text[] = L"line\nbreak = [x] %41 \u00e9";
  EXPECT_EQ(RegSetValueExW(key, L"Odd=Name]", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           sizeof text),
            ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  // Set after the flush and followed only by RegCloseKey: closing a key does not save it, so this
  // value is lost at the reload.
  SetDword(key, L"NotFlushed", 7);
  RegCloseKey(key);

  PlatformRegistryReload();
  key = nullptr;
  // Key and value names are looked up in another case than they were written in, as the registry
  // ignores case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\MICROSOFT\\inbox\\settings\\oem", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, L"smsinboxthreadingdisabled"), 1);
  EXPECT_EQ(QueryDword(key, L"NotFlushed"), -1);
  wchar_t back[64] = {};
  DWORD size = sizeof back, type = 0;
  ASSERT_EQ(
      RegQueryValueExW(key, L"Odd=Name]", nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The size counts bytes and includes the terminator that was stored with the text.
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(back, text);
  RegCloseKey(key);

  key = CreateKey(kOemKey, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsSizesAndMissingThings) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOemKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  key = CreateKey(kOemKey);
  EXPECT_EQ(QueryDword(key, kThreading), -1);
  SetDword(key, kThreading, 0x01020304);

  DWORD size = 0;
  // Without a buffer the call succeeds and reports the size alone, which is how a caller learns
  // how much to allocate.
  EXPECT_EQ(RegQueryValueExW(key, kThreading, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  BYTE small[2];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, kThreading, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  // With too small a buffer the size becomes the 4 bytes needed, no longer the 2 offered.
  EXPECT_EQ(size, 4u);
  // A REG_DWORD must be exactly 4 bytes long, so 2 are turned down.
  EXPECT_EQ(RegSetValueExW(key, L"Short", 0, REG_DWORD, small, 2), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(RegDeleteValueW(key, kThreading), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, kThreading), -1);
  EXPECT_EQ(RegDeleteValueW(key, kThreading), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(QueryDword(key, kThreading), -1);  // a closed handle reads nothing
}

TEST_F(RegistryTest, DamagedFileGivesDefaultsAndStaysUntilTheNextWrite) {
  std::filesystem::create_directories(m_dir.Path() + "/morvane");
  // The first two lines are well formed; the third is neither a section nor a name with a value,
  // and its number has to appear in the report.
  const std::string damaged = "morvane-registry 1\n[Software]\nbroken line\n";
  std::ofstream(FilePath(), std::ios::binary) << damaged;

  std::vector<std::wstring> lines;
  PlatformSetDebugSink([&](const std::wstring& line) { lines.push_back(line); });
  // SetUp loaded the registry before this file existed, so it has to be read again, with the sink
  // already in place to catch the report.
  PlatformRegistryReload();
  HKEY key = CreateKey(kOemKey);  // what reading the setting does
  EXPECT_EQ(QueryDword(key, kThreading), -1);
  RegCloseKey(key);
  PlatformSetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"damaged at line 3"), std::wstring::npos) << lines[0].c_str();

  PlatformRegistryReload();  // a restart after only reading
  // Creating a key and querying it must not rewrite the file, so the damaged text is still there
  // byte for byte. A flushed value, below, is what replaces it.
  EXPECT_EQ(FileText(), damaged);

  key = CreateKey(kOemKey);
  SetDword(key, kThreading, 1);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
  PlatformRegistryReload();
  key = CreateKey(kOemKey);
  EXPECT_EQ(QueryDword(key, kThreading), 1);
  RegCloseKey(key);
}

// Four threads write 50 values each into one key, every thread through its own handles. The names
// do not overlap: thread 3 at i = 49 writes V199, the last of 200.
TEST_F(RegistryTest, ConcurrentWritersAllLand) {
  const int kThreads = 4, kValues = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kValues; ++i) {
        HKEY key = CreateKey(kOemKey);
        SetDword(key, (L"V" + std::to_wstring(t * kValues + i)).c_str(), t * kValues + i);
        // Flushes at i = 0, 10, 20, 30 and 40 make saving overlap with the other threads' writes.
        if (i % 10 == 0) RegFlushKey(key);
        RegCloseKey(key);
      }
    });
  for (std::thread& thread : threads) thread.join();
  HKEY key = CreateKey(kOemKey);
  // Values set after a thread's last flush may still be in memory only; this saves them before the
  // reload discards it.
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  RegCloseKey(key);
  PlatformRegistryReload();
  key = CreateKey(kOemKey);
  for (int v = 0; v < kThreads * kValues; ++v)
    EXPECT_EQ(QueryDword(key, (L"V" + std::to_wstring(v)).c_str()), v);
  RegCloseKey(key);
}

}  // namespace
