#pragma once

#include "platform/mapi/mapi.h"
