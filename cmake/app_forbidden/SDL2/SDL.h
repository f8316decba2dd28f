// Found before the real header by every target of app/: the inbox reaches SDL2 through the
// platform only.
#error "app/ includes <SDL2/SDL.h>: the inbox uses the platform's services, never SDL2 itself"
