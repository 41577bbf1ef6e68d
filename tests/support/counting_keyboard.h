#ifndef QV_TESTS_SUPPORT_COUNTING_KEYBOARD_H_
#define QV_TESTS_SUPPORT_COUNTING_KEYBOARD_H_

#include "common/platform/keyboard.h"

namespace qv::testing {

// A keyboard whose keys are always there; counts the waits.
class CountingKeyboard : public Keyboard {
 public:
  void WaitForKey() override { ++waits; }
  void ReadKey() override { ++reads; }
  int waits = 0;
  int reads = 0;
};

}  // namespace qv::testing

#endif  // QV_TESTS_SUPPORT_COUNTING_KEYBOARD_H_
