// A module for the loader tests, with one export.
extern "C" __attribute__((visibility("default"))) int SysTestAnswer() {
  return 42;
}
