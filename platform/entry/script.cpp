/*
 * Turns script text into ScriptCommand records and gives the recorder names for keys. ParseScript
 * splits a whole text into lines and hands each to ParseScriptLine, which the standard input
 * reader also calls directly. There the first word picks a branch, and small helpers check the
 * word count, convert numbers and look up keys. Failure travels back as false with a message, to
 * which ParseScript adds the line number. Key names go both ways through one table, so what
 * KeyNameOf writes ParseKeyName can read. No state is kept between calls.
 */
#include "platform/entry/script.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/win/win.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A word of the script in a message, cut to a readable length: a script may hold anything.
const size_t kQuotedBytes = 40;
std::string Quoted(const std::string& word) {
  if (word.size() <= kQuotedBytes) return "'" + word + "'";
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character. If
  // byte 40 is the second byte of a two-byte character, the cut moves to 39 and that character is
  // left out whole.
  size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
  return "'" + word.substr(0, cut) + "...' (" + std::to_string(word.size()) + " bytes)";
}

const long kMinNumber = -100000;
const long kMaxNumber = 100000000;  // a wait of a day and more: no script needs longer

// The whole word must be a decimal number: "12x" fails because strtol stops at the 'x'. *value is
// written only on success.
bool Number(const std::string& word, int* value, std::string* error) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  // An empty word never reaches strtol, so `end` stays null; the test below checks for empty first
  // and does not dereference it.
  long v = word.empty() ? 0 : strtol(word.c_str(), &end, 10);
  if (word.empty() || *end) {
    *error = "not a number: " + Quoted(word);
    return false;
  }
  // The limits lie well inside an int, so the cast below loses nothing.
  if (errno == ERANGE || v < kMinNumber || v > kMaxNumber) {
    *error = "out of range: " + Quoted(word) + " (numbers go from " + std::to_string(kMinNumber) +
             " to " + std::to_string(kMaxNumber) + ")";
    return false;
  }
  *value = int(v);
  return true;
}

// words[0] is the verb, hence count + 1. `out` needs room for count values, and those before a bad
// word are already written when this fails.
bool Numbers(const std::vector<std::string>& words, size_t count, int* out, std::string* error) {
  if (words.size() != count + 1) {
    *error = Quoted(words[0]) + " takes " + std::to_string(count) + " numbers";
    return false;
  }
  for (size_t i = 0; i < count; ++i)
    if (!Number(words[i + 1], &out[i], error)) return false;
  return true;
}

// Answers 0 for an unknown name, which callers take as failure. Names are matched in lower case
// only, while a letter's key code is its capital: "q" gives 'Q'.
int NamedKey(const std::string& name) {
  static const std::map<std::string, int> keys = {{"up", VK_UP},           {"down", VK_DOWN},
                                                  {"left", VK_LEFT},       {"right", VK_RIGHT},
                                                  {"enter", VK_RETURN},    {"action", VK_ACTION},
                                                  {"back", VK_ESCAPE},     {"delete", VK_DELETE},
                                                  {"softleft", VK_TSOFT1}, {"softright", VK_TSOFT2},
                                                  {"space", VK_SPACE},     {"backspace", VK_BACK},
                                                  {"home", VK_HOME},       {"end", VK_END},
                                                  {"pageup", VK_PRIOR},    {"pagedown", VK_NEXT},
                                                  {"insert", VK_INSERT},   {"tab", VK_TAB},
                                                  {"shift", VK_SHIFT},     {"ctrl", VK_CONTROL},
                                                  {"alt", VK_MENU}};
  auto it = keys.find(name);
  if (it != keys.end()) return it->second;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 'A' + (name[0] - 'a');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
  // A lone "f" has already returned as the letter key. "f5" gives VK_F1 + 4; "f13" falls through
  // to 0.
  if (name.size() >= 2 && name[0] == 'f') {
    int n;
    std::string ignored;
    if (Number(name.substr(1), &n, &ignored) && n >= 1 && n <= 12) return VK_F1 + n - 1;
  }
  return 0;
}

