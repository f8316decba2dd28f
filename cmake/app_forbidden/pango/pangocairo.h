// Found before the real header by every target of app/: the inbox reaches pango through the
// platform only.
#error "app/ includes <pango/pangocairo.h>: the inbox uses the platform's services, never pango itself"
