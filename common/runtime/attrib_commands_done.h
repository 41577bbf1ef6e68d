#ifndef QV_COMMON_RUNTIME_ATTRIB_COMMANDS_DONE_H_
#define QV_COMMON_RUNTIME_ATTRIB_COMMANDS_DONE_H_

#include <functional>
#include <map>
#include <string>

#include "common/runtime/attrib_command_line.h"

namespace qv {

// The attribute commands an interpreter has carried out in this run, so that a repeat is
// taken as done without a second look at its entry: the verifier gives every name "+r"
// twice, once in each walk, and the second would only repeat the first one's look.
class AttribCommandsDone {
 public:
  // Whether `command` was carried out, for the same name and the same way, with nothing
  // given that name the other way since.
  bool Done(const AttribCommandLine& command) const {
    const auto it = done_.find(command.name);
    return it != done_.end() && it->second == command.read_only;
  }

  // Records how `command` ended: `done` when its entry is now as it leaves it (changed,
  // already so, or one it must not change); otherwise the name is looked at again next time.
  void Record(const AttribCommandLine& command, bool done) {
    if (done) {
      done_.insert_or_assign(std::string(command.name), command.read_only);
    } else if (const auto it = done_.find(command.name); it != done_.end()) {
      done_.erase(it);
    }
  }

 private:
  std::map<std::string, bool, std::less<>> done_;  // name: true for "+r"
};

}  // namespace qv

#endif  // QV_COMMON_RUNTIME_ATTRIB_COMMANDS_DONE_H_
