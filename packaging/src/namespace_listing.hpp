#pragma once
// How a completion script asks the running service for its namespaces. Every script runs
// `VEXA_OUTPUT=json {program} [--server SOCKET] ns-list` and reads the names out of the JSON
// with this one awk program, so that no name is split or cut, whatever it holds.

#include <string_view>

namespace vexa_packaging {

// The awk program: reads the result of ns-list as JSON (compact: no white space outside strings)
// and prints the "name" of each entry of its "namespaces" that is a string, its escapes undone,
// one a line. An entry without a string name, and a name that holds a NUL, is left out. With
// -v plain=1 each name is printed as it is, and one that holds a control character (a line feed
// would split it, a tab starts a description in fish) is left out; otherwise a backslash is
// written as two and a line feed as a backslash and "n", which bash's printf %b and zsh's (g::)
// undo. The names come out as bytes only where awk runs in the C locale (LC_ALL=C).
// The program holds no backslash, so it reads the same inside single quotes in every shell.
inline constexpr std::string_view kNamespaceNamesAwk = R"AWK(
function hex(c) { return index("0123456789abcdef", tolower(c)) - 1 }
function utf8(u) {
  if (u < 128) return sprintf("%c", u)
  if (u < 2048) return sprintf("%c%c", 192 + int(u / 64), 128 + u % 64)
  if (u < 65536) return sprintf("%c%c%c", 224 + int(u / 4096), 128 + int(u / 64) % 64, 128 + u % 64)
  return sprintf("%c%c%c%c", 240 + int(u / 262144), 128 + int(u / 4096) % 64, 128 + int(u / 64) % 64, 128 + u % 64)
}
function code_at(j) {
  return ((hex(substr(text, j, 1)) * 16 + hex(substr(text, j + 1, 1))) * 16 + hex(substr(text, j + 2, 1))) * 16 + hex(substr(text, j + 3, 1))
}
# The string whose opening quote is at i, its escapes undone, into str; the place after it into at.
function read_string(i,   c, e, u, low) {
  str = ""; nul = 0; i++
  while ((c = substr(text, i, 1)) != Q && c != "") {
    if (c != B) { str = str c; i++; continue }
    e = substr(text, i + 1, 1); i += 2
    if (e == "n") str = str NL
    else if (e == "t") str = str TAB
    else if (e == "r") str = str sprintf("%c", 13)
    else if (e == "b") str = str sprintf("%c", 8)
    else if (e == "f") str = str sprintf("%c", 12)
    else if (e == "u") {
      u = code_at(i); i += 4
      if (u >= 55296 && u < 56320 && substr(text, i, 2) == B "u") {
        low = code_at(i + 2); i += 6
        u = 65536 + (u - 55296) * 1024 + (low - 56320)
      }
      if (u == 0) nul = 1
      str = str utf8(u)
    } else str = str e
  }
  at = i + 1
}
function shown(name,   out, i, c) {
  if (plain) return name ~ /[[:cntrl:]]/ ? "" : name
  out = ""
  for (i = 1; i <= length(name); i++) {
    c = substr(name, i, 1)
    out = out (c == B ? B B : c == NL ? B "n" : c)
  }
  return out
}
# Depth 1: the result; 2: its "namespaces"; 3: an entry, whose "name" is kept in name (named
# when it is a string).
function entered(c) {
  depth++; kind[depth] = c
  if (depth == 2) listing = kind[1] == "{" && key[1] == "namespaces" && c == "["
  if (depth == 3) { named = 0; key[3] = "" }
  if (depth == 4 && listing && key[3] == "name") named = 0
}
function left() {
  if (depth == 3 && listing && kind[3] == "{" && named && !name_nul && shown(name) != "") print shown(name)
  depth--
}
function value_at_entry(is_string) {
  if (depth == 3 && listing && kind[3] == "{" && key[3] == "name") {
    named = is_string; name = str; name_nul = nul
  }
}
BEGIN { Q = sprintf("%c", 34); B = sprintf("%c", 92); NL = sprintf("%c", 10); TAB = sprintf("%c", 9) }
{ text = text $0 }
END {
  n = length(text); i = 1
  while (i <= n) {
    c = substr(text, i, 1)
    if (c == Q) {
      read_string(i); i = at
      if (substr(text, i, 1) == ":") { key[depth] = str; i++ } else value_at_entry(1)
    } else if (c == "{" || c == "[") { entered(c); i++ }
    else if (c == "}" || c == "]") { left(); i++ }
    else if (c == ",") i++
    else {
      while (i <= n && index(",}]", substr(text, i, 1)) == 0) i++
      str = ""; nul = 0; value_at_entry(0)
    }
  }
}
)AWK";

// Limits for a service that accepts the connection and never answers: the per-call limit in
// seconds that the program reads from its environment, and the shell-level limit around it.
inline constexpr std::string_view kRpcTimeoutVariable = "VEXA_RPC_TIMEOUT";
inline constexpr std::string_view kRpcTimeoutSeconds = "1";
inline constexpr std::string_view kShellTimeoutSeconds = "2";

}  // namespace vexa_packaging
