// The instance handle tests load the program's texts, menus, dialogs and pictures from: a
// handle of the tests' own, with every resource of the program registered under it once.
#pragma once

#include "app/resources/resources.h"

inline HINSTANCE ProgramResourceInstance() {
  static int anchor;
  static HINSTANCE instance = [] {
    HINSTANCE h = reinterpret_cast<HINSTANCE>(&anchor);
    RegisterProgramResources(h);
    return h;
  }();
  return instance;
}
