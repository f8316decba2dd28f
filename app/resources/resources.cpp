/*
 * Registers the program's strings, accelerators, menus, dialogs and bitmaps under one instance;
 * this has to happen before they are looked up there.
 */
#include "app/resources/resources.h"

#include "app/resources/accelerators.h"
#include "app/resources/bitmaps.h"
#include "app/resources/dialogs.h"
#include "app/resources/menus.h"
#include "app/resources/strings.h"

void RegisterProgramResources(HINSTANCE hInstance) {
  RegisterStringResources(hInstance);
  RegisterAcceleratorResources(hInstance);
  RegisterMenuResources(hInstance);
  RegisterDialogResources(hInstance);
  RegisterBitmapResources(hInstance);
}
