/*
 * Checks what a request path is answered with: an embedded file, the generated /ops.js, the reply
 * of a template callback, or 404. The fixture joins a small made-up file tree, a table holding
 * just two operation names and a callback that records its calls, so a test can tell which branch
 * took a path. Request paths start with a slash, while names in the tree do not. The remaining
 * tests exercise the script generator and the content type rule directly, and check that the page
 * really embedded in the program is complete.
 */
#include "host/common/asset_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "core/app/events.h"
#include "core/base/json.h"

namespace velmora::host {
namespace {

// Supplies operation names in the order given, which the script tests rely on; a call always
// fails, as routing needs only the names.
class NamesOnly final : public OperationTable {
 public:
  explicit NamesOnly(std::vector<std::string> names) : names_(std::move(names)) {}
  Result<std::string> Call(std::string_view, const Json&) override { return Fail("не используется"); }
  [[nodiscard]] std::vector<std::string> OperationNames() const override { return names_; }

 private:
  std::vector<std::string> names_;
};

// Together the entries cover the content types of the routing test. LICENSE has no extension, and
// tplfile sits beside the /tplfile/ route to show that the two do not mix.
const EmbeddedFile kFiles[] = {
    {"index.html", "<!doctype html><title>t</title>"},
    {"css/style.css", "body{}"},
    {"js/app.js", "var a;"},
    {"js/part.mjs", "export {};"},
    {"icon.png", "\x89PNG"},
    {"img/logo.svg", "<svg/>"},
    {"data/list.json", "[]"},
    {"fonts/f.woff2", "wOF2"},
    {"LICENSE", "text"},
    {"tplfile", "an embedded file that happens to share the prefix"},
};

// The members are built in this order, so the operation table and the recording fields exist
// before the router that is given them.
class AssetRouterTest : public ::testing::Test {
 protected:
  NamesOnly ops{{"GetProfiles", "AddProfile"}};
  std::atomic<int> templateCalls{0};
  std::string templatePath;
  // The callback copies the path into a string, because a view need not outlive the call.
  AssetRouter router{EmbeddedTree(kFiles), ops, [this](std::string_view path) {
                       ++templateCalls;
                       templatePath = std::string(path);
                       return ServedFile{200, "application/octet-stream", "template bytes"};
                     }};
};

TEST_F(AssetRouterTest, EmbeddedFilesAreServedWithTheirContentType) {
  struct Case {
    std::string path;
    std::string type;
    std::string body;
  };
  // The first two rows expect the same file: a bare slash stands for index.html.
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html><title>t</title>"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html><title>t</title>"},
      {"/css/style.css", "text/css; charset=utf-8", "body{}"},
      {"/js/app.js", "text/javascript; charset=utf-8", "var a;"},
      // A module script under any other type is refused by the browser.
      {"/js/part.mjs", "text/javascript; charset=utf-8", "export {};"},
      {"/icon.png", "image/png", "\x89PNG"},
      {"/img/logo.svg", "image/svg+xml", "<svg/>"},
      {"/data/list.json", "application/json", "[]"},
      {"/fonts/f.woff2", "font/woff2", "wOF2"},
      {"/LICENSE", "application/octet-stream", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ServedFile f = router.Serve(c.path);
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.contentType, c.type);
    EXPECT_EQ(f.body, c.body);
  }
  // None of these paths may reach the template callback.
  EXPECT_EQ(templateCalls, 0);
}

TEST_F(AssetRouterTest, UnknownPathsAre404) {
  // Folders are not served, the leading slash is required, ".." is not resolved, and names are
  // case-sensitive.
  for (const char* path :
       {"/missing.js", "/css/", "/css", "index.html", "/js/../index.html", "/INDEX.HTML"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(router.Serve(path).status, 404);
  }
}

TEST_F(AssetRouterTest, OnlyPathsOfAtLeastNineBytesUnderTplfileGoToTheTemplateServer) {
  // The callback gets the whole path with its prefix, not just the file name.
  const ServedFile f = router.Serve("/tplfile/Договор.docx");
  EXPECT_EQ(f.body, "template bytes");
  EXPECT_EQ(templatePath, "/tplfile/Договор.docx");

  // Exactly nine bytes: the prefix alone, with no name after it, still goes to the callback.
  EXPECT_EQ(router.Serve("/tplfile/").body, "template bytes");
  EXPECT_EQ(templatePath, "/tplfile/");
  EXPECT_EQ(templateCalls, 2);

  // Eight bytes, no closing slash: an ordinary asset path.
  const ServedFile asset = router.Serve("/tplfile");
  EXPECT_EQ(asset.body, "an embedded file that happens to share the prefix");
  // Also nine bytes, but the ninth is not a slash, so this is looked up as an asset and the call
  // count stays at 2.
  EXPECT_EQ(router.Serve("/tplfilex").status, 404);
  EXPECT_EQ(templateCalls, 2);
}

TEST_F(AssetRouterTest, WithoutTemplateServerTemplatePathsAre404) {
  // A null callback is allowed and must not be called; the path ends as a 404.
  const AssetRouter bare(EmbeddedTree(kFiles), ops, nullptr);
  EXPECT_EQ(bare.Serve("/tplfile/a.docx").status, 404);
}

TEST_F(AssetRouterTest, OpsScriptListsTheTablesNamesInOrder) {
  const ServedFile f = router.Serve("/ops.js");
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.contentType, "text/javascript; charset=utf-8");
  // The operation names come first, then the event list exactly as EventsScript() writes it.
  EXPECT_EQ(f.body,
            "window.Velmora = window.Velmora || {};\n"
            "window.Velmora.__ops = [\"GetProfiles\",\"AddProfile\"];\n" +
                EventsScript());
}

