// Dropped files arrive as a text/uri-list; only local files reach the page.

#include "host/gtk/dropped_files.h"

#include <gtest/gtest.h>

namespace velmora::gtk {
namespace {

using Paths = std::vector<std::string>;

TEST(LocalPathsFromUriListTest, KeepsLocalFilesOnly) {
  struct Case {
    std::string list;
    Paths paths;
  };
  const Case cases[] = {
      {"file:///home/u/a.docx\r\nfile:///home/u/b.xlsx\r\n", {"/home/u/a.docx", "/home/u/b.xlsx"}},
      {"file:///home/u/a.docx", {"/home/u/a.docx"}},  // no final line end
      {"file:///tmp/%D0%94%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80%20%E2%84%961.docx\n", {"/tmp/Договор №1.docx"}},
      {"file://localhost/tmp/a.txt\n", {"/tmp/a.txt"}},
      {"# a comment\r\nfile:///tmp/a.txt\r\n\r\n", {"/tmp/a.txt"}},
      {"file://otherhost/tmp/a.txt\nhttps://example.com/a.txt\nsmb://srv/share/a.txt\n", {}},
      {"file:///tmp/a%2Fb\nfile:///tmp/nul%00x\nfile:///tmp/ok\n", {"/tmp/ok"}},  // a slash or NUL in a name
      {"file:///tmp/a.txt\nfile:///tmp/a.txt\n", {"/tmp/a.txt"}},
      {"/tmp/not-a-uri\nrelative.txt\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(LocalPathsFromUriList(c.list), c.paths);
  }
}

}  // namespace
}  // namespace velmora::gtk
