// Internal to the window system: registers what the layers below it need of it. Called once
// from a static initializer of windows.cpp, which every program with windows links.
#pragma once

bool RegisterLowerLayerLinks();
