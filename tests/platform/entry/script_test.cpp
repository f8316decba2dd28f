// The input-script language and the platform's command-line options.
#include "platform/entry/script.h"

#include <gtest/gtest.h>

#include "platform/entry/options.h"
#include "platform/win/win.h"

namespace {

// Checks the parsing of input scripts, of key names and of the command-line options. ParseOne
// reads one line that must hold a command and returns it for a look at its fields; refused lines
// go to ParseScriptLine directly, since their tests need the false answer and the error text.
// ParseScript works on a whole text, counts blank and comment lines too and puts the line number
// in front of the error. The options tests pass argv arrays with an explicit count, and words that
// belong to no option gather in commandLine.
ScriptCommand ParseOne(const std::string& line) {
  ScriptCommand c;
  bool has = false;
  std::string error;
  EXPECT_TRUE(ParseScriptLine(line, 1, &c, &has, &error)) << line << ": " << error;
  EXPECT_TRUE(has) << line;
  return c;
}

TEST(Script, PenCommandsTakeScreenCoordinates) {
  ScriptCommand tap = ParseOne("tap 120 200");
  EXPECT_EQ(tap.kind, ScriptCommand::Tap);
  EXPECT_EQ(tap.x1, 120);
  EXPECT_EQ(tap.y1, 200);
  // Leading blanks and the part from # on are dropped; the numbers are x1, y1, x2, y2 and the
  // duration in milliseconds.
  ScriptCommand drag = ParseOne("  drag 10 300 10 60 250   # flick up");
  EXPECT_EQ(drag.kind, ScriptCommand::Drag);
  EXPECT_EQ(drag.y1, 300);
  EXPECT_EQ(drag.y2, 60);
  EXPECT_EQ(drag.ms, 250);
  EXPECT_EQ(ParseOne("down -5 7").x1, -5);
  EXPECT_EQ(ParseOne("move 1 2").kind, ScriptCommand::Move);
  EXPECT_EQ(ParseOne("up 1 2").kind, ScriptCommand::Up);
}

TEST(Script, KeyNamesWithModifiers) {
  // modifiers is compared as a whole list, so an unexpected extra one fails too.
  struct Case {
    const char* line;
    int key;
    std::vector<int> modifiers;
  };
  // Letters come back as capital key codes, and back is VK_ESCAPE while backspace is VK_BACK.
  const Case cases[] = {{"key ctrl+q", 'Q', {VK_CONTROL}},
                        {"key shift+f6", VK_F6, {VK_SHIFT}},
                        {"keydown alt+backspace", VK_BACK, {VK_MENU}},
                        {"key enter", VK_RETURN, {}},
                        {"key action", VK_ACTION, {}},
                        {"key softright", VK_TSOFT2, {}},
                        {"softkey left", VK_TSOFT1, {}},
                        {"keyup 7", '7', {}},
                        {"key f12", VK_F12, {}},
                        {"key back", VK_ESCAPE, {}},
                        {"key delete", VK_DELETE, {}},
                        {"key space", VK_SPACE, {}},
                        {"key home", VK_HOME, {}},
                        {"key end", VK_END, {}},
                        {"keydown pageup", VK_PRIOR, {}},
                        {"key shift+pagedown", VK_NEXT, {VK_SHIFT}},
                        {"key insert", VK_INSERT, {}},
                        {"key tab", VK_TAB, {}}};
  for (const Case& c : cases) {
    ScriptCommand cmd = ParseOne(c.line);
    EXPECT_EQ(cmd.key, c.key) << c.line;
    EXPECT_EQ(cmd.modifiers, c.modifiers) << c.line;
  }
}

TEST(Script, WaitsShotsAndTheRest) {
  EXPECT_EQ(ParseOne("wait 500").ms, 500);
  EXPECT_EQ(ParseOne("wait idle").kind, ScriptCommand::WaitIdle);
  EXPECT_EQ(ParseOne("shot out/a.png").file, "out/a.png");
  EXPECT_EQ(ParseOne("rotate").kind, ScriptCommand::Rotate);
  EXPECT_EQ(ParseOne("quit").kind, ScriptCommand::Quit);
  // type takes the rest of the line as it stands, commas and inner spaces included, but without
  // the blanks around it and the trailing comment.
  ScriptCommand type = ParseOne("  type  ann@example.org, hi \xC3\xA9  # the address");
  EXPECT_EQ(type.kind, ScriptCommand::Type);
  EXPECT_EQ(type.text, "ann@example.org, hi \xC3\xA9");
}

TEST(Script, RecordingsPauseTypeCharactersAndMarkTypedPresses) {
  ScriptCommand pause = ParseOne("pause 250");
  EXPECT_EQ(pause.kind, ScriptCommand::Pause);
  EXPECT_EQ(pause.ms, 250);
  ScriptCommand blank = ParseOne("char 32");
  EXPECT_EQ(blank.kind, ScriptCommand::Char);
  EXPECT_EQ(blank.key, 32);
  // 128512 is 0x1F600, above 16 bits, and is kept as one code point instead of a surrogate pair.
  EXPECT_EQ(ParseOne("char 128512").key, 0x1F600);
  ScriptCommand typed = ParseOne("keydown a typed");
  EXPECT_EQ(typed.kind, ScriptCommand::KeyDown);
  EXPECT_EQ(typed.key, 'A');
  EXPECT_TRUE(typed.typed);
  EXPECT_FALSE(ParseOne("keydown a").typed);
  // 55357 is 0xD83D, half of a surrogate pair, and 1114112 is 0x110000, one past the last Unicode
  // code point. The word typed is accepted after a keydown but refused after a keyup.
  for (const char* bad : {"pause -1", "pause", "char 0", "char 55357", "char 1114112",
                          "keydown a b", "keyup a typed"}) {
    ScriptCommand c;
    // has starts as true so that the check below shows the parser clearing it.
    bool has = true;
    std::string error;
    EXPECT_FALSE(ParseScriptLine(bad, 1, &c, &has, &error)) << bad;
    EXPECT_FALSE(has) << bad;
  }
}

// Every key a recording can meet is written by a name the parser reads back as that key.
TEST(Script, KeyNamesReadBackAsTheirKeys) {
  std::vector<int> keys = {VK_UP,     VK_DOWN,   VK_LEFT,  VK_RIGHT,  VK_RETURN, VK_ACTION,
                           VK_ESCAPE, VK_DELETE, VK_SPACE, VK_BACK,   VK_TAB,    VK_HOME,
                           VK_END,    VK_PRIOR,  VK_NEXT,  VK_INSERT, VK_SHIFT,  VK_CONTROL,
                           VK_MENU,   VK_TSOFT1, VK_TSOFT2};
  for (int k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
  for (int k = '0'; k <= '9'; ++k) keys.push_back(k);
  for (int k = VK_F1; k <= VK_F12; ++k) keys.push_back(k);
  for (int key : keys) {
    std::string name = KeyNameOf(key);
    int parsed = 0;
    std::vector<int> modifiers;
    ASSERT_TRUE(ParseKeyName(name, &parsed, &modifiers)) << key << " as '" << name << "'";
    EXPECT_EQ(parsed, key) << name;
    // A modifier key on its own, such as VK_SHIFT, must come back as the key itself and leave the
    // modifier list empty.
    EXPECT_TRUE(modifiers.empty()) << name;
  }
  EXPECT_EQ(KeyNameOf(VK_TSOFT1), "softleft");
  // A key without a name gives an empty text, which matches the empty line the recorder gives for
  // the same code.
  EXPECT_EQ(KeyNameOf(0x07), "");
}

TEST(Script, BadLinesAreRejectedWithTheirNumber) {
  // The reasons differ: a number missing or malformed, a key or side that does not exist, a word
  // too many, and a text that is empty once its comment is gone.
  const char* bad[] = {"tapp 1 2", "tap 1",           "tap x 2", "drag 1 2 3 4",
                       "key",      "key hyper+q",     "key f13", "softkey middle",
                       "wait -1",  "wait soon",       "shot",    "rotate now",
                       "type",     "type   # nothing"};
  for (const char* line : bad) {
    ScriptCommand c;
    bool has = true;
    std::string error;
    EXPECT_FALSE(ParseScriptLine(line, 3, &c, &has, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_FALSE(ParseScript("# start\ntap 1 2\n\nwait 10\nfrobnicate\nquit\n", &commands, &error));
  EXPECT_EQ(error.rfind("5: ", 0), 0u) << error;
  EXPECT_NE(error.find("frobnicate"), std::string::npos);
}

// A script may hold anything: the words it echoes are cut, and a cut never splits a character.
TEST(Script, LongWordsAreCutInMessages) {
  const std::string huge(3 << 20, 'x');
  // 39 letters and two characters of two bytes make 43 bytes. A cut after 40 would fall inside the
  // first accent, so the expected message keeps 39.
  const std::string accents = std::string(39, 'a') + "\xC3\xA9\xC3\xA9";
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {huge, "unknown command '" + std::string(40, 'x') + "...' (3145728 bytes)"},
      {"tap " + huge + " 1", "not a number: '" + std::string(40, 'x') + "...' (3145728 bytes)"},
      {"key " + huge, "unknown key '" + std::string(40, 'x') + "...' (3145728 bytes)"},
      {accents, "unknown command '" + std::string(39, 'a') + "...' (43 bytes)"},
      {"smash", "unknown command 'smash'"},
  };
  for (const auto& c : cases) {
    ScriptCommand command;
    bool has = true;
    std::string error;
    EXPECT_FALSE(ParseScriptLine(c.line, 1, &command, &has, &error));
    EXPECT_EQ(error, c.message) << c.line.substr(0, 60);
  }
}

TEST(Script, CommentsAndBlankLinesGiveNoCommand) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("\n   \n# only a comment\ntap 3 4 # trailing\n", &commands, &error));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].line, 4);
}

