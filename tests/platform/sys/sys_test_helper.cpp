// A second process for the tests: the command names what it does, the exit code answers.
//   mutex NAME           0 = ERROR_ALREADY_EXISTS, 1 = a new mutex, 2 = failure
//   hold NAME            takes the mutex and keeps it until stdin closes (exit 0)
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/sys/sync.h"
#include "platform/sys/text.h"

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::wstring name = Utf8ToWide(argv[2]);
  if (std::strcmp(argv[1], "mutex") == 0) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return 2;
    int answer = GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
    CloseHandle(mutex);
    return answer;
  }
  if (std::strcmp(argv[1], "hold") == 0) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    if (write(STDOUT_FILENO, "held\n", 5) != 5) return 3;
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    CloseHandle(mutex);
    return 0;
  }
  return 100;
}
