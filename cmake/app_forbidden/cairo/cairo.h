// Found before the real header by every target of app/: the inbox reaches cairo through the
// platform only.
#error "app/ includes <cairo/cairo.h>: the inbox uses the platform's services, never cairo itself"
