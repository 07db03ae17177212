#pragma once
// Writes compact JSON text straight into a string, the same text Json::dump gives for the
// same value (no spaces; "/" and non-ASCII written as they are; control characters as
// \b \t \n \f \r or \u00XX; text that is not valid UTF-8 replaced as CompactJson replaces it).
// The page's largest answers (every track with its state, the whole requisites book) are
// written this way: building them as Json values first and then dumping them cost several
// times what reading them from the store does.
//
// A record type T takes part by providing, in its own namespace,
//   void WriteJson(JsonWriter& w, const T& v);
// and is then written by w.Write(v), alone or inside a list; any other type is written
// through its to_json (nlohmann's convention). A type with a WriteJson gets its to_json from
// it (ToJsonVia below), so its JSON shape is stated in one place.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/json.h"

namespace velmora {

class JsonWriter;

template <class T>
concept DirectlyWritten = requires(JsonWriter& w, const T& v) { WriteJson(w, v); };

class JsonWriter {
 public:
  // Starts an object or array, or a member of an object; a comma goes in where one is due.
  void BeginObject() { open('{'); }
  void EndObject() { close('}'); }
  void BeginArray() { open('['); }
  void EndArray() { close(']'); }
  // A member's name: a plain ASCII name of the program's own (never escaped).
  void Key(std::string_view name);

  void Null() { scalar("null"); }
  void Bool(bool v) { scalar(v ? "true" : "false"); }
  void Int(std::int64_t v);
  void String(std::string_view v);
  // A value built as Json, written as CompactJson writes it.
  void Value(const Json& v);

  // Any value: a record with its WriteJson, a list, an optional (null when empty), text, a
  // number, a flag, or a type written through its to_json.
  template <class T>
  void Write(const T& v) {
    if constexpr (DirectlyWritten<T>) {
      WriteJson(*this, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      Bool(v);
    } else if constexpr (std::is_integral_v<T>) {
      Int(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      String(v);
    } else if constexpr (std::is_same_v<T, Json>) {
      Value(v);
    } else {
      Value(Json(v));
    }
  }
  template <class T>
  void Write(const std::vector<T>& list) {
    BeginArray();
    for (const T& item : list) Write(item);
    EndArray();
  }
  template <class T>
  void Write(const std::optional<T>& v) {
    if (v)
      Write(*v);
    else
      Null();
  }

  // A member: Key(name) and Write(v).
  template <class T>
  void Field(std::string_view name, const T& v) {
    Key(name);
    Write(v);
  }

  // Room for `bytes` more characters, when the caller knows roughly how much comes.
  void Reserve(std::size_t bytes) { out_.reserve(out_.size() + bytes); }
  [[nodiscard]] std::size_t size() const { return out_.size(); }
  // The text written; the writer is left empty.
  std::string Take();

 private:
  void separate() {
    if (comma_) out_ += ',';
  }
  void open(char c) {
    separate();
    out_ += c;
    comma_ = false;
  }
  void close(char c) {
    out_ += c;
    comma_ = true;
  }
  void scalar(std::string_view text) {
    separate();
    out_ += text;
    comma_ = true;
  }

  std::string out_;
  bool comma_ = false;  // the next value or member follows another
};

// JSON text an operation has written itself (a list read straight from the store into the
// writer); it is answered as it is.
struct JsonText {
  std::string Text;
};

// The compact JSON text of any value JsonWriter::Write takes.
template <class T>
std::string WriteJsonText(const T& v) {
  JsonWriter w;
  w.Write(v);
  return w.Take();
}

// A to_json for a type with a WriteJson: the Json value of its text.
template <DirectlyWritten T>
void ToJsonVia(Json& j, const T& v) {
  j = Json::parse(WriteJsonText(v));
}

}  // namespace velmora