bool KeyCommand(const std::vector<std::string>& words, ScriptCommand* c, std::string* error) {
  if (words.size() != 2) {
    *error = Quoted(words[0]) + " takes one key name";
    return false;
  }
  if (!ParseKeyName(words[1], &c->key, &c->modifiers)) {
    *error = "unknown key " + Quoted(words[1]);
    return false;
  }
  return true;
}

// The line after its first word, without the blanks around it (blanks inside are kept).
std::string TextAfterVerb(const std::string& body) {
  size_t verb = body.find_first_not_of(" \t\r");
  // With no second word the inner search gives npos, and searching from npos gives npos again, so
  // a bare verb yields an empty text. "type  a  b " yields "a  b".
  size_t start = body.find_first_not_of(" \t\r", body.find_first_of(" \t\r", verb));
  if (start == std::string::npos) return std::string();
  size_t end = body.find_last_not_of(" \t\r");
  return body.substr(start, end - start + 1);
}

}  // namespace

// Looks each name up through NamedKey rather than holding codes of its own, so the two directions
// cannot disagree. If two names shared a code, the earlier one in this list would win.
std::string KeyNameOf(int key) {
  static const char* const kNames[] = {
      "up",       "down",   "left",      "right", "enter", "action",   "back",
      "delete",   "space",  "backspace", "tab",   "home",  "end",      "pageup",
      "pagedown", "insert", "shift",     "ctrl",  "alt",   "softleft", "softright"};
  for (const char* name : kNames)
    if (NamedKey(name) == key) return name;
  if (key >= 'A' && key <= 'Z') return std::string(1, char('a' + (key - 'A')));
  if (key >= '0' && key <= '9') return std::string(1, char(key));
  if (key >= VK_F1 && key < VK_F1 + 12) return "f" + std::to_string(key - VK_F1 + 1);
  return std::string();
}

// Peels modifiers off the front up to each '+': "ctrl+shift+q" gives VK_CONTROL, VK_SHIFT and key
// 'Q'. The order matters, since the runner presses them in it and releases them in reverse. A
// modifier standing last is the key itself, so "ctrl" alone is valid, but "ctrl+" leaves an empty
// name and fails.
bool ParseKeyName(const std::string& name, int* key, std::vector<int>* modifiers) {
  modifiers->clear();
  std::string rest = name;
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string::npos) break;
    std::string mod = rest.substr(0, plus);
    if (mod == "ctrl")
      modifiers->push_back(VK_CONTROL);
    else if (mod == "shift")
      modifiers->push_back(VK_SHIFT);
    else if (mod == "alt")
      modifiers->push_back(VK_MENU);
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  *key = NamedKey(rest);
  return *key != 0;
}

