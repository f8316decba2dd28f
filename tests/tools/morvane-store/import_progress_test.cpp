// Progress of an import on a terminal and in a log, driven by a clock the test moves.
#include "tools/morvane-store/import_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
using Clock = CImportProgress::Clock;

// Time and output both belong to the fixture: the progress object reads m_now through a callback
// and writes to a temporary file, so a test decides to the millisecond when a line is due.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { m_pFile = std::tmpfile(); }
  void TearDown() override { std::fclose(m_pFile); }
  // The callback keeps a pointer to the fixture and reads m_now at each call, so a later Advance
  // is seen by an object made earlier.
  CImportProgress Make(bool quiet, bool terminal) {
    return CImportProgress(quiet, m_pFile, terminal, [this] { return m_now; });
  }
  void Advance(int ms) { m_now += std::chrono::milliseconds(ms); }
  // Gives everything written since SetUp, not just what is new. Reading on to the end of the file
  // matters: a stream open for both may go from reading to writing without a seek only there, and
  // the next line then lands after the old ones.
  std::string Written() {
    std::fflush(m_pFile);
    std::rewind(m_pFile);
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, m_pFile)) > 0) text.append(buf, n);
    return text;
  }
  std::FILE* m_pFile = nullptr;
  Clock::time_point m_now;
};

TEST_F(ProgressTest, ALogGetsPlainLinesEveryFewSecondsAfterTheFirst) {
  CImportProgress progress = Make(false, false);
  progress.SetTotal(1000);
  progress.Update(100);
  Advance(900);
  progress.Update(200);
  EXPECT_EQ(Written(), "");  // within the first second: nothing
  Advance(100);
  progress.Update(250);
  EXPECT_EQ(Written(), "imported 250 of 1000 messages (25%), 250 per second\n");
  Advance(4000);
  progress.Update(500);
  Advance(999);
  progress.Update(600);
  EXPECT_EQ(Written(), "imported 250 of 1000 messages (25%), 250 per second\n");
  // Now 6000 ms after the start and 5000 ms after the line at 1000 ms, so a line is due; one
  // millisecond earlier it was not. The rate covers the whole run: 700 / 6 = 116.6, shown as 116.
  Advance(1);
  progress.Update(700);
  progress.Finish();  // the last line said it all
  EXPECT_EQ(Written(),
            "imported 250 of 1000 messages (25%), 250 per second\n"
            "imported 700 of 1000 messages (70%), 116 per second\n");
}

TEST_F(ProgressTest, ATerminalGetsOneLineRewrittenInPlace) {
  CImportProgress progress = Make(false, true);
  Advance(1000);
  // No total is set here, so the percentage comes from the fraction in the second argument and the
  // line has no "of N".
  progress.Update(10, 0.1);
  Advance(100);
  progress.Update(20, 0.2);  // too soon to draw again
  Advance(100);
  // 200 ms after the last drawing is enough, 100 ms was not; 30 messages in 1.2 s make 25 per
  // second.
  progress.Update(30, 0.3);
  progress.Finish();
  EXPECT_EQ(Written(),
            "\rimported 10 messages (10%), 10 per second\033[K"
            "\rimported 30 messages (30%), 25 per second\033[K"
            "\rimported 30 messages (100%), 25 per second\033[K\n");
}

TEST_F(ProgressTest, QuietAndShortImportsShowNothing) {
  // Both rounds write to the same file: one is quiet for 5 s, the other may speak but ends after
  // 500 ms. The empty file at the end covers both.
  for (bool quiet : {true, false}) {
    CImportProgress progress = Make(quiet, true);
    Advance(quiet ? 5000 : 500);
    progress.Update(10);
    progress.Finish();
  }
  EXPECT_EQ(Written(), "");
}
}  // namespace

namespace {

// An export tells its progress in the same lines, saying what it did.
TEST_F(ProgressTest, AnExportSaysExported) {
  CImportProgress progress = Make(false, false);
  progress.SetVerb("exported");
  progress.SetTotal(400);
  Advance(2000);
  progress.Update(100);
  EXPECT_EQ(Written(), "exported 100 of 400 messages (25%), 50 per second\n");
}

}  // namespace
