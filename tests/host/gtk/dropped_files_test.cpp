// Dropped files arrive as a text/uri-list; local files and network files that the system
// mounts reach the page, the others are named for the user.

#include "host/gtk/dropped_files.h"

#include <gtest/gtest.h>

#include <map>
#include <span>

namespace velmora::gtk {
namespace {

using Names = std::vector<std::string>;

struct Case {
  std::string list;
  Names paths;
  Names refused;
};

void expectCases(std::span<const Case> cases, const LocalPathOfUri& localPathOf) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const DroppedFiles got = FilesFromUriList(c.list, localPathOf);
    EXPECT_EQ(got.paths, c.paths);
    EXPECT_EQ(got.refused, c.refused);
  }
}

// No network place is mounted: only "file:" URIs have a path.
std::optional<std::string> nothingMounted(const std::string&) { return std::nullopt; }

TEST(FilesFromUriListTest, KeepsLocalFilesAndNamesTheRest) {
  const Case cases[] = {
      {"file:///home/u/a.docx\r\nfile:///home/u/b.xlsx\r\n", {"/home/u/a.docx", "/home/u/b.xlsx"}, {}},
      {"file:///home/u/a.docx", {"/home/u/a.docx"}, {}},  // no final line end
      {"file:///tmp/%D0%94%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80%20%E2%84%961.docx\n", {"/tmp/Договор №1.docx"}, {}},
      {"file://localhost/tmp/a.txt\n", {"/tmp/a.txt"}, {}},
      {"# a comment\r\nfile:///tmp/a.txt\r\n\r\n", {"/tmp/a.txt"}, {}},
      {"file://otherhost/tmp/a.txt\nhttps://example.com/b.txt\nsmb://srv/share/%D0%90%D0%BD%D0%BA%D0%B5%D1%82%D0%B0.doc\n",
       {},
       {"a.txt", "b.txt", "Анкета.doc"}},
      {"file:///tmp/a%2Fb\nfile:///tmp/ok\n", {"/tmp/ok"}, {"a/b"}},  // a slash in a name
      {"file:///tmp/a.txt\nfile:///tmp/a.txt\n", {"/tmp/a.txt"}, {}},
      {"/tmp/not-a-uri\n", {}, {"not-a-uri"}},
      {"", {}, {}},
  };
  expectCases(cases, nothingMounted);
}

// GVfs mounts network places under a FUSE folder; a file dragged from one is added by that path.
TEST(FilesFromUriListTest, NetworkFilesComeThroughTheirMountedPath) {
  const std::map<std::string, std::string> mounted = {
      {"smb://srv/share/%D0%A4%D0%BE%D1%80%D0%BC%D0%B0.docx", "/run/user/1000/gvfs/smb-share:server=srv,share=share/Форма.docx"},
      {"sftp://user@host/home/user/a.pdf", "/run/user/1000/gvfs/sftp:host=host,user=user/home/user/a.pdf"},
      {"dav://host/bad", "relative/path"},  // not an absolute path: not a file of this machine
  };
  auto lookup = [&](const std::string& uri) -> std::optional<std::string> {
    auto it = mounted.find(uri);
    if (it == mounted.end()) return std::nullopt;
    return it->second;
  };
  const Case cases[] = {
      {"smb://srv/share/%D0%A4%D0%BE%D1%80%D0%BC%D0%B0.docx\r\n",
       {"/run/user/1000/gvfs/smb-share:server=srv,share=share/Форма.docx"},
       {}},
      {"sftp://user@host/home/user/a.pdf\nfile:///tmp/b.txt\nsmb://other/share/c.txt\n",
       {"/run/user/1000/gvfs/sftp:host=host,user=user/home/user/a.pdf", "/tmp/b.txt"},
       {"c.txt"}},
      {"dav://host/bad\n", {}, {"bad"}},
  };
  expectCases(cases, lookup);
}

// GIO's own answer: a "file:" URI is its path, a place no daemon mounts has none.
TEST(FilesFromUriListTest, GioAnswersForLocalAndUnmountedPlaces) {
  EXPECT_EQ(GioLocalPath("file:///tmp/%D0%B0.txt"), std::optional<std::string>("/tmp/а.txt"));
  EXPECT_EQ(GioLocalPath("nosuchscheme://host/a.txt"), std::nullopt);
}

}  // namespace
}  // namespace velmora::gtk
