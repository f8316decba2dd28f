/*
 * Turns the process's arguments into an EntryOptions in one pass from left to right. Words that
 * are neither options nor their values are joined into the program's own command line. The first
 * bad argument ends the pass with a message in *error, and *o then keeps whatever was set before
 * it.
 */
#include "platform/entry/options.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ParseScreen(const std::string& text, EntryOptions* o) {
  static const char* const kSizes[] = {"240x320", "240x400", "320x240", "400x240"};
  for (const char* size : kSizes)
    if (text == size) {
      // The match is exact, so the text is known to be well formed: for "240x320" atoi stops at
      // the x and gives 240, and the part after the x gives 320.
      o->width = atoi(size);
      o->height = atoi(strchr(size, 'x') + 1);
      return true;
    }
  return false;
}

// The words that are no options form the program's command line.
void AddWord(const std::string& word, EntryOptions* o) {
  // Words are joined by one space and the shell's quoting is not restored: "a b" and c become a b
  // c.
  if (!o->commandLine.empty()) o->commandLine += ' ';
  o->commandLine += word;
}

}  // namespace

const char* EntryVersion() {
  // Joined by the preprocessor's literal concatenation, so MORVANE_VERSION must be defined as a
  // string literal.
  return "morvane " MORVANE_VERSION "\n";
}

const char* EntryUsage() {
  // The sizes and the zoom range are written out again in ParseScreen and ParseEntryOptions;
  // change them together.
  return "usage: morvane [options] [command line]\n"
         "  --screen WxH       screen size: 240x320, 240x400 (default), 320x240, 400x240\n"
         "  --zoom N           integer zoom of the window (1 to 8)\n"
         "  --store PATH       the message store database\n"
         "  --headless         no window: a virtual screen and clock\n"
         "  --script FILE|-    run an input script (- reads standard input), then exit\n"
         "  --screenshot FILE  save the screen as PNG when the program ends\n"
         "  --record FILE      write the session's input to FILE as an input script\n"
         "  --log FILE|-       write the debug output to FILE (- standard error; default\n"
         "                     $XDG_STATE_HOME/morvane/debug.log, or standard error with\n"
         "                     MORVANE_DEBUG=1)\n"
         "  --help             this text\n"
         "  --version          the program's version\n"
         "  --                 the words after it are the command line, even those with --\n"
         "Keys in the window: arrows, Enter, keypad Enter (action), Escape (back),\n"
         "F1/F2 soft keys, F5 rotates the screen.\n"
         "Exit status: 2 bad options or script, 3 another instance did not take the request,\n"
         "4 a screenshot could not be written; otherwise the program's own.\n";
}

bool ParseEntryOptions(int argc, const char* const* argv, EntryOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next word and moves i past it, so the loop does not read it again as an option.
    // Leading dashes are accepted, which lets "--script -" work.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc || argv[i + 1][0] == 0) {
        *error = arg + (i + 1 >= argc ? " needs a value" : " needs a value, not an empty word");
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    // Uses up the remaining arguments, which also ends the outer loop.
    if (arg == "--") {
      while (++i < argc) AddWord(argv[i], o);
    } else if (arg == "--help" || arg == "-h") {
      // Only noted here; parsing goes on, so "--help --zoom 9" still fails.
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--headless") {
      o->headless = true;
    } else if (arg == "--screen") {
      if (!value(&v)) return false;
      if (!ParseScreen(v, o)) {
        *error = "unsupported screen size '" + v + "' (use 240x320, 240x400, 320x240 or 400x240)";
        return false;
      }
    } else if (arg == "--zoom") {
      if (!value(&v)) return false;
      char* end = nullptr;
      long zoom = strtol(v.c_str(), &end, 10);
      // *end catches trailing text such as "2x". A number too large for long is clamped by strtol
      // and fails the range test.
      if (*end || zoom < 1 || zoom > 8) {
        *error = "--zoom takes a whole number from 1 to 8";
        return false;
      }
      o->zoom = int(zoom);
    } else if (arg == "--store") {
      if (!value(&o->store)) return false;
    } else if (arg == "--script") {
      if (!value(&o->script)) return false;
    } else if (arg == "--screenshot") {
      if (!value(&o->screenshot)) return false;
    } else if (arg == "--record") {
      if (!value(&o->record)) return false;
    } else if (arg == "--log") {
      if (!value(&o->log)) return false;
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      *error = "unknown option " + arg;
      // Refused rather than passed on; the program's own words that begin with two dashes must
      // come after "--".
      return false;
    } else {
      // A word with a single dash, other than -h, lands here too.
      AddWord(arg, o);
    }
  }
  return true;
}
