/*
 * Turns a list file into XML nodes, passing each outermost record to a callback as it closes
 * instead of keeping it, so that memory does not grow with the number of records. UnpackListFile
 * yields the XML bytes, from a zip or as given, and ReadXmlRecords feeds them to expat. The expat
 * handlers share one ParseState: onStart pushes an open element, onText fills it, and onEnd pops
 * it into its parent, the callback or the root. Handlers cannot return an error, so they leave it
 * in ParseState and stop the parser.
 */
#include "core/screening/xml_tree.h"

#include <archive.h>
#include <archive_entry.h>
#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "core/base/text.h"
#include "core/screening/cp1251.h"

namespace velmora::screening {

// Looks at direct children and returns the first match. The pointer leads into this node's vector,
// so it holds only while the node lives and its children are unchanged.
const XmlNode* XmlNode::child(std::string_view childName) const {
  for (const auto& c : children)
    if (c.name == childName) return &c;
  return nullptr;
}

std::string XmlNode::childText(std::string_view childName) const {
  const XmlNode* c = child(childName);
  return c ? c->text : std::string();
}

// Depth-first, in document order. An empty match deeper down lets the search go on, but a direct
// child of that name ends it even when empty: looking for b, <a><b/></a><b>x</b> gives "x", while
// <b/><b>x</b> gives "".
std::string XmlNode::findText(std::string_view descendant) const {
  for (const auto& c : children) {
    if (c.name == descendant) return c.text;
    if (auto found = c.findText(descendant); !found.empty()) return found;
  }
  return {};
}

std::string XmlNode::attribute(std::string_view attr) const {
  for (const auto& [key, value] : attributes)
    if (key == attr) return value;
  return {};
}

namespace {

struct ParseState {
  XML_Parser parser = nullptr;
  const std::vector<std::string>* recordNames = nullptr;
  const RecordFn* onRecord = nullptr;
  std::vector<XmlNode> stack;
  std::size_t recordDepth = 0;  // stack size at which the open record sits; 0 when none
  XmlNode root;
  bool haveRoot = false;
  std::string failure;  // the reason the handlers stopped the parser
  int failureLine = 0;
  std::string failureElement;

  void stop(std::string why, int line, std::string element) {
    failure = std::move(why);
    failureLine = line;
    failureElement = std::move(element);
    // XML_FALSE makes the stop final rather than a pause; XML_Parse then returns an error, and
    // ReadXmlRecords finds the reason in failure.
    XML_StopParser(parser, XML_FALSE);
  }
};

void onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* st = static_cast<ParseState*>(data);
  XmlNode node;
  node.name = name;
  node.line = static_cast<int>(XML_GetCurrentLineNumber(st->parser));
  // expat passes names and values alternately, ended by a null pointer.
  for (int i = 0; attrs[i] != nullptr; i += 2) node.attributes.emplace_back(attrs[i], attrs[i + 1]);
  st->stack.push_back(std::move(node));
  // While a record is open, an element with a record name stays an ordinary child of it. For root
  // > list > record the depth becomes 3.
  if (st->recordDepth == 0 &&
      std::find(st->recordNames->begin(), st->recordNames->end(), st->stack.back().name) != st->recordNames->end())
    st->recordDepth = st->stack.size();
}

void onEnd(void* data, const XML_Char* /*name*/) {
  auto* st = static_cast<ParseState*>(data);
  XmlNode node = std::move(st->stack.back());
  st->stack.pop_back();
  // Trimmed only now, since expat may deliver one text in several pieces and a space at the edge
  // of a piece can belong inside it.
  node.text = Trim(node.text);
  // The pop came first, so a record at depth 3 leaves 2 on the stack, and 2 + 1 matches. The
  // return below keeps it out of its parent's children.
  if (st->recordDepth != 0 && st->stack.size() + 1 == st->recordDepth) {
    st->recordDepth = 0;
    const std::string& parent = st->stack.empty() ? node.name : st->stack.back().name;
    const std::string& root = st->stack.empty() ? node.name : st->stack.front().name;
    // node.line was taken at the opening tag, so the message points to where the record starts.
    if (auto handled = (*st->onRecord)(node, parent, root); !handled) st->stop(handled.error().message, node.line, node.name);
    return;
  }
  if (st->stack.empty()) {
    st->root = std::move(node);
    st->haveRoot = true;
  } else {
    st->stack.back().children.push_back(std::move(node));
  }
}

void onText(void* data, const XML_Char* text, int len) {
  auto* st = static_cast<ParseState*>(data);
  if (!st->stack.empty()) st->stack.back().text.append(text, static_cast<std::size_t>(len));
}

// A document type declaration could define entities that expand without end; list files
// have none, so one is refused outright.
void onDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*sysid*/, const XML_Char* /*pubid*/,
               int /*internal*/) {
  auto* st = static_cast<ParseState*>(data);
  st->stop("объявление DOCTYPE в файле перечня не допускается",
           static_cast<int>(XML_GetCurrentLineNumber(st->parser)), "!DOCTYPE");
}

// Called for encodings expat does not handle itself. The map gives a code point per byte, and a
// single-byte encoding needs no convert function. Refusing a name here ends the parse with
// XML_ERROR_UNKNOWN_ENCODING.
int onUnknownEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
  std::string lower = ToLowerUtf8(name);
  if (lower != "windows-1251" && lower != "cp1251" && lower != "cp-1251" && lower != "x-cp1251") return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i) info->map[i] = kCp1251[static_cast<std::size_t>(i)];
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