// The page warns about a subscription to a name outside this list, so every event the core
// or a host sends must be in it, spelt as sent, once and in the order of kEvents.
TEST_F(AssetRouterTest, OpsScriptListsEveryEventName) {
  const std::string body = router.Serve("/ops.js").body;
  const std::string prefix = "window.Velmora.__events = ";
  const auto at = body.find(prefix);
  ASSERT_NE(at, std::string::npos) << body;
  // The list runs from the end of the prefix to the first semicolon that ends a line; the text
  // between them must parse as JSON.
  const auto end = body.find(";\n", at);
  ASSERT_NE(end, std::string::npos) << body;
  const Json listed = Json::parse(body.substr(at + prefix.size(), end - at - prefix.size()));
  ASSERT_TRUE(listed.is_array()) << body;
  // Equal sizes and equal elements at each index rule out missing, extra and reordered names; the
  // set then catches a name that kEvents itself holds twice.
  ASSERT_EQ(listed.size(), kEvents.size()) << body;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < kEvents.size(); ++i) {
    EXPECT_EQ(listed[i], std::string(EventName(kEvents[i])));
    EXPECT_TRUE(seen.insert(listed[i].get<std::string>()).second) << "twice: " << listed[i];
  }
  // The page's scripts spell these names out: a name changed here would leave a listener deaf.
  for (const char* name :
       {"deadlines:changed", "reminders:changed", "docs:changed", "requisites:changed", "vault:changed",
        "tiles:changed", "templates:changed", "profile:changed", "calendar:changed", "notify:changed",
        "mode:panel", "panel:shown", "open:settings", "files:dropped", "screening:changed"})
    EXPECT_TRUE(seen.contains(name)) << name;
}

TEST(OperationsScriptTest, NamesAreEscapedAsJson) {
  EXPECT_EQ(OperationsScript({"a\"b</script>", "Ж"}),
            "window.Velmora = window.Velmora || {};\n"
            "window.Velmora.__ops = [\"a\\\"b</script>\",\"\\u0416\"];\n");
  // With no operations the list is an empty array, not a missing assignment.
  EXPECT_EQ(OperationsScript({}), "window.Velmora = window.Velmora || {};\nwindow.Velmora.__ops = [];\n");
}

TEST(ContentTypeTest, ExtensionDecidesCaseInsensitively) {
  EXPECT_EQ(AssetRouter::ContentTypeFor("A.PNG"), "image/png");
  EXPECT_EQ(AssetRouter::ContentTypeFor("x.Css"), "text/css; charset=utf-8");
  EXPECT_EQ(AssetRouter::ContentTypeFor("m.MJS"), "text/javascript; charset=utf-8");
  // The dot belongs to the folder, so the file counts as having no extension. In the next line
  // only the last part, gz, decides, and it has no type of its own.
  EXPECT_EQ(AssetRouter::ContentTypeFor("dir.v2/file"), "application/octet-stream");
  EXPECT_EQ(AssetRouter::ContentTypeFor("archive.tar.gz"), "application/octet-stream");
  EXPECT_EQ(AssetRouter::ContentTypeFor("f.woff"), "font/woff");
}

TEST(FrontendAssetsTest, ATreeWithoutIndexIsAnError) {
  const EmbeddedFile files[] = {{"js/app.js", "var a;"}};
  const auto checked = CheckFrontend(EmbeddedTree(files));
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message, "во встроенных файлах нет index.html");
  // A tree with no files at all fails the same check.
  EXPECT_FALSE(CheckFrontend(EmbeddedTree({})));
}

TEST(FrontendAssetsTest, TheProgramsPageIsEmbedded) {
  const auto tree = FrontendAssets();
  ASSERT_TRUE(tree) << tree.error().message;
  for (const char* path :
       {"index.html", "css/style.css", "js/bridge.js", "js/common.js", "js/ui.js", "js/main.js", "js/home.js",
        "js/tracks.js", "js/track_editor.js", "js/docs.js", "js/requisites.js", "js/notepad.js", "js/settings.js",
        "js/vault.js", "icon.png"}) {
    SCOPED_TRACE(path);
    const auto file = tree->find(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->empty());
  }
  // These eight bytes are the PNG signature, so an empty or replaced icon is noticed.
  EXPECT_TRUE(tree->find("icon.png")->starts_with("\x89PNG\r\n\x1a\n"));
  // The page is one module script, the shell; the bridge imports the generated operation list.
  const std::string index(*tree->find("index.html"));
  EXPECT_NE(index.find("<script type=\"module\" src=\"js/main.js\"></script>"), std::string::npos) << index;
  // The module tag has its type attribute before src, so this search finds only plain script tags.
  EXPECT_EQ(index.find("<script src="), std::string::npos) << index;
  // Seen from js/, the import resolves to /ops.js, the path the router generates rather than reads
  // from the tree.
  EXPECT_NE(tree->find("js/bridge.js")->find("import '../ops.js';"), std::string::npos);
}

}  // namespace
}  // namespace velmora::host
