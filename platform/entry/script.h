// The input scripts of --script: one command a line, '#' comments and blank lines.
//
//   tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 MS
//   key NAME | keydown NAME | keyup NAME | softkey left|right
//   wait MS | wait idle | pause MS | rotate | shot FILE | quit | type TEXT | char CODE
//
// `pause MS` is `wait MS` whose virtual clock stands still while a worker thread (the inbox's
// load) runs, so a recording plays back with each load done when the next input comes, however
// long the load takes on this machine. `keydown NAME typed` is a press whose character follows
// as a `type` or `char` line of its own (the desktop's keyboard sends both), so the press itself
// types nothing. `char CODE` types the character of that code point (one `type` cannot carry:
// a blank, '#').
//
// `type` types the rest of the line (UTF-8, up to a '#') as characters into the focus
// window, as the desktop's text input does: "type ann@example.org".
//
// Key names: up down left right enter action back delete backspace tab home end pageup
// pagedown insert softleft softright shift ctrl alt f1..f12 a..z 0..9 space, with modifiers
// ctrl+, shift+ and alt+ (e.g. ctrl+q). Coordinates are
// screen pixels, (0, 0) at the top-left of the phone screen, taskbar included.
#pragma once

#include <string>
#include <vector>

struct ScriptCommand {
  enum Kind {
    Tap,
    Down,
    Move,
    Up,
    Drag,
    Key,
    KeyDown,
    KeyUp,
    Wait,
    WaitIdle,
    Rotate,
    Shot,
    Quit,
    Type,
    Pause,
    Char
  };
  Kind kind = Quit;
  int line = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int ms = 0;
  int key = 0;                 // virtual key; for Char, the code point
  bool typed = false;          // KeyDown: its character follows as text
  std::vector<int> modifiers;  // virtual keys held around `key`
  std::string file;            // shot
  std::string text;            // type (UTF-8)
};

// Answers false with a message in *error for a bad line. A blank or comment line gives
// no command (*hasCommand false).
bool ParseScriptLine(const std::string& text, int line, ScriptCommand* command, bool* hasCommand,
                     std::string* error);
// A key name with its modifiers ("ctrl+q", "softleft", "f5").
bool ParseKeyName(const std::string& name, int* key, std::vector<int>* modifiers);
// The name of a virtual key that ParseKeyName reads back; empty for a key without one.
std::string KeyNameOf(int key);
// Every line of a script; on the first bad line answers false with "LINE: message".
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
