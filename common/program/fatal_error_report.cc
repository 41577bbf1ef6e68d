#include "common/program/fatal_error_report.h"

#include <cstdint>

#include "common/runtime/ascii_case.h"

namespace qv {

std::string PlaceAddress(std::string_view place) {
  // FNV-1a: fixed, portable and independent of where the linker put anything.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : place) {
    hash ^= c;
    hash *= 16777619u;
  }
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(hash >> 16),
                static_cast<unsigned>(hash & 0xFFFF));
  return text;
}

void ReportFatalError(std::FILE* screen, std::FILE* diagnostics, Keyboard& keyboard,
                      std::string_view program, std::string_view place, const RunTimeError& error) {
  const std::string text(error.text());
  const std::string name(program);
  std::fprintf(screen, "\n%s in module %s at address %s\nHit any key to return to system",
               text.c_str(), name.c_str(), PlaceAddress(place).c_str());
  std::fflush(screen);
  const std::string lower = LowerAscii(program);
  std::fprintf(diagnostics, "%s: %s\n", lower.c_str(), error.what());
  std::fflush(diagnostics);
  keyboard.ReadKey();
  std::fputc('\n', screen);
  std::fflush(screen);
}

}  // namespace qv
