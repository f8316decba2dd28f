// Window timers of the scroll animations. They run on the window that hosts the list (for the
// message list, the main window), one at a time.
#pragma once

#define ID_TIMER_BOUNCE_TOP 333     // ease a positive offset back to 0
#define ID_TIMER_BOUNCE_BOTTOM 334  // ease an offset below bottomLimit back up to it
#define ID_TIMER_MOMENTUM 335       // glide after release
#define ID_TIMER_BOUNCE_FIT 336     // ease a negative offset back to 0 when all rows fit
#define ID_TIMER_REVEAL_BOTTOM 337  // key reveal: selected row's bottom to the list's bottom
#define ID_TIMER_REVEAL_TOP 338     // key reveal: selected row's top to the list's top
