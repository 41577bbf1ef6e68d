#ifndef QV_COMMON_RUNTIME_ERROR_TRAP_H_
#define QV_COMMON_RUNTIME_ERROR_TRAP_H_

#include <functional>
#include <utility>

#include "common/runtime/run_time_error.h"

namespace qv {

// A trap that, like QBasic's ON ERROR with RESUME NEXT, catches the failure of one
// operation, hands it to the handler in force and lets the caller go on with the next
// operation. The handler can be replaced at any time (a program's trap phases).
class ResumeNextTrap {
 public:
  using Handler = std::function<void(const RunTimeError&)>;

  explicit ResumeNextTrap(Handler handler) : handler_(std::move(handler)) {}

  void Install(Handler handler) { handler_ = std::move(handler); }

  // Runs one operation; a run-time error (lack of memory included) goes to the handler.
  template <typename Operation>
  void operator()(Operation&& operation) {
    try {
      OutOfMemoryAsRunTimeError(std::forward<Operation>(operation));
    } catch (const RunTimeError& error) {
      handler_(error);
    }
  }

 private:
  Handler handler_;
};

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_ERROR_TRAP_H_