std::string russianReason(XML_Error code) {
  switch (code) {
    case XML_ERROR_NO_ELEMENTS: return "файл пуст или не содержит XML";
    case XML_ERROR_SYNTAX: return "синтаксическая ошибка XML";
    case XML_ERROR_INVALID_TOKEN: return "недопустимый символ или разметка";
    case XML_ERROR_UNCLOSED_TOKEN: return "файл обрывается";
    case XML_ERROR_PARTIAL_CHAR: return "файл обрывается посреди символа";
    case XML_ERROR_TAG_MISMATCH: return "закрывающий тег не совпадает с открытым";
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return "повторяющийся атрибут";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "лишний текст после корневого элемента";
    case XML_ERROR_UNKNOWN_ENCODING: return "неизвестная кодировка (принимаются UTF-8 и windows-1251)";
    case XML_ERROR_INCORRECT_ENCODING: return "содержимое не соответствует заявленной кодировке";
    case XML_ERROR_UNDEFINED_ENTITY: return "неизвестная сущность";
    default: return fmt::format("ошибка разбора XML ({})", XML_ErrorString(code));
  }
}

// The text belongs to the archive handle, so it is copied into the message before the caller's
// handle is freed.
std::unexpected<Error> archiveError(archive* ar) {
  const char* why = archive_error_string(ar);
  return Fail(fmt::format("архив: {}", why ? why : "не читается"));
}

}  // namespace

Result<XmlNode> ReadXmlRecords(std::string_view document, const std::vector<std::string>& recordNames,
                               const RecordFn& onRecord) {
  // The null encoding lets expat follow the document's own declaration.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                        &XML_ParserFree);
  if (!parser) return Fail("не хватает памяти для разбора XML");
  ParseState st;
  st.parser = parser.get();
  st.recordNames = &recordNames;
  st.onRecord = &onRecord;
  XML_SetUserData(parser.get(), &st);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetUnknownEncodingHandler(parser.get(), onUnknownEncoding, nullptr);

  // Fed in pieces: XML_Parse takes an int length.
  constexpr std::size_t kChunk = 1 << 20;
  std::size_t pos = 0;
  // The body runs once even for an empty document, so expat gets its final call and reports the
  // missing element. A document of 2.5 MiB goes in as 1, 1 and 0.5 MiB, the last piece marked
  // final.
  do {
    std::size_t n = std::min(kChunk, document.size() - pos);
    bool last = pos + n == document.size();
    if (XML_Parse(parser.get(), document.data() + pos, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      // Tested before expat's own code, which after a stop says only that parsing was aborted.
      if (!st.failure.empty())
        return Fail(fmt::format("строка {}, элемент «{}»: {}", st.failureLine, st.failureElement, st.failure));
      int line = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
      std::string element = st.stack.empty() ? std::string("(нет)") : st.stack.back().name;
      XML_Error code = XML_GetErrorCode(parser.get());
      // At the end of the input with elements still open, expat says "no element found".
      std::string reason = code == XML_ERROR_NO_ELEMENTS && !st.stack.empty() ? "файл обрывается" : russianReason(code);
      return Fail(fmt::format("строка {}, элемент «{}»: {}", line, element, reason));
    }
    pos += n;
  } while (pos < document.size());
  if (!st.haveRoot) return Fail("строка 1, элемент «(нет)»: файл пуст или не содержит XML");
  // root is a member of st, so without the move the return would copy the whole tree.
  return std::move(st.root);
}

Result<std::string> UnpackListFile(std::string bytes) {
  // Input without the zip signature passes through unchanged and is taken as XML.
  if (bytes.size() < 4 || bytes.compare(0, 4, "PK\x03\x04") != 0) return bytes;
  std::unique_ptr<archive, decltype(&archive_read_free)> ar(archive_read_new(), &archive_read_free);
  if (!ar) return Fail("архив: не хватает памяти");
  archive_read_support_format_zip(ar.get());
  // libarchive reads from this buffer in place, so bytes must stay unchanged while ar is open.
  if (archive_read_open_memory(ar.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return archiveError(ar.get());
  std::string found;
  int xmlFiles = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(ar.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still leaves a usable entry.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
      return archiveError(ar.get());
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* path = archive_entry_pathname_utf8(entry);
    if (path == nullptr) path = archive_entry_pathname(entry);
    std::string name = ToLowerUtf8(path ? path : "");
    // The length test comes first because size() - 4 would wrap round for a shorter name and make
    // compare throw.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    // The loop goes on after the first XML file just to catch a second, which is refused before
    // its content is unpacked.
    if (++xmlFiles > 1) return Fail("архив: в нём больше одного файла XML");
    std::string content;
    char buf[1 << 16];
    la_ssize_t n = 0;
    while ((n = archive_read_data(ar.get(), buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
    if (n < 0)
      return archiveError(ar.get());
    found = std::move(content);
  }
  // The count, not found, decides: an XML entry of zero length passes here as "" and is refused by
  // ReadXmlRecords.
  if (xmlFiles == 0) return Fail("архив: в нём нет файла XML");
  return found;
}

}  // namespace velmora::screening
