/*
 * Makes a handle from a static's address, registering the resources under it on first call.
 */
#include "tests/app/shell/shell_parts_instance.h"

#include "app/resources/resources.h"

HINSTANCE ShellPartsInstance() {
  static int anchor;
  static HINSTANCE instance = [] {
    HINSTANCE h = reinterpret_cast<HINSTANCE>(&anchor);
    RegisterProgramResources(h);
    return h;
  }();
  return instance;
}
