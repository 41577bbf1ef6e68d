#ifndef QV_DEFINER_REMOVE_ON_INTERRUPT_H_
#define QV_DEFINER_REMOVE_ON_INTERRUPT_H_

#include <optional>
#include <string_view>

#include "common/platform/undo_on_interrupt.h"
#include "definer/definer_run.h"

namespace qv {

// The real program's watcher: while the temporary sprite file may exist, an interruption
// of the program removes it from the kit's directory before the program ends.
class RemoveOnInterrupt : public TemporaryFileWatcher {
 public:
  void MayExist(std::string_view name) override {
    undo_.emplace(UndoOnInterrupt::RemoveFile{name});
  }
  void Gone(std::string_view) override { undo_.reset(); }

 private:
  std::optional<UndoOnInterrupt> undo_;
};

}  // namespace qv

#endif  // QV_DEFINER_REMOVE_ON_INTERRUPT_H_
