// Internal to the platform: the window system's answers to other processes' requests (find a
// window, send or post to it, bring it to the front), given on its UI thread.
#pragma once

#include <memory>

#include "platform/sys/instance_endpoint.h"

std::unique_ptr<IInstanceRequestHandler> MakeWindowRequestHandler(unsigned long uiThreadId);
