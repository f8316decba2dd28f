// Found before the real header by every target of app/: the inbox reaches pango through the
// platform only.
#error "app/ includes <pango/pango.h>: the inbox uses the platform's services, never pango itself"
