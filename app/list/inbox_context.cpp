/*
 * Keeps the shared context in a function-local static, built on demand.
 */
#include "app/list/inbox_context.h"

CInboxContext& GetInboxContext() {
  static CInboxContext context;
  return context;
}
