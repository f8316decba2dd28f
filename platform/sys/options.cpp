/*
 * Holds the process's single set of options, built on first use.
 */
#include "platform/sys/options.h"

PlatformOptions& GetPlatformOptions() {
  static PlatformOptions options;
  return options;
}
