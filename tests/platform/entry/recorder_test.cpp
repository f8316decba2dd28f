// --record's writer: each input event as the script line that plays it back, after a pause for
// the time since the line before; nothing after the screen was closed.
#include "platform/entry/recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/entry/script.h"
#include "platform/sys/sync.h"
#include "platform/win/win.h"
#include "tests/support/test_folder.h"

namespace {

// Feeds made-up input events to the session recorder and checks the script text that comes out, in
// two tests also by handing it to the script parser to show that it can be played back. LineOf is
// tried alone for the wording of the different kinds, while the tests that write a file go through
// Open, then Input or Shot with a time in milliseconds that does not go back, then Close, and read
// the finished file. The recorder turns the differences between those times into pause lines.
InputEvent Event(InputEvent::Kind kind, int x = 0, int y = 0, int key = 0, bool text = false) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  e.textFollows = text;
  return e;
}

TEST(SessionRecorder, EachEventIsTheLineThatPlaysItBack) {
  // An empty line stands for an event that has no script form, and the loop then skips the parse.
  struct Case {
    InputEvent event;
    const char* line;
  } cases[] = {
      {Event(InputEvent::PenDown, 12, 340), "down 12 340"},
      {Event(InputEvent::PenMove, 13, 338), "move 13 338"},
      {Event(InputEvent::PenUp, 13, 338), "up 13 338"},
      {Event(InputEvent::KeyDown, 0, 0, VK_TSOFT2), "keydown softright"},
      {Event(InputEvent::KeyUp, 0, 0, VK_CONTROL), "keyup ctrl"},
      {Event(InputEvent::KeyDown, 0, 0, 'Q', true), "keydown q typed"},
      {Event(InputEvent::Char, 0, 0, 'q'), "type q"},
      {Event(InputEvent::Char, 0, 0, 0xE9), "type \xC3\xA9"},
      {Event(InputEvent::Char, 0, 0, ' '), "char 32"},
      {Event(InputEvent::Char, 0, 0, '#'), "char 35"},
      {Event(InputEvent::Rotate), "rotate"},
      {Event(InputEvent::Close), "quit"},
      {Event(InputEvent::KeyDown, 0, 0, 0x07), ""},  // a key without a name
      {Event(InputEvent::Call), ""},                 // automation, no input
  };
  for (const Case& c : cases) {
    std::string line = CSessionRecorder::LineOf(c.event);
    EXPECT_EQ(line, c.line);
    if (line.empty()) continue;
    // The line reads back as a command of the script language.
    ScriptCommand command;
    bool has = false;
    std::string error;
    EXPECT_TRUE(ParseScriptLine(line, 1, &command, &has, &error)) << line << ": " << error;
  }
}

TEST(SessionRecorder, PausesCarryTheTimeBetweenLinesAndTheCloseEndsIt) {
  std::string path = NewTestFolder("morvane-recorder") + "/session.txt";
  CSessionRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, 320, 240, &error)) << error;
  // An input at time 0 gets no pause before it, whereas a first input at 5, as in the thread test,
  // is written after pause 5: the clock starts at 0.
  recorder.Input(Event(InputEvent::PenDown, 1, 2), 0);
  recorder.Input(Event(InputEvent::PenUp, 1, 2), 0);
  recorder.Input(Event(InputEvent::KeyDown, 0, 0, VK_RETURN), 40);
  recorder.Shot("/tmp/a.png", 1040);
  // The gap of 100000000 is written in two parts, 86400000 + 13600000, so a long wait may take
  // more than one pause line.
  recorder.Input(Event(InputEvent::Close), 100000000ull + 1040);
  recorder.Input(Event(InputEvent::PenDown, 5, 5), 100000000ull + 2000);  // after the close
  recorder.Close();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "# Recorded by morvane --record on a 320x240 screen; play it back with\n"
            "#   morvane --screen 320x240 --script FILE\n"
            "down 1 2\nup 1 2\npause 40\nkeydown enter\npause 1000\nshot /tmp/a.png\n"
            "pause 86400000\npause 13600000\nquit\n");
  std::vector<ScriptCommand> commands;
  EXPECT_TRUE(ParseScript(text.str(), &commands, &error)) << error;
  // The two comment lines give no command, which leaves down, up, keydown, shot and quit with four
  // pauses among them.
  EXPECT_EQ(commands.size(), 9u);
}

// A load thread that ran between two inputs of one moment: the playback waits for its work
// before the second, as the session did.
TEST(SessionRecorder, WorkOfAThreadBetweenTwoLinesIsWaitedForThere) {
  std::string path = NewTestFolder("morvane-recorder") + "/session.txt";
  CSessionRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, 240, 400, &error)) << error;
  recorder.Input(Event(InputEvent::KeyDown, 0, 0, VK_RETURN), 5);
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The thread must be over before the next input, so that its work falls between the two.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // This input has the same time as the one before, so the expected pause 0 comes from the thread
  // alone; the pen press that follows has no thread before it and gets no pause.
  recorder.Input(Event(InputEvent::KeyUp, 0, 0, VK_RETURN), 5);
  recorder.Input(Event(InputEvent::PenDown, 1, 1), 5);
  recorder.Close();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("pause 5\nkeydown enter\npause 0\nkeyup enter\ndown 1 1\n"),
            std::string::npos)
      << text.str();
}

TEST(SessionRecorder, AFileThatCannotBeMadeIsTold) {
  CSessionRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("/nonexistent-folder/session.txt", 240, 400, &error));
  EXPECT_EQ(error, "cannot write the recording /nonexistent-folder/session.txt");
}

}  // namespace
