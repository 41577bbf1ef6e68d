// The process's environment variables as the programs read them on Windows: from the
// environment block's wide text, and only as set.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/platform/win32_text.h"
#include "common/program/program_platform.h"

namespace qv {
namespace {

// Sets variables for one test and gives each its value from before at the end.
class EnvironmentVariableTest : public ::testing::Test {
 protected:
  ~EnvironmentVariableTest() override {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }

  // `value` nullopt: unset.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wide_name = WideFromUtf8(name);
    std::optional<std::wstring> before;
    if (const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0); size > 0) {
      before.emplace(size, L'\0');
      before->resize(GetEnvironmentVariableW(wide_name.c_str(), before->data(), size));
    }
    kept_.emplace_back(wide_name, before);
    const std::wstring wide_value = value ? WideFromUtf8(*value) : std::wstring();
    ASSERT_TRUE(SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr));
  }

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> kept_;
};

// The view on a console draws with the console's sixteen colours, so nothing stands in for
// an unset COLORTERM: it is unset, as the settings' table says, with TERM set or not.
TEST_F(EnvironmentVariableTest, ColortermIsOnlyWhatIsSet) {
  const struct {
    const char* name;
    std::optional<std::string> term, colorterm;
  } kCases[] = {
      {"neither set", std::nullopt, std::nullopt},
      {"TERM set", "xterm-256color", std::nullopt},
      {"COLORTERM set", std::nullopt, "24bit"},
      {"COLORTERM empty", std::nullopt, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Set("TERM", c.term);
    Set("COLORTERM", c.colorterm);
    EXPECT_EQ(ProcessEnvironmentVariable("COLORTERM"), c.colorterm);
    EXPECT_EQ(ProcessEnvironmentVariable("TERM"), c.term);
  }
}

// A value comes back whole, in UTF-8: characters that no ANSI code page has, a value longer
// than the first buffer, and an empty value, which is set (not unset).
TEST_F(EnvironmentVariableTest, AValueComesBackWholeInUtf8) {
  const std::string kName = "QV_ENVIRONMENT_VARIABLE_TEST";
  const struct {
    const char* name;
    std::optional<std::string> value;
  } kCases[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"beyond the code page", "C:\\kit\\\xe5\xad\xa6\xe7\x94\x9f\\\xd0\xb6 \xf0\x9f\x98\x80"},
      {"longer than 256 characters", std::string(1000, 'x') + "\xc3\xa9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Set(kName, c.value);
    EXPECT_EQ(ProcessEnvironmentVariable(kName.c_str()), c.value);
  }
}

}  // namespace
}  // namespace qv
