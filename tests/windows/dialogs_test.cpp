// The file dialogs' type lists as Windows takes them from the page's filters.

#include "platform/windows/dialogs.h"

#include <gtest/gtest.h>

namespace velmora::windows_platform {
namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Each case pairs the page's filters with the exact list expected, order included. In the second,
// "*.exe; application/x-executable ;*.bat" becomes "*.exe;*.bat": the type goes, along with the
// blanks around it. A filter left with no pattern, such as ";;", disappears together with its
// label.
TEST(DialogFiltersTest, PatternsPassTypesOfFileAreLeftOutAndAnEmptyChoiceIsDropped) {
  struct Case {
    std::vector<platform::FileFilter> filters;
    Pairs expected;
  };
  const Case cases[] = {
      {{{"Скрипты", "*.sh;*.py"}}, {{L"Скрипты", L"*.sh;*.py"}}},
      {{{"Программы", "*.exe; application/x-executable ;*.bat"}}, {{L"Программы", L"*.exe;*.bat"}}},
      {{{"Без расширения", "application/x-executable"}, {"Все файлы", "*"}}, {{L"Все файлы", L"*"}}},
      {{{"Пустой", ";;"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogFilters(c.filters), c.expected);
}

}  // namespace
}  // namespace velmora::windows_platform
