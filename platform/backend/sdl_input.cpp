/*
 * Turns one SDL event into zero or more input events, appended to the caller's list. A key that
 * types something produces two: a KeyDown marked textFollows, and a Char from the separate text
 * event. TypesText decides both sides, so a character is neither lost nor delivered twice.
 */
#include "platform/backend/sdl_input_internal.h"

namespace {

// Virtual keys of the phone, as the window system declares them.
enum : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkAlt = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkAction = 0x86
};

bool TypesText(Uint16 mods) {
  // Right Alt is left out on purpose: as AltGr it composes characters on many layouts.
  return !(mods & (KMOD_CTRL | KMOD_LALT));
}

// Keys whose press the desktop also reports as text: everything SDL names by a printable
// character (letters, digits, space, punctuation of the layout).
bool IsPrintable(SDL_Keycode key) {
  // Keys without a character, such as arrows, carry the scancode bit. Backspace, Tab, Return and
  // Escape lie below 0x20, and Delete is 0x7F.
  return !(key & SDLK_SCANCODE_MASK) && key >= 0x20 && key != 0x7F;
}

// SDL hands text over as UTF-8; the window system takes one code point per character.
// Malformed sequences (never sent by SDL) are skipped byte by byte.
void AppendCodePoints(const char* text, std::vector<int>* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    // The lead byte gives the length, 0 meaning it cannot start a sequence. For the bytes C3 A9
    // the length is 2, the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    int length = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    int cp = length == 1 ? *p : length == 2 ? (*p & 0x1F) : length == 3 ? (*p & 0x0F) : (*p & 0x07);
    int i = 1;
    // The closing zero is not a continuation byte, so a sequence cut short stops here before
    // reading past the end.
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    if (length == 0 || i < length) {
      ++p;
      continue;
    }
    out->push_back(cp);
    p += length;
  }
}

void TranslateKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>* out) {
  InputEvent event;
  if (key.keysym.sym == SDLK_F5) {  // the rotation key is the desktop's, not the phone's
    // Releases and auto-repeat are ignored, so holding the key rotates once.
    if (key.type != SDL_KEYDOWN || key.repeat) return;
    event.kind = InputEvent::Rotate;
    out->push_back(event);
    return;
  }
  event.key = KeyFromSdl(key.keysym.sym);
  // A key without a virtual key, such as ";", sends no press, but its character still arrives
  // through TranslateText.
  if (!event.key) return;
  event.kind = key.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
  event.textFollows =
      key.type == SDL_KEYDOWN && IsPrintable(key.keysym.sym) && TypesText(key.keysym.mod);
  out->push_back(event);
}

void TranslateText(const char* text, Uint16 mods, std::vector<InputEvent>* out) {
  if (!TypesText(mods)) return;
  std::vector<int> codePoints;
  AppendCodePoints(text, &codePoints);
  for (int cp : codePoints) {
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters come from key presses
    InputEvent event;
    event.kind = InputEvent::Char;
    event.key = cp;
    out->push_back(event);
  }
}

}  // namespace

// Answers 0 for keys the phone lacks. Letters give their uppercase code whatever Shift does, and
// F3 gives 0x70 + 2 = 0x72.
int KeyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + int(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + int(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + int(key - SDLK_F1);
  switch (key) {
    case SDLK_LEFT:
      return kVkLeft;
    case SDLK_RIGHT:
      return kVkRight;
    case SDLK_UP:
      return kVkUp;
    case SDLK_DOWN:
      return kVkDown;
    case SDLK_RETURN:
      return kVkReturn;
    // Kept apart from Return: the keypad's Enter is the phone's action key.
    case SDLK_KP_ENTER:
      return kVkAction;
    case SDLK_BACKSPACE:
      return kVkBack;
    case SDLK_DELETE:
      return kVkDelete;
    case SDLK_INSERT:
      return kVkInsert;
    case SDLK_HOME:
      return kVkHome;
    case SDLK_END:
      return kVkEnd;
    case SDLK_PAGEUP:
      return kVkPrior;
    case SDLK_PAGEDOWN:
      return kVkNext;
    case SDLK_TAB:
      return kVkTab;
    case SDLK_ESCAPE:
      return kVkEscape;
    case SDLK_SPACE:
      return kVkSpace;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return kVkAlt;
    default:
      return 0;
  }
}

void TranslateSdlEvent(const SDL_Event& e, int zoom, Uint16 mods, std::vector<InputEvent>* out) {
  InputEvent event;
  switch (e.type) {
    case SDL_QUIT:
      event.kind = InputEvent::Close;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return;
      event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::PenDown : InputEvent::PenUp;
      // Window pixels become phone pixels, rounded down: at zoom 2, x = 101 gives 50. The zoom
      // must be at least 1.
      event.x = e.button.x / zoom;
      event.y = e.button.y / zoom;
      break;
    case SDL_MOUSEMOTION:
      // A pen has no hover, so motion counts only while the left button is held.
      if (!(e.motion.state & SDL_BUTTON_LMASK)) return;
      event.kind = InputEvent::PenMove;
      event.x = e.motion.x / zoom;
      event.y = e.motion.y / zoom;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Keys and text append their own events, hence the return past the shared push_back below.
      TranslateKey(e.key, out);
      return;
    case SDL_TEXTINPUT:
      TranslateText(e.text.text, mods, out);
      return;
    default:
      return;
  }
  out->push_back(event);
}
