// The skin catalogue: the four name tables, loading from the skin folder, slot lookup,
// missing and damaged files.
#include "app/skin/skin_images.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts the names up to the first empty one, then checks that the slots after it are empty too. A
// gap in a table would therefore fail here instead of hiding the names behind it from the loops
// below, which stop at the first empty name.
int CountNames(const SkinNameTable& table) {
  int n = 0;
  while (n < SKIN_TABLE_SLOTS && table[n][0] != 0) ++n;
  for (int i = n; i < SKIN_TABLE_SLOTS; ++i) EXPECT_EQ(0, table[i][0]) << "slot " << i;
  return n;
}

// Turns each wide character into one char, which keeps the text only while it is ASCII.
std::string Narrow(const WCHAR* w) {
  return std::string(w, w + wcslen(w));
}

TEST(SkinTablesTest, CountsAndNamingRules) {
  EXPECT_EQ(11, CountNames(MainWindowImageNames));
  EXPECT_EQ(16, CountNames(DropdownImageNames));
  EXPECT_EQ(10, CountNames(FolderListImageNames));
  EXPECT_EQ(88, CountNames(MessageListImageNames));
  EXPECT_STREQ(L"status_bar.png", MainWindowImageNames[6]);
  EXPECT_STREQ(L"fail_msg.png", MessageListImageNames[10]);
  EXPECT_STREQ(L"newaccount_newaccount.png", MessageListImageNames[87]);
  // Slots 8-81: each icon followed by its "_press" twin.
  for (int slot = 8; slot < 82; slot += 2) {
    // Cutting four characters drops ".png": fail_msg.png in slot 10 asks for fail_msg_press.png in
    // slot 11.
    std::string plain = Narrow(MessageListImageNames[slot]);
    std::string twin = Narrow(MessageListImageNames[slot + 1]);
    EXPECT_EQ(plain.substr(0, plain.size() - 4) + "_press.png", twin) << slot;
  }
}

// Every name of the tables has its file in the committed skin: 119 distinct files.
TEST(SkinTablesTest, TheSkinHoldsEveryFile) {
  // The tables hold 11 + 16 + 10 + 88 = 125 names; the set folds paths that occur twice, which
  // leaves 119.
  std::set<std::string> files;
  auto check = [&files](const SkinNameTable& table, const std::string& folder) {
    for (int i = 0; i < SKIN_TABLE_SLOTS && table[i][0] != 0; ++i) {
      std::string path = std::string(MORVANE_SKIN_DIR) + "/" + folder + Narrow(table[i]);
      files.insert(path);
      EXPECT_EQ(0, access(path.c_str(), R_OK)) << path;
    }
  };
  check(MainWindowImageNames, "inbox/");
  check(DropdownImageNames, "inbox/");
  check(FolderListImageNames, "inbox/inbox_icon/");
  check(MessageListImageNames, "inbox/inbox_icon/");
  EXPECT_EQ(119u, files.size());
}

// A program folder made for the test: inbox/inbox_icon/ with copies of the skin's files.
class SkinLoadTest : public ::testing::Test {
 protected:
  // Gives each test a folder of its own, so that removing or damaging a file leaves the committed
  // skin alone. Only the message list's images are copied; inbox/ itself holds nothing but the
  // icon folder.
  void SetUp() override {
    char pattern[] = "/tmp/morvane-skin-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    mkdir((m_dir + "/inbox").c_str(), 0755);
    mkdir((m_dir + "/inbox/inbox_icon").c_str(), 0755);
    for (int i = 0; i < SKIN_TABLE_SLOTS && MessageListImageNames[i][0] != 0; ++i) {
      Copy("inbox/inbox_icon/" + Narrow(MessageListImageNames[i]));
    }
  }
  // rmdir takes only empty folders, so the files go first and then the folders from the innermost
  // outwards. Where a test has already removed a file, its unlink fails without effect.
  void TearDown() override {
    for (const std::string& f : m_files) unlink(f.c_str());
    rmdir((m_dir + "/inbox/inbox_icon").c_str());
    rmdir((m_dir + "/inbox").c_str());
    rmdir(m_dir.c_str());
  }
  void Copy(const std::string& relative) {
    std::ifstream in(std::string(MORVANE_SKIN_DIR) + "/" + relative, std::ios::binary);
    std::string target = m_dir + "/" + relative;
    // The unnamed stream closes at the end of this statement, so the copy is complete before
    // anything loads it.
    std::ofstream(target, std::ios::binary) << in.rdbuf();
    m_files.push_back(target);
  }
  std::wstring Dir() const { return std::wstring(m_dir.begin(), m_dir.end()); }
  void Load(SkinImageList& list) {
    LoadSkinImagesFrom(list, MessageListImageNames, Dir().c_str(), SKIN_ICON_FOLDER);
  }

  std::string m_dir;
  std::vector<std::string> m_files;
};

