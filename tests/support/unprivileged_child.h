#ifndef QV_TESTS_SUPPORT_UNPRIVILEGED_CHILD_H_
#define QV_TESTS_SUPPORT_UNPRIVILEGED_CHILD_H_

#include <functional>
#include <string>

namespace qv::testing {

// Runs `body` in a child process without the privileges of root (as kUnprivilegedId when
// the tests run as root, else as the user itself) and returns the text it returned, for the
// test to check. Root reads and writes whatever it likes, so a test of a refusal runs its
// refused part here. A child that could not drop root, or whose body threw, returns a
// text that says so, which no test expects.
std::string InUnprivilegedChild(const std::function<std::string()>& body);

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_UNPRIVILEGED_CHILD_H_
