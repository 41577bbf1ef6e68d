#ifndef QV_COMMON_PLATFORM_TERMINAL_DEVICE_H_
#define QV_COMMON_PLATFORM_TERMINAL_DEVICE_H_

#include <memory>
#include <optional>
#include <string_view>

namespace qv {

struct TerminalSize {
  int columns, rows;
  bool operator==(const TerminalSize&) const = default;
};

// The terminal under the live view: what the view needs of the system, one implementation
// per platform. Nothing here throws: what the terminal does not take is dropped (a terminal
// that is gone takes nothing more, and the run goes on without its view).
class TerminalDevice {
 public:
  TerminalDevice() = default;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  virtual ~TerminalDevice() = default;

  // Whether the output is a terminal at all; asked once, as it cannot change in a run.
  virtual bool IsTerminal() const = 0;

  // The terminal's size in cells, or nothing when it cannot tell.
  virtual std::optional<TerminalSize> Size() const = 0;

  // Writes all of `bytes`.
  virtual void Write(std::string_view bytes) = 0;

  // Sets the terminal up for the view and writes `enter`; from then on until Leave, an
  // interrupted program writes `leave` and gives the terminal back as it found it before
  // it ends.
  virtual void Enter(std::string_view enter, std::string_view leave) = 0;

  // Writes `leave` and gives the terminal back as Enter found it.
  virtual void Leave(std::string_view leave) = 0;
};

// The terminal behind the process's standard output; each platform's terminal device file
// defines it.
std::unique_ptr<TerminalDevice> NewTerminalDevice();

}  // namespace qv

#endif  // QV_COMMON_PLATFORM_TERMINAL_DEVICE_H_
