#pragma once
// The fields of `Cli` and of each `Commands` alternative, as their own fields() tables list
// them, split the way the grammar's entries take them, and checked against the grammar when
// this compiles: the subcommand of alternative i must be entry i of kSubcommands, and every
// positional argument and option must have a field of its kind (text, integer or flag) with the
// grammar's default. Reordering either the variant or the table, or adding an argument to one
// side only, is a compile error.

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

namespace fields_detail {

// Fields [Offset, Offset + Count) of a fields() table.
template <std::size_t Offset, std::size_t Count, class Fields>
constexpr auto slice(const Fields& fields) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::make_tuple(std::get<Offset + I>(fields)...);
  }
  (std::make_index_sequence<Count>{});
}

template <class Owner>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(Owner::fields())>;

}  // namespace fields_detail

template <std::size_t I>
using CommandAt = std::variant_alternative_t<I, Commands>;

// How many of alternative I's fields its positional arguments fill: the first ones.
template <std::size_t I>
inline constexpr std::size_t kPositionalCount = grammar::kSubcommands[I].positionals.size();

// The fields of alternative I that its positional arguments fill, in their order.
template <std::size_t I>
constexpr auto positional_fields() {
  return fields_detail::slice<0, kPositionalCount<I>>(CommandAt<I>::fields());
}

// The fields of alternative I that its own options fill, in the order of its options.
template <std::size_t I>
constexpr auto option_fields() {
  constexpr std::size_t all = fields_detail::kFieldCount<CommandAt<I>>;
  constexpr std::size_t positionals = kPositionalCount<I>;
  return fields_detail::slice < positionals,
         all < positionals ? 0 : all - positionals > (CommandAt<I>::fields());
}

// The fields of `Cli` that kProgramOnlyOptions and kGlobalOptions fill, in their order.
inline constexpr auto kProgramOnlyFields =
    fields_detail::slice<0, grammar::kProgramOnlyOptions.size()>(Cli::fields());
inline constexpr auto kGlobalFields =
    fields_detail::slice<grammar::kProgramOnlyOptions.size(), grammar::kGlobalOptions.size()>(
        Cli::fields());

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

template <class Members>
constexpr bool all_text(const Members&) {
  return all_text<Members>(std::make_index_sequence<std::tuple_size_v<Members>>{});
}

// One instantiation per index, so that a failure names the index it failed at.
template <std::size_t I>
constexpr bool command_checked() {
  using Command = CommandAt<I>;
  constexpr const grammar::CommandSpec& spec = grammar::kSubcommands[I];
  static_assert(Command::command_name == spec.name,
                "Commands alternative I is not the subcommand of kSubcommands[I]");
  constexpr bool one_field_each =
      fields_detail::kFieldCount<Command> == spec.positionals.size() + spec.options.size();
  static_assert(one_field_each,
                "Commands alternative I needs one field per argument and option of its own of "
                "kSubcommands[I]");
  if constexpr (one_field_each) {
    static_assert(all_text(positional_fields<I>()),
                  "the fields of the positional arguments of alternative I must be text");
    static_assert(options_fit(option_fields<I>(), spec.options),
                  "the option fields of alternative I do not fit the options of kSubcommands[I]");
  }
  return true;
}

template <std::size_t... I>
constexpr bool commands_checked(std::index_sequence<I...>) {
  return (command_checked<I>() && ...);
}

static_assert(std::variant_size_v<Commands> == grammar::kSubcommands.size(),
              "one Commands alternative per subcommand");
static_assert(commands_checked(std::make_index_sequence<std::variant_size_v<Commands>>{}));
static_assert(fields_detail::kFieldCount<Cli> ==
                  grammar::kProgramOnlyOptions.size() + grammar::kGlobalOptions.size(),
              "Cli::fields() needs one field per program option");
static_assert(options_fit(kProgramOnlyFields, grammar::kProgramOnlyOptions),
              "the first fields of Cli::fields() and kProgramOnlyOptions disagree");
static_assert(options_fit(kGlobalFields, grammar::kGlobalOptions),
              "the last fields of Cli::fields() and kGlobalOptions disagree");

}  // namespace fields_check

}  // namespace vexa_cli
