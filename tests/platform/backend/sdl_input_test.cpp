// The SDL backend's translation of desktop events: pen, keys, rotation, and typed text
// that gives each character exactly once beside its key press.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/backend/sdl_input_internal.h"

namespace {

// Feeds hand-made SDL events to TranslateSdlEvent and compares the input events that come out,
// written as a short text. Key and Text fill in one SDL event, Trace translates it and spells out
// the result, and tables pair events with the trace they must give. Trace begins with a new list
// each time, so one case leaves no events behind for the next. A key event carries its own
// modifiers, while those for typed text go in through Trace.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the copy stops one byte short of the array, so the text stays
  // terminated even when utf8 fills it.
  strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// Events as a short readable trace: d41+ (key down 0x41, its text follows), u41, c40 (the
// character U+0040), r (rotate), p2,3 (pen down at 2,3)...
std::string Trace(const SDL_Event& e, Uint16 mods = KMOD_NONE, int zoom = 1) {
  std::vector<InputEvent> events;
  TranslateSdlEvent(e, zoom, mods, &events);
  std::string trace;
  char item[32];
  for (const InputEvent& ev : events) {
    switch (ev.kind) {
      case InputEvent::KeyDown:
        // Each item ends in a space, so the expected strings do too. Codes are unpadded upper-case
        // hex: Return, 0x0D, prints as "dD ".
        snprintf(item, sizeof item, "d%X%s ", ev.key, ev.textFollows ? "+" : "");
        break;
      case InputEvent::KeyUp:
        snprintf(item, sizeof item, "u%X ", ev.key);
        break;
      case InputEvent::Char:
        snprintf(item, sizeof item, "c%X ", ev.key);
        break;
      case InputEvent::PenDown:
        snprintf(item, sizeof item, "p%d,%d ", ev.x, ev.y);
        break;
      case InputEvent::Rotate:
        snprintf(item, sizeof item, "r ");
        break;
      case InputEvent::Close:
        snprintf(item, sizeof item, "x ");
        break;
      default:
        // A kind with no letter of its own still shows up, so an unexpected event fails the
        // comparison instead of vanishing.
        snprintf(item, sizeof item, "? ");
    }
    trace += item;
  }
  return trace;
}

TEST(SdlInputTest, KeyPressesAreMarkedWhenTheirTextFollows) {
  struct Case {
    SDL_Event event;
    std::string trace;
  } cases[] = {
      {Key(SDL_KEYDOWN, SDLK_a), "d41+ "},
      {Key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT), "d41+ "},
      {Key(SDL_KEYDOWN, SDLK_a, KMOD_CAPS, 1), "d41+ "},
      {Key(SDL_KEYDOWN, SDLK_q, KMOD_RALT), "d51+ "},  // AltGr+Q types "@" on some layouts
      {Key(SDL_KEYDOWN, SDLK_2, KMOD_LSHIFT), "d32+ "},
      {Key(SDL_KEYDOWN, SDLK_SPACE), "d20+ "},
      {Key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL), "d51 "},  // Ctrl+Q: the key makes its character
      {Key(SDL_KEYDOWN, SDLK_a, KMOD_LALT), "d41 "},
      {Key(SDL_KEYDOWN, SDLK_RETURN), "dD "},
      {Key(SDL_KEYDOWN, SDLK_BACKSPACE), "d8 "},
      {Key(SDL_KEYDOWN, SDLK_DELETE), "d2E "},
      {Key(SDL_KEYDOWN, SDLK_KP_ENTER), "d86 "},
      {Key(SDL_KEYDOWN, SDLK_UP), "d26 "},
      {Key(SDL_KEYDOWN, SDLK_HOME), "d24 "},
      {Key(SDL_KEYDOWN, SDLK_END), "d23 "},
      {Key(SDL_KEYDOWN, SDLK_INSERT, KMOD_LSHIFT), "d2D "},
      {Key(SDL_KEYDOWN, SDLK_TAB), "d9 "},
      {Key(SDL_KEYDOWN, SDLK_F1), "d70 "},
      {Key(SDL_KEYDOWN, SDLK_PERIOD), ""},  // no phone key: its text alone types it
      {Key(SDL_KEYUP, SDLK_a), "u41 "},
      {Key(SDL_KEYDOWN, SDLK_F5), "r "},
      {Key(SDL_KEYDOWN, SDLK_F5, KMOD_NONE, 1), ""},
      {Key(SDL_KEYUP, SDLK_F5), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Trace(c.event), c.trace)
        << "key " << c.event.key.keysym.sym << " mod " << c.event.key.keysym.mod;
}

// In the long case nine bytes give three characters of two, three and four bytes: C3 A9 is (0x03
// << 6) + 0x29 = 0xE9. The stray byte FF is dropped and decoding goes on with the b after it.
TEST(SdlInputTest, TextBecomesOneCharacterPerCodePoint) {
  struct Case {
    const char* text;
    Uint16 mods;
    std::string trace;
  } cases[] = {
      {"@", KMOD_LSHIFT, "c40 "},
      {".", KMOD_NONE, "c2E "},
      {"a", KMOD_RALT, "c61 "},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", KMOD_NONE, "cE9 c20AC c1F600 "},  // é € 😀
      {"q", KMOD_LCTRL, ""},  // the Ctrl press already typed its control character
      {"a", KMOD_LALT, ""},
      {"\x7F", KMOD_NONE, ""},
      {"a\xFF"
       "b",
       KMOD_NONE, "c61 c62 "},
  };
  // SDL's text event has no modifier field, so the modifiers held at that moment are passed beside
  // it.
  for (const Case& c : cases) EXPECT_EQ(Trace(Text(c.text), c.mods), c.trace) << c.text;
}

TEST(SdlInputTest, PenPositionsAreScreenPixelsAndOnlyTheLeftButtonCounts) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 241;
  down.button.y = 99;
  // Window positions are divided by the zoom and the fraction is dropped: 241 / 2 = 120 and 99 / 2
  // = 49.
  EXPECT_EQ(Trace(down, KMOD_NONE, 2), "p120,49 ");
  down.button.button = SDL_BUTTON_RIGHT;
  EXPECT_EQ(Trace(down), "");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(Trace(quit), "x ");
}

}  // namespace
