// The list over the store below it.
#include "app/list/message_item.h"
#include "app/store/mapiex.h"
