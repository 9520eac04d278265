#pragma once
// Which field of `Cli` or of a `Commands` alternative each entry of the grammar fills, checked
// against the grammar when this compiles: the subcommand of alternative i must be entry i of
// kSubcommands, and every positional argument and option must have a field of its kind (text,
// integer or flag) with the grammar's default. Reordering either the variant or the table, or
// adding an argument to one side only, is a compile error.

#include <vexa_embedder/main/command_line/cli.hpp>
#include <vexa_embedder/main/command_line/grammar.hpp>
#include "decimal_int.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace vexa_cli {

// One specialization per `Commands` alternative: its subcommand name, then its fields in the
// order of the subcommand's positional arguments and of its own options in the grammar.
template <class Command>
struct CommandFields;

template <>
struct CommandFields<Health> {
  static constexpr std::string_view name = "health";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Stats> {
  static constexpr std::string_view name = "stats";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Embed> {
  static constexpr std::string_view name = "embed";
  static constexpr std::tuple positionals{&Embed::text};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Search> {
  static constexpr std::string_view name = "search";
  static constexpr std::tuple positionals{&Search::query};
  static constexpr std::tuple options{&Search::top_k};
};
template <>
struct CommandFields<Add> {
  static constexpr std::string_view name = "add";
  static constexpr std::tuple positionals{&Add::id, &Add::text};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Delete> {
  static constexpr std::string_view name = "delete";
  static constexpr std::tuple positionals{&Delete::id};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Count> {
  static constexpr std::string_view name = "count";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<Clear> {
  static constexpr std::string_view name = "clear";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple options{&Clear::force};
};
template <>
struct CommandFields<Rerank> {
  static constexpr std::string_view name = "rerank";
  static constexpr std::tuple positionals{&Rerank::query, &Rerank::docs};
  static constexpr std::tuple options{&Rerank::top_k};
};
template <>
struct CommandFields<CorpusDownload> {
  static constexpr std::string_view name = "corpus-download";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<CorpusStats> {
  static constexpr std::string_view name = "corpus-stats";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<CorpusLoad> {
  static constexpr std::string_view name = "corpus-load";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple options{&CorpusLoad::count};
};
template <>
struct CommandFields<Benchmark> {
  static constexpr std::string_view name = "benchmark";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple options{&Benchmark::top_k};
};
template <>
struct CommandFields<NamespaceList> {
  static constexpr std::string_view name = "ns-list";
  static constexpr std::tuple<> positionals{};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<NamespaceCreate> {
  static constexpr std::string_view name = "ns-create";
  static constexpr std::tuple positionals{&NamespaceCreate::name};
  static constexpr std::tuple<> options{};
};
template <>
struct CommandFields<NamespaceDelete> {
  static constexpr std::string_view name = "ns-delete";
  static constexpr std::tuple positionals{&NamespaceDelete::name};
  static constexpr std::tuple<> options{};
};

// The fields of `Cli` that the program's options fill, in the order of their tables.
struct ProgramFields {
  static constexpr std::tuple program_only{&Cli::start, &Cli::stop};   // kProgramOnlyOptions
  static constexpr std::tuple global{&Cli::server, &Cli::namespace_};  // kGlobalOptions
};

namespace fields_check {

using grammar::OptionSpec;
using grammar::ValueKind;

template <class Member>
struct MemberType;
template <class Owner, class Field>
struct MemberType<Field Owner::*> {
  using type = Field;
};
template <class Member>
using MemberType_t = typename MemberType<Member>::type;

template <class Field>
constexpr bool holds(ValueKind kind) {
  if constexpr (std::is_same_v<Field, bool>) return kind == ValueKind::Flag;
  if constexpr (std::is_same_v<Field, std::int64_t>) return kind == ValueKind::Integer;
  if constexpr (std::is_same_v<Field, std::string>) return kind == ValueKind::Text;
  if constexpr (std::is_same_v<Field, std::optional<std::string>>) return kind == ValueKind::Text;
  return false;
}

// The field's initial value is what the grammar shows as the default: false for a flag, the
// default text read as a number for an integer, the default text for text (a computed default
// is filled in at run time), and nothing for an optional text, which has no default.
// Clang 14 cannot run libstdc++'s std::string constructor in a constant expression, so the
// clang-built fuzz targets skip the defaults; the GCC build, which makes the program, checks them.
#if defined(__clang__) && __clang_major__ < 15
inline constexpr bool kCheckDefaults = false;
#else
inline constexpr bool kCheckDefaults = true;
#endif

template <class Owner, class Field>
constexpr bool has_default_of(Field Owner::*member, const OptionSpec& option) {
  if constexpr (!kCheckDefaults) return true;
  Owner initial{};  // not const: GCC 12 rejects a const std::string in a constant expression
  const Field& field = initial.*member;
  if constexpr (std::is_same_v<Field, bool>) {
    return !field && option.default_value.empty();
  } else if constexpr (std::is_same_v<Field, std::int64_t>) {
    const auto parsed = parse_decimal_i64(option.default_value);
    return std::holds_alternative<std::int64_t>(parsed) && std::get<std::int64_t>(parsed) == field;
  } else if constexpr (std::is_same_v<Field, std::string>) {
    return option.computed_default ? field.empty() : field == option.default_value;
  } else {
    return !field && option.default_value.empty() && !option.computed_default;
  }
}

template <class Members, std::size_t... I>
constexpr bool options_fit([[maybe_unused]] const Members& members,
                           [[maybe_unused]] std::span<const OptionSpec> options,
                           std::index_sequence<I...>) {
  return ((holds<MemberType_t<std::tuple_element_t<I, Members>>>(options[I].kind) &&
           has_default_of(std::get<I>(members), options[I])) &&
          ...);
}

template <class Members>
constexpr bool options_fit(const Members& members, std::span<const OptionSpec> options) {
  constexpr std::size_t count = std::tuple_size_v<Members>;
  return count == options.size() &&
         options_fit(members, options, std::make_index_sequence<count>{});
}

template <class Members, std::size_t... I>
constexpr bool all_text(std::index_sequence<I...>) {
  return (std::is_same_v<MemberType_t<std::tuple_element_t<I, Members>>, std::string> && ...);
}

template <class Command>
constexpr bool command_fits(const grammar::CommandSpec& spec) {
  using Fields = CommandFields<Command>;
  using Positionals = std::remove_const_t<decltype(Fields::positionals)>;
  constexpr std::size_t positionals = std::tuple_size_v<Positionals>;
  return Fields::name == spec.name && positionals == spec.positionals.size() &&
         all_text<Positionals>(std::make_index_sequence<positionals>{}) &&
         options_fit(Fields::options, spec.options);
}

// One instantiation per index, so that a failure names the index it failed at.
template <std::size_t I>
constexpr bool command_checked() {
  using Command = std::variant_alternative_t<I, Commands>;
  static_assert(command_fits<Command>(grammar::kSubcommands[I]),
                "Commands alternative I, its CommandFields and kSubcommands[I] disagree");
  return true;
}

template <std::size_t... I>
constexpr bool commands_checked(std::index_sequence<I...>) {
  return (command_checked<I>() && ...);
}

static_assert(std::variant_size_v<Commands> == grammar::kSubcommands.size(),
              "one Commands alternative per subcommand");
static_assert(commands_checked(std::make_index_sequence<std::variant_size_v<Commands>>{}));
static_assert(options_fit(ProgramFields::program_only, grammar::kProgramOnlyOptions),
              "ProgramFields::program_only and kProgramOnlyOptions disagree");
static_assert(options_fit(ProgramFields::global, grammar::kGlobalOptions),
              "ProgramFields::global and kGlobalOptions disagree");

}  // namespace fields_check

}  // namespace vexa_cli
