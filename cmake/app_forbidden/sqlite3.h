// Found before the real header by every target of app/: the inbox reaches SQLite through the
// platform only.
#error "app/ includes <sqlite3.h>: the inbox uses the platform's services, never SQLite itself"
