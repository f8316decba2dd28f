// The input scripts of --script: one command a line, '#' comments and blank lines.
//
//   tap X Y | down X Y | move X Y | up X Y | drag X1 Y1 X2 Y2 MS
//   key NAME | keydown NAME | keyup NAME | softkey left|right
//   wait MS | wait idle | rotate | shot FILE | quit | type TEXT
//
// `type` types the rest of the line (UTF-8, up to a '#') as characters into the focus
// window, as the desktop's text input does: "type ann@example.org".
//
// Key names: up down left right enter action back delete softleft softright f1..f12
// a..z 0..9 space, with modifiers ctrl+, shift+ and alt+ (e.g. ctrl+q). Coordinates are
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
    Type
  };
  Kind kind = Quit;
  int line = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int ms = 0;
  int key = 0;                 // virtual key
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
// Every line of a script; on the first bad line answers false with "LINE: message".
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
