/*
 * Checks text conversion between wide strings and UTF-8, and where debug lines end up. The
 * conversion tests are tables of input and expected output. The debug tests send lines through the
 * output call and read them back from a sink, a log file or captured standard error. Sink, options
 * and environment variables are shared by the whole process, so each test puts back what it
 * changed, by hand or through the fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/options.h"
#include "platform/sys/text.h"
#include "tests/support/temp_dir.h"

TEST(TextTest, RoundTripsEveryPlane) {
  std::wstring text = L"a\u00e9\u20ac";
  // The four characters take one, two, three and four bytes in UTF-8. This one is added by number
  // and needs a wchar_t wider than 16 bits.
  text += static_cast<wchar_t>(0x1F600);
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(TextTest, MalformedBytesBecomeReplacementCharacters) {
  // Each byte that cannot be decoded gives its own U+FFFD, and decoding resumes at the next byte:
  // E2 82 followed by x gives two replacements and keeps the x. Literals are split after a hex
  // escape where the next letter, such as b, would be read as another hex digit.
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
  // A lone surrogate has no UTF-8 form, so this direction writes the three bytes of U+FFFD.
  std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
  EXPECT_EQ(WideToUtf8(surrogate), "\xEF\xBF\xBD");
}

// Same replacement rule, with UTF-8 on both sides. The last row gives its length of 4 explicitly,
// since a string built from the bare literal would end at the embedded null.
TEST(TextTest, ValidUtf8KeepsValidTextAndReplacesEachBadByte) {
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
  // The sink refers to the local vector, so it must be removed before the test returns.
  PlatformSetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"CMAPIEX Logout");
  EXPECT_EQ(lines[1], L"[Call Logs] SetList..\r\n");
}

TEST(DebugOutputTest, LogFileGetsWholeLinesFromManyThreads) {
  TempDir dir;
  std::string path = dir.Path() + "/debug.log";
  // Set before the threads start and cleared after they are joined, so no thread reads the path
  // while it changes.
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
    // Lines mixed together by two threads would fail here; a lost one would show in the total of 4
    // * 200 = 800.
    EXPECT_EQ(line, "CMAPIEX Destructor \xC3\xA9");
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// Where the lines go: the log in the state folder by default, standard error when asked for
// (--log - or MORVANE_DEBUG=1), the file named by --log; a line the user must see reaches
// standard error wherever the rest goes.
class DebugDestinationTest : public ::testing::Test {
 protected:
  // Saves the caller's environment and points the state folder at a temporary one, so the tests
  // never write to the user's real log. MORVANE_DEBUG is removed because it would send the lines
  // to standard error.
  void SetUp() override {
    const char* debug = getenv("MORVANE_DEBUG");
    m_debug = debug != nullptr ? debug : "";
    unsetenv("MORVANE_DEBUG");
    const char* state = getenv("XDG_STATE_HOME");
    m_state = state != nullptr ? state : "";
    setenv("XDG_STATE_HOME", m_dir.Path().c_str(), 1);
    GetPlatformOptions().logPath.clear();
  }
  void TearDown() override {
    GetPlatformOptions().logPath.clear();
    setenv("XDG_STATE_HOME", m_state.c_str(), 1);
    if (!m_debug.empty()) setenv("MORVANE_DEBUG", m_debug.c_str(), 1);
  }
  // Standard error while `write` runs.
  template <typename F>
  std::string StandardErrorOf(F write) {
    ::testing::internal::CaptureStderr();
    write();
    return ::testing::internal::GetCapturedStderr();
  }
  // A file that does not exist reads as an empty string, so comparing with "" also covers a log
  // that was never created.
  std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string DefaultLog() { return m_dir.Path() + "/morvane/debug.log"; }

  TempDir m_dir;
  std::string m_debug, m_state;
};

TEST_F(DebugDestinationTest, DefaultIsTheLogInTheStateFolderAndTheTerminalStaysQuiet) {
  EXPECT_EQ(PlatformDebugOutputPath(), DefaultLog());
  std::string err = StandardErrorOf([] {
    OutputDebugStringW(L"CMAPIEX Logout");
    OutputDebugStringW(L"[Call Logs] SetList..\r\n");
  });
  EXPECT_EQ(err, "");
  // A line without a line break gets one; a line that brings its own is written unchanged.
  EXPECT_EQ(Read(DefaultLog()), "CMAPIEX Logout\n[Call Logs] SetList..\r\n");
}

TEST_F(DebugDestinationTest, StandardErrorWhenAskedFor) {
  for (int way = 0; way < 2; ++way) {
    if (way == 0) GetPlatformOptions().logPath = "-";
    if (way == 1) setenv("MORVANE_DEBUG", "1", 1);
    EXPECT_EQ(PlatformDebugOutputPath(), "-");
    EXPECT_EQ(StandardErrorOf([] { OutputDebugStringW(L"CMAPIEX Logout"); }), "CMAPIEX Logout\n");
    // Both settings are undone each round, so the second way has to work without the first.
    GetPlatformOptions().logPath.clear();
    unsetenv("MORVANE_DEBUG");
  }
  EXPECT_EQ(Read(DefaultLog()), "");
}

TEST_F(DebugDestinationTest, AFileNamedOnTheCommandLineWinsOverTheEnvironment) {
  setenv("MORVANE_DEBUG", "1", 1);
  std::string path = m_dir.Path() + "/mine.log";
  GetPlatformOptions().logPath = path;
  EXPECT_EQ(StandardErrorOf([] { OutputDebugStringW(L"CMAPIEX Destructor"); }), "");
  EXPECT_EQ(Read(path), "CMAPIEX Destructor\n");
}

// PlatformTellUser writes to both places, while the ordinary line reaches only the log. When the
// log itself is standard error, the message must appear once, not twice.
TEST_F(DebugDestinationTest, WhatTheUserMustSeeGoesToStandardErrorAndTheLog) {
  std::string err = StandardErrorOf([] {
    OutputDebugStringW(L"CMAPIEX Logout");
    PlatformTellUser(L"Message store: the message store is damaged");
  });
  EXPECT_EQ(err, "Message store: the message store is damaged\n");
  EXPECT_EQ(Read(DefaultLog()), "CMAPIEX Logout\nMessage store: the message store is damaged\n");
  GetPlatformOptions().logPath = "-";
  err = StandardErrorOf([] { PlatformTellUser(L"Registry: damaged"); });
  EXPECT_EQ(err, "Registry: damaged\n") << "said once when both go to standard error";
}

TEST_F(DebugDestinationTest, TheDefaultLogStaysBounded) {
  const std::wstring line(999, L'x');  // a thousand bytes with its line break
  // Writes three times the limit in lines of 1,000 bytes, enough to make the log start over and
  // leave a ".1" file behind.
  for (long i = 0; i < 3 * DEBUG_LOG_LIMIT_BYTES / 1000; ++i) OutputDebugStringW(line.c_str());
  struct stat st;
  ASSERT_EQ(stat(DefaultLog().c_str(), &st), 0);
  EXPECT_LE(st.st_size, DEBUG_LOG_LIMIT_BYTES);
  ASSERT_EQ(stat((DefaultLog() + ".1").c_str(), &st), 0);
  EXPECT_LE(st.st_size, DEBUG_LOG_LIMIT_BYTES);
  // The older file may fall short of the limit by one line at most: it is set aside only when the
  // next line would no longer fit.
  EXPECT_GE(st.st_size, DEBUG_LOG_LIMIT_BYTES - 1000);
}
