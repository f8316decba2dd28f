// The window system using the drawing layer below it.
#include "platform/gdi/gdi.h"
#include "platform/sys/types.h"
