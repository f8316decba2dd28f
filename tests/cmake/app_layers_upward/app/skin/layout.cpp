// A skin file that reaches up into the shell, once by its name and once by a relative path.
#include "app/shell/main_window.h"
#include "../list/message_item.h"
