// The guides' settings tables say what the table of settings says.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/program/settings.h"

namespace qv {
namespace {

using Cells = std::vector<std::string>;

// The cells of a Markdown table line, "| a | b |", without their blanks at either end.
Cells CellsOf(const std::string& line) {
  Cells cells;
  std::size_t at = 1;
  for (std::size_t bar = line.find('|', at); bar != std::string::npos;
       at = bar + 1, bar = line.find('|', at)) {
    std::string cell = line.substr(at, bar - at);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
  }
  return cells;
}

// How the guides name the programs that read a setting.
std::string ReadersText(unsigned readers) {
  std::string text;
  if (readers & kScreenPrograms) text = "`qvverify`, `qvdefine`";
  if (readers & kSpriteTool) text += std::string(text.empty() ? "" : ", ") + "`qvsprites`";
  return text;
}

const Cells kHeader = {"Variable", "Read by", "Values", "When unset"};

// Every table of a guide or man page whose first column is "Variable", as its rows of cells.
std::vector<std::vector<Cells>> SettingsTablesIn(const std::filesystem::path& path) {
  std::vector<std::vector<Cells>> tables;
  std::ifstream in(path);
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| Variable |", 0) == 0) {
      EXPECT_EQ(CellsOf(line), kHeader) << path;
      tables.emplace_back();
      in_table = true;
      std::getline(in, line);  // the line under the header
    } else if (in_table && line.rfind('|', 0) == 0) {
      tables.back().push_back(CellsOf(line));
    } else {
      in_table = false;
    }
  }
  return tables;
}

TEST(SettingsGuideTest, EverySettingsTableSaysWhatTheTableOfSettingsSays) {
  const std::filesystem::path docs = QV_DOCS_DIR;
  int tables = 0;
  for (const auto& dir : {docs, docs / "man"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".md") continue;
      for (const std::vector<Cells>& rows : SettingsTablesIn(entry.path())) {
        SCOPED_TRACE(entry.path().filename().string());
        ++tables;
        const auto settings = SettingRows();
        ASSERT_EQ(rows.size(), settings.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const SettingRow& row = settings[i];
          SCOPED_TRACE(row.name);
          EXPECT_EQ(rows[i], (Cells{"`" + std::string(row.name) + "`", ReadersText(row.readers),
                                    std::string(row.meaning), std::string(row.when_unset)}));
        }
      }
    }
  }
  EXPECT_GE(tables, 1);  // writing_an_engine.md's "Environment"
}

}  // namespace
}  // namespace qv
