// A store file that reaches up into the message list (the include the store once had).
#pragma once

#include "app/list/message_item.h"
#include "app/store/advise_sink.h"
