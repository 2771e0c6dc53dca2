#pragma once
// What every test program's main does around its application object: a temporary profile (its
// own home, configuration, data, cache and runtime folders), the offscreen platform when there
// is no display, then GoogleTest.

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace velmora::test {

using MakeApplication = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;

// Runs the program's tests with the application `make_app` makes, then leaves with a hard exit
// (never returns).
[[noreturn]] void run_tests(int& argc, char** argv, const MakeApplication& make_app);

}  // namespace velmora::test
