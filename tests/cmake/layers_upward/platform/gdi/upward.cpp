// A drawing-layer file that reaches up into the window system.
#include "platform/gdi/gdi.h"
#include "platform/win/win.h"
