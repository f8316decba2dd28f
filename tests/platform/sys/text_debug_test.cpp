/*
 * Checks conversion between UTF-8 and wide strings, the repair of malformed UTF-8, and where debug
 * output goes. The text tests compare exact bytes, including which bad bytes turn into U+FFFD. The
 * debug tests send lines to a callback or to a log file; both settings are global, so each test
 * clears its own before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/options.h"
#include "platform/sys/text.h"
#include "tests/support/temp_dir.h"

TEST(TextTest, RoundTripsEveryPlane) {
  // With the character added below, the text needs UTF-8 sequences of one, two, three and four
  // bytes. The last one fits a single wchar_t because that type is 32 bits wide here.
  std::wstring text = L"a\u00e9\u20ac";
  text += static_cast<wchar_t>(0x1F600);
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(TextTest, MalformedBytesBecomeReplacementCharacters) {
  // Some literals are split because a hex escape takes every hex digit after it: "\xFF" directly
  // followed by b would be read as one number.
  struct Case {
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},                            // never a lead byte
      {"\xC3", L"\uFFFD"},                      // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xE2\x82"
       "x",
       L"\uFFFD\uFFFDx"},  // continuation missing
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.expected) << c.bytes;
  std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
  EXPECT_EQ(WideToUtf8(surrogate), "\xEF\xBF\xBD");
}

TEST(TextTest, ValidUtf8KeepsValidTextAndReplacesEachBadByte) {
  // The last row gives its length, since a string built from the bare literal would stop at the
  // embedded null.
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut short
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
      {std::string("n\0ul", 4), std::string("n\0ul", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(DebugOutputTest, SinkReceivesLinesAsGiven) {
  std::vector<std::wstring> lines;
  PlatformSetDebugSink([&](const std::wstring& line) { lines.push_back(line); });
  OutputDebugStringW(L"CMAPIEX Logout");
  OutputDebugStringW(L"[Call Logs] SetList..\r\n");
  // The sink refers to the local vector, so it is removed before that goes out of scope.
  PlatformSetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"CMAPIEX Logout");
  EXPECT_EQ(lines[1], L"[Call Logs] SetList..\r\n");
}

TEST(DebugOutputTest, LogFileGetsWholeLinesFromManyThreads) {
  TempDir dir;
  std::string path = dir.Path() + "/debug.log";
  // Set before the threads start and cleared after they are joined, so no thread logs while the
  // path changes.
  GetPlatformOptions().logPath = path;
  const int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kLines; ++i) OutputDebugStringW(L"CMAPIEX Destructor \u00e9");
    });
  for (std::thread& thread : threads) thread.join();
  GetPlatformOptions().logPath.clear();

  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // The text was sent without a line break, so the log adds one. Two writes mixed together would
    // fail this comparison or the count of 4 * 200 = 800.
    EXPECT_EQ(line, "CMAPIEX Destructor \xC3\xA9");
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}
