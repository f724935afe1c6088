// tvx-testhelper: a stand-in program for the process and update tests, carrying the version note
// 1.2.3.4 (given by its build). With --ignore-term it ignores SIGTERM. It writes "ready" to its
// standard output once its signal handling is in place and then waits until a signal ends it.
#include <signal.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--ignore-term") == 0)
    ::signal(SIGTERM, SIG_IGN);
  if (::write(1, "ready\n", 6) != 6)
    return 1;
  for (;;)
    ::pause();
}