bool ParseScriptLine(const std::string& text, int line, ScriptCommand* c, bool* hasCommand,
                     std::string* error) {
  *hasCommand = false;
  // The cut comes before any verb is known, so a '#' ends the text of `type` too; the recorder
  // writes that character as "char 35" instead.
  std::string body = text.substr(0, text.find('#'));
  std::vector<std::string> w = Words(body);
  if (w.empty()) return true;
  *c = ScriptCommand{};
  c->line = line;
  const std::string& verb = w[0];
  // The branches copy these into the command even when parsing failed, so they start at zero to be
  // defined values.
  int n[5] = {0, 0, 0, 0, 0};
  bool ok = true;
  if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
    ok = Numbers(w, 2, n, error);
    c->kind = verb == "tap"    ? ScriptCommand::Tap
              : verb == "down" ? ScriptCommand::Down
              : verb == "move" ? ScriptCommand::Move
                               : ScriptCommand::Up;
    c->x1 = n[0];
    c->y1 = n[1];
  } else if (verb == "drag") {
    // The comma expression sets the message and yields false. It runs only if Numbers succeeded,
    // so it never overwrites that function's own message.
    ok = Numbers(w, 5, n, error) && (n[4] >= 0 || (*error = "negative duration", false));
    c->kind = ScriptCommand::Drag;
    c->x1 = n[0], c->y1 = n[1], c->x2 = n[2], c->y2 = n[3], c->ms = n[4];
  } else if (verb == "keydown" && w.size() == 3 && w[2] == "typed") {
    // KeyCommand accepts exactly two words, so "typed" is dropped here. This branch must stay
    // ahead of the general key branch, which would refuse the third word.
    ok = KeyCommand({w[0], w[1]}, c, error);
    c->kind = ScriptCommand::KeyDown;
    c->typed = true;
  } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
    ok = KeyCommand(w, c, error);
    c->kind = verb == "key"       ? ScriptCommand::Key
              : verb == "keydown" ? ScriptCommand::KeyDown
                                  : ScriptCommand::KeyUp;
  } else if (verb == "softkey") {
    ok = w.size() == 2 && (w[1] == "left" || w[1] == "right");
    if (!ok) *error = "'softkey' takes left or right";
    c->kind = ScriptCommand::Key;
    // The size is tested again because this line runs even when the check above failed and w[1]
    // may not exist.
    c->key = w.size() == 2 && w[1] == "right" ? VK_TSOFT2 : VK_TSOFT1;
  } else if (verb == "wait") {
    if (w.size() == 2 && w[1] == "idle") {
      c->kind = ScriptCommand::WaitIdle;
    } else {
      ok = Numbers(w, 1, n, error) && (n[0] >= 0 || (*error = "negative wait", false));
      c->kind = ScriptCommand::Wait;
      c->ms = n[0];
    }
  } else if (verb == "pause") {
    ok = Numbers(w, 1, n, error) && (n[0] >= 0 || (*error = "negative pause", false));
    c->kind = ScriptCommand::Pause;
    c->ms = n[0];
  } else if (verb == "char") {
    // Accepts Unicode code points except zero and the surrogates D800 to DFFF, which are not
    // characters by themselves. w[1] is safe to quote because Numbers has already checked the word
    // count.
    ok = Numbers(w, 1, n, error) &&
         ((n[0] > 0 && n[0] <= 0x10FFFF && (n[0] < 0xD800 || n[0] > 0xDFFF)) ||
          (*error = "not a character: " + Quoted(w[1]), false));
    c->kind = ScriptCommand::Char;
    c->key = n[0];
  } else if (verb == "rotate" || verb == "quit") {
    ok = w.size() == 1;
    if (!ok) *error = Quoted(verb) + " takes nothing";
    c->kind = verb == "rotate" ? ScriptCommand::Rotate : ScriptCommand::Quit;
  } else if (verb == "shot") {
    // The line was split at blanks, so a file name containing one counts as two words and is
    // refused.
    ok = w.size() == 2;
    if (!ok) *error = "'shot' takes one file name";
    c->kind = ScriptCommand::Shot;
    if (ok) c->file = w[1];
  } else if (verb == "type") {
    c->kind = ScriptCommand::Type;
    // Taken from the line rather than from the split words, which would lose the runs of blanks
    // inside the text.
    c->text = TextAfterVerb(body);
    ok = !c->text.empty();
    if (!ok) *error = "'type' takes a text";
  } else {
    ok = false;
    *error = "unknown command " + Quoted(verb);
  }
  *hasCommand = ok;
  // On failure *c may be partly filled, so callers must go by the result or *hasCommand.
  return ok;
}

// Appends to *commands without clearing it; after a failure the commands before the bad line are
// still there.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands,
                 std::string* error) {
  std::istringstream in(text);
  std::string line;
  // Counts blank and comment lines as well, so the number matches what an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    ScriptCommand c;
    bool has;
    std::string message;
    if (!ParseScriptLine(line, number, &c, &has, &message)) {
      *error = std::to_string(number) + ": " + message;
      return false;
    }
    if (has) commands->push_back(c);
  }
  return true;
}
