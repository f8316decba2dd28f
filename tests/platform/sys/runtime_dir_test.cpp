// The folder of the instance lock and socket: private to the user, never one that another user
// made or may change; a name taken by another user gives way to the user's own cache folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/debug.h"
#include "platform/sys/paths.h"
#include "tests/support/temp_dir.h"

namespace {

// A foreign owner's id, which also has to appear as a number in the messages checked below.
const uid_t kOtherUser = 54321;

// Takes the three variables that steer the choice of folder out of the environment, so each test
// sets just those it needs, and puts them back afterwards for the rest of the process.
class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      // The flag keeps a variable that was set but empty apart from one that was not set; TearDown
      // restores the first and removes the second.
      m_saved.push_back({name, value ? value : "", value != nullptr});
      unsetenv(name);
    }
    PlatformSetDebugSink([this](const std::wstring& line) { m_lines.push_back(line); });
  }
  void TearDown() override {
    PlatformSetDebugSink(nullptr);
    for (const Saved& s : m_saved) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  std::string Own() { return "/morvane-" + std::to_string(static_cast<unsigned long>(getuid())); }
  // The mask 07777 takes in the sticky, setuid and setgid bits besides the permissions, and -1 for
  // a missing path matches no real mode.
  static int Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  std::string LastLine() {
    return m_lines.empty() ? "" : std::string(m_lines.back().begin(), m_lines.back().end());
  }

  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> m_saved;
  std::vector<std::wstring> m_lines;
  TempDir m_dir;
};

TEST_F(RuntimeDirTest, WithoutXdgTheTemporaryFolderHoldsAPrivateFolderOfTheUser) {
  setenv("TMPDIR", m_dir.Path().c_str(), 1);
  // The second call, after the chmod, finds the folder already there: one that belongs to the user
  // is tightened back to 0700 and used again, without a debug line.
  EXPECT_EQ(PlatformRuntimeDir(), m_dir.Path() + Own());
  EXPECT_EQ(Mode(m_dir.Path() + Own()), 0700);
  // Left open to others by an earlier program: closed again.
  chmod((m_dir.Path() + Own()).c_str(), 0755);
  EXPECT_EQ(PlatformRuntimeDir(), m_dir.Path() + Own());
  EXPECT_EQ(Mode(m_dir.Path() + Own()), 0700);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(RuntimeDirTest, FolderTakenByAnotherUserGivesWayToTheCacheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs the superuser";
  std::string tmp = m_dir.Path() + "/tmp", cache = m_dir.Path() + "/cache";
  ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
  // mkdir applies the umask, which with 022 would turn 01777 into 01755; chmod sets the exact
  // mode.
  chmod(tmp.c_str(), 01777);
  ASSERT_EQ(mkdir((tmp + Own()).c_str(), 0777), 0);
  // The name the user's folder would take now belongs to somebody else. It must neither be used
  // nor quietly passed over: the cache folder takes its place and a line says so.
  ASSERT_EQ(chown((tmp + Own()).c_str(), kOtherUser, kOtherUser), 0);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  EXPECT_EQ(PlatformRuntimeDir(), cache + "/morvane/run");
  EXPECT_EQ(Mode(cache + "/morvane/run"), 0700);
  EXPECT_EQ(LastLine(), "Runtime folder: " + tmp + Own() + " belongs to user 54321; using " +
                            cache + "/morvane/run instead");

  // No cache folder can be made either (a file is in the way): refused, and said why.
  std::string blocked = m_dir.Path() + "/blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  FILE* file = fopen((blocked + "/morvane").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
  // An empty path is the refusal; the message names the first obstacle, the foreign folder, and
  // the variable that gets round it.
  EXPECT_EQ(PlatformRuntimeDir(), "");
  EXPECT_EQ(LastLine(), "Runtime folder: refused, " + tmp + Own() +
                            " belongs to user 54321; set XDG_RUNTIME_DIR to a folder of your own");
}

// Write access for the group or for everyone rules a folder out, unless the sticky bit is set,
// since that keeps others from renaming or deleting entries they do not own. A foreign owner rules
// it out even at 0700.
TEST_F(RuntimeDirTest, XdgFolderThatOthersMayChangeIsRefused) {
  struct Case {
    const char* name;
    mode_t mode;
    bool otherOwner;
    std::string expectedReason;  // empty: accepted
  } cases[] = {
      {"open", 0777, false, " can be changed by other users"},
      {"group", 0770, false, " can be changed by other users"},
      {"sticky", 01777, false, ""},
      {"private", 0700, false, ""},
      {"foreign", 0700, true, " belongs to user 54321"},
  };
  for (const Case& c : cases) {
    // Giving a folder away needs the superuser, so without those rights that row alone is skipped
    // and the others still run.
    if (c.otherOwner && geteuid() != 0) continue;
    std::string base = m_dir.Path() + "/" + c.name;
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(chmod(base.c_str(), c.mode), 0);
    if (c.otherOwner) ASSERT_EQ(chown(base.c_str(), kOtherUser, kOtherUser), 0);
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    std::string dir = PlatformRuntimeDir();
    if (c.expectedReason.empty()) {
      // An accepted folder is not used directly; the result is a subfolder of it.
      EXPECT_EQ(dir, base + "/morvane") << c.name;
    } else {
      EXPECT_EQ(dir, "") << c.name;
      EXPECT_EQ(LastLine(),
                "Runtime folder: refused, " + base + c.expectedReason + " ($XDG_RUNTIME_DIR)")
          << c.name;
    }
  }
}

}  // namespace
