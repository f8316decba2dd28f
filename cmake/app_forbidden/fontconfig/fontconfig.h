// Found before the real header by every target of app/: the inbox reaches fontconfig through the
// platform only.
#error "app/ includes <fontconfig/fontconfig.h>: the inbox uses the platform's services, never fontconfig itself"
