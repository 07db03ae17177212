#pragma once
// Turns a method of a domain part into an operation the page can call by name: the positional
// JSON arguments are decoded into the method's parameter types (a record with FromJson, so a
// key it lacks keeps its zero value; null gives the zero value), the method is called, and
// its result is written as compact JSON text (null for none; lists as arrays, [] when empty;
// records with their WriteJson, or else their to_json). A wrong
// number or JSON type of arguments fails before the method runs, so it changes nothing.
//
//   Bind(tracks_, &TrackOps::StartTrack)   // Status StartTrack(std::int64_t, const std::string&)

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/base/json.h"
#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace velmora {

// A bound operation: the arguments as the page sent them (a JSON array), the result's JSON
// text or the error text the page receives.
using OperationFn = std::function<Result<std::string>(const Json& args)>;

namespace binding {

template <class M>
struct Method;
template <class Part, class R, class... A>
struct Method<R (Part::*)(A...)> {
  using Returns = R;
  using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template <class Part, class R, class... A>
struct Method<R (Part::*)(A...) const> : Method<R (Part::*)(A...)> {};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <std::size_t I, class Args>
Status decodeArg(const Json& args, Args& out) {
  const Json& arg = args[I];
  if (arg.is_null()) return Ok();
  if (auto st = FromJson(arg, std::get<I>(out)); !st) return Fail(st.error().wrap("аргумент " + std::to_string(I + 1)));
  return Ok();
}

// Stops at the first argument that does not decode.
template <class Args, std::size_t... I>
Status decodeArgs(const Json& args, Args& out, std::index_sequence<I...>) {
  Status status = Ok();
  (void)((status = decodeArg<I>(args, out)) && ...);
  return status;
}

template <class R, class Call>
Result<std::string> encode(Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return std::string("null");
  } else if constexpr (std::is_same_v<R, Status>) {
    if (Status st = call(); !st) return Fail(st.error());
    return std::string("null");
  } else if constexpr (IsResult<R>::value) {
    auto result = call();
    if (!result) return Fail(result.error());
    if constexpr (std::is_same_v<typename R::value_type, JsonText>)
      return std::move(result->Text);
    else
      return WriteJsonText(*result);
  } else {
    return WriteJsonText(call());
  }
}

}  // namespace binding

template <class Part, class M>
OperationFn Bind(Part& part, M method) {
  using Traits = binding::Method<M>;
  using Args = typename Traits::Args;
  return [&part, method](const Json& args) -> Result<std::string> {
    constexpr std::size_t count = std::tuple_size_v<Args>;
    if (!args.is_array()) return Fail("аргументы операции должны быть списком");
    if (args.size() != count)
      return Fail(fmt::format("неверное число аргументов: ожидается {}, получено {}", count, args.size()));
    Args decoded{};
    VELMORA_TRY(binding::decodeArgs(args, decoded, std::make_index_sequence<count>{}));
    return binding::encode<typename Traits::Returns>([&]() -> decltype(auto) {
      return std::apply([&](auto&... a) -> decltype(auto) { return (part.*method)(std::move(a)...); }, decoded);
    });
  };
}

}  // namespace velmora
