// The sample content of `morvane-store demo`.
#pragma once

#include <string>

#include "platform/mapi/store_db.h"

// Adds the demo e-mail account, folders, messages and SIM messages. False with a reason.
bool FillDemoStore(CStoreDb& db, std::string* error);
