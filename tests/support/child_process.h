// Runs a check in a forked child, in a fresh temporary directory, so that
// process-wide settings and files it writes never reach the test process or
// the checkout. The child's body returns 0 for success.
#pragma once
#include <functional>
#include <string>

namespace fixture {

// The exit status of the child, or -1 when it did not exit normally.
int runInChild(const std::function<int()>& body);

// A fresh temporary directory for the calling process; removed by the caller.
std::string makeTemporaryDirectory();

}  // namespace fixture
