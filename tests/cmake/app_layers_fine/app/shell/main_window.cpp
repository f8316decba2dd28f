// The shell over everything below it.
#include "app/list/account_rows.h"
#include "app/store/mapiex.h"
