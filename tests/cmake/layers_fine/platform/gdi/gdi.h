// The drawing layer.
#pragma once
#include "platform/sys/types.h"
