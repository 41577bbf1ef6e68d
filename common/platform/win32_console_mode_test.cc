// The terminal view's console set-up against consoles that refuse parts of it.

#include "common/platform/win32_console_mode.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace qv {
namespace {

constexpr DWORD kStartMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
constexpr UINT kStartCodePage = 437;

// A console that refuses the modes and code pages it is told to, and records what it is in.
class FakeConsole : public ConsoleModeCalls {
 public:
  // The mode is filled in even when the call fails, so code under test has to go by the returned
  // value, not by the mode it was handed.
  bool GetMode(DWORD& mode) override {
    mode = mode_;
    return !no_console;
  }
  // One refused flag refuses the whole mode and leaves mode_ as it was, so a caller learns which
  // flags work by trying again with fewer. With DISABLE_NEWLINE_AUTO_RETURN refused, kView plus
  // that flag fails and kView alone is taken.
  bool SetMode(DWORD mode) override {
    for (DWORD flag : refused_flags) {
      if (mode & flag) return false;
    }
    mode_ = mode;
    return true;
  }
  UINT OutputCodePage() override { return code_page_; }
  bool SetOutputCodePage(UINT code_page) override {
    if (refused_code_pages.count(code_page)) return false;
    code_page_ = code_page;
    return true;
  }

  bool no_console = false;
  std::vector<DWORD> refused_flags;
  std::set<UINT> refused_code_pages;
  DWORD mode_ = kStartMode;
  UINT code_page_ = kStartCodePage;
};

TEST(ConsoleModeTest, ViewSetUpRetriesWithoutWhatTheConsoleLacksAndElseLeavesItAlone) {
  constexpr DWORD kView = kStartMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  struct Case {
    const char* name;
    bool no_console;
    std::vector<DWORD> refused_flags;
    std::set<UINT> refused_code_pages;
    bool shown;
    DWORD mode_in_view;  // when shown
  };
  const Case kCases[] = {
      {"a current console", false, {}, {}, true, kView | DISABLE_NEWLINE_AUTO_RETURN},
      {"no DISABLE_NEWLINE_AUTO_RETURN", false, {DISABLE_NEWLINE_AUTO_RETURN}, {}, true, kView},
      {"no virtual-terminal processing", false, {ENABLE_VIRTUAL_TERMINAL_PROCESSING}, {}, false, 0},
      {"no UTF-8", false, {}, {CP_UTF8}, false, 0},
      {"no console", true, {}, {}, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeConsole console;
    console.no_console = c.no_console;
    console.refused_flags = c.refused_flags;
    console.refused_code_pages = c.refused_code_pages;
    EXPECT_EQ(ShowsVirtualTerminal(console), c.shown);
    // The question must leave no trace: the same console is entered next, and a mode left over
    // here would be saved as the one to restore.
    EXPECT_EQ(console.mode_, kStartMode);
    EXPECT_EQ(console.code_page_, kStartCodePage);

    const auto saved = EnterVirtualTerminal(console);
    // ASSERT ends the whole test here, later cases included, because *saved below needs a value.
    ASSERT_EQ(saved.has_value(), c.shown);
    if (!saved) {
      // In the "no UTF-8" case the console takes the mode but not the code page, so a mode set
      // before the refusal has to be undone.
      EXPECT_EQ(console.mode_, kStartMode);
      EXPECT_EQ(console.code_page_, kStartCodePage);
      continue;
    }
    EXPECT_EQ(console.mode_, c.mode_in_view);
    EXPECT_EQ(console.code_page_, UINT{CP_UTF8});
    RestoreConsoleMode(console, *saved);
    EXPECT_EQ(console.mode_, kStartMode);
    EXPECT_EQ(console.code_page_, kStartCodePage);
  }
}

}  // namespace
}  // namespace qv
