/*
 * Forks, runs the body in the child inside a fresh directory, removes that directory and passes
 * the body's result back as the exit status.
 */
#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace fixture {

std::string makeTemporaryDirectory() {
  char pattern[] = "/tmp/vevuror-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

int runInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string directory = makeTemporaryDirectory();
    // _exit skips the atexit handlers and unflushed stdio inherited from the parent; 100 reports
    // failed setup, 101 failed removal.
    if (directory.empty() || chdir(directory.c_str()) != 0) _exit(100);
    const int result = body();
    std::string remove = "rm -rf '" + directory + "'";
    if (std::system(remove.c_str()) != 0) _exit(101);
    _exit(result);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fixture