TEST_F(SkinLoadTest, EveryFilePresentGivesSlots0To87InOrder) {
  SkinImageList list;
  Load(list);
  ASSERT_EQ(88u, list.Size());
  for (size_t i = 0; i < list.Size(); ++i) {
    // Index and slot agree only while no file is missing; after a gap the slot runs ahead of the
    // index.
    EXPECT_EQ(int(i), list.At(i).nSlot);
    EXPECT_NE(nullptr, list.At(i).pImage);
  }
  ImageInfo info{};
  ASSERT_EQ(S_OK, list.Find(38)->GetImageInfo(&info));  // read_sms_msg.png
  EXPECT_EQ(43u, info.Width);
  // The names end at slot 87, so 88 is the first slot without an image.
  EXPECT_EQ(nullptr, list.Find(88));
  EXPECT_EQ(nullptr, list.Find(-1));
}

TEST_F(SkinLoadTest, AMissingFileLeavesOnlyItsSlotEmpty) {
  ASSERT_EQ(0, unlink((m_dir + "/inbox/inbox_icon/fail_msg.png").c_str()));
  SkinImageList list;
  Load(list);
  EXPECT_EQ(87u, list.Size());
  // Slot 10 belongs to the removed file. Its neighbours must still answer to 9 and 11, so the list
  // gets shorter without renumbering the slots.
  EXPECT_EQ(nullptr, list.Find(10));
  EXPECT_NE(nullptr, list.Find(11));
  EXPECT_NE(nullptr, list.Find(9));
  for (size_t i = 1; i < list.Size(); ++i) EXPECT_LT(list.At(i - 1).nSlot, list.At(i).nSlot);
}

TEST_F(SkinLoadTest, ADamagedFileIsSkipped) {
  std::string path = m_dir + "/inbox/inbox_icon/icon_check.png";
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Keeps the first third of the image, so the file is still there to open and the fault shows
  // only when it is decoded. The bytes were read beforehand because trunc empties the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
  SkinImageList list;
  Load(list);
  EXPECT_EQ(87u, list.Size());
  EXPECT_EQ(nullptr, list.Find(0));
  EXPECT_NE(nullptr, list.Find(1));
}

TEST_F(SkinLoadTest, AFolderWithoutSkinLoadsNothing) {
  SkinImageList list;
  // SetUp put no main window images into inbox/, so none of the eleven names finds a file.
  LoadSkinImagesFrom(list, MainWindowImageNames, Dir().c_str(), SKIN_FOLDER);
  EXPECT_EQ(0u, list.Size());
}

TEST(ProgramFolderTest, IsThePathOfTheProgramUpToItsLastSeparator) {
  WCHAR folder[MAX_PATH];
  ASSERT_TRUE(GetProgramFolder(folder, MAX_PATH));
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  // readlink writes no terminating zero; the buffer size passed above keeps one byte free for it.
  exe[n] = 0;
  std::string expected(exe);
  expected = expected.substr(0, expected.rfind('/'));
  EXPECT_EQ(expected, Narrow(folder));
}

TEST(ProgramFolderTest, CutsAtTheLastOfSeveralBackslashes) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
  } cases[] = {
      {L"\\Program Files\\Morvane\\Inbox\\inbox.exe", L"\\Program Files\\Morvane\\Inbox"},
      {L"\\inbox.exe", L""},
      {L"/opt/morvane\\bin\\inbox", L"/opt/morvane\\bin"},
      {L"\\Windows\\Start Menu\\inbox\\", L"\\Windows\\Start Menu\\inbox"},
      {L"inbox.exe", L"inbox.exe"},
  };
  // The separator goes with the part after it, so \inbox.exe leaves an empty string and a trailing
  // backslash removes only itself. A name without a separator stays whole.
  for (const auto& c : cases) {
    WCHAR buffer[MAX_PATH];
    // CutAtLastSeparator shortens the string in place, so it needs a writable copy of the literal.
    wcscpy(buffer, c.path);
    CutAtLastSeparator(buffer);
    EXPECT_STREQ(buffer, c.folder) << Narrow(c.path);
  }
}

// The folder cut from a program path written with backslashes finds the skin below it.
TEST_F(SkinLoadTest, AProgramFolderOfSeveralBackslashesFindsItsSkin) {
  std::wstring program = Dir() + L"/Morvane.exe";
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  WCHAR folder[MAX_PATH];
  wcscpy(folder, program.c_str());
  CutAtLastSeparator(folder);
  // Checks the test's own premise: after the cut, one backslash stands before tmp and one before
  // the folder's name.
  ASSERT_GE(std::count(folder, folder + wcslen(folder), L'\\'), 2);
  SkinImageList list;
  // On a POSIX system a backslash is an ordinary character in a file name, so all 88 images load
  // only if the path is translated before the files are opened.
  LoadSkinImagesFrom(list, MessageListImageNames, folder, SKIN_ICON_FOLDER);
  EXPECT_EQ(88u, list.Size());
}

TEST(SkinLoadBesideProgramTest, TheBuildLaysTheSkinBesideTheProgram) {
  SkinImageList list;
  LoadSkinImages(list, MainWindowImageNames, SKIN_FOLDER);
  EXPECT_EQ(11u, list.Size());
}

}  // namespace