TEST(EntryOptions, ScreenSizesAndTheRemainingWords) {
  // The words left over are joined by single spaces in their order, and options may follow them:
  // --zoom comes after NewAccount.
  const char* argv[] = {"morvane",    "--screen", "320x240", "--headless", "Start",    "From",
                        "NewAccount", "--zoom",   "3",       "--store",    "/tmp/s.db"};
  EntryOptions o;
  std::string error;
  ASSERT_TRUE(ParseEntryOptions(11, argv, &o, &error)) << error;
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 240);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.zoom, 3);
  EXPECT_EQ(o.store, "/tmp/s.db");
  EXPECT_EQ(o.commandLine, "Start From NewAccount");
}

// "--" ends the options: what follows is the program's command line, whatever it looks like.
TEST(EntryOptions, RecordAndVersion) {
  // --record takes the next word as its value and --version takes none, so N is left for the
  // command line.
  const char* argv[] = {"morvane", "--record", "/tmp/session.txt", "--version", "N"};
  EntryOptions o;
  std::string error;
  ASSERT_TRUE(ParseEntryOptions(5, argv, &o, &error)) << error;
  EXPECT_EQ(o.record, "/tmp/session.txt");
  EXPECT_TRUE(o.version);
  EXPECT_EQ(o.commandLine, "N");
  EXPECT_EQ(std::string(EntryVersion()).compare(0, 8, "morvane "), 0);
  const char* missing[] = {"morvane", "--record"};
  EXPECT_FALSE(ParseEntryOptions(2, missing, &o, &error));
}

TEST(EntryOptions, WordsAfterTheEndOfOptionsAreTheCommandLine) {
  // The first -- is swallowed and the second is an ordinary word; N from before it joins the words
  // after it.
  const char* argv[] = {"morvane", "--headless", "N", "--", "--help", "--store", "x", "--"};
  EntryOptions o;
  std::string error;
  ASSERT_TRUE(ParseEntryOptions(8, argv, &o, &error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.help);
  EXPECT_TRUE(o.store.empty());
  EXPECT_EQ(o.commandLine, "N --help --store x --");
}

TEST(EntryOptions, BadValuesAreRejected) {
  // An empty value is refused like a missing one, and 2x shows that a number must fill its whole
  // word.
  const std::vector<std::vector<const char*>> bad = {
      {"m", "--screen", "480x640"}, {"m", "--screen"},     {"m", "--zoom", "0"},
      {"m", "--zoom", "2x"},        {"m", "--frobnicate"}, {"m", "--store", ""},
      {"m", "--log", ""},           {"m", "--script", ""}, {"m", "--screenshot", ""}};
  for (const auto& args : bad) {
    EntryOptions o;
    std::string error;
    EXPECT_FALSE(ParseEntryOptions(int(args.size()), args.data(), &o, &error)) << args[1];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
