// The window system above.
#pragma once
