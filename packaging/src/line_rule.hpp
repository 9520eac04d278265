#pragma once
// The rule of the command line that all three completions follow, as one awk program rendered
// from the grammar. Each shell hands it the words before the cursor, dequoted, and the word
// being completed; it walks them the way the program's parser does (global options before and
// after the subcommand, "-n x", "-nx", "-n=x" and "--namespace=x", "--" ending the options,
// `help` taking one word, --start and --stop offered only while neither is given) and prints
// what may stand at the cursor:
//
//   line 1  commands | options | files | namespaces | undashed-namespaces | none
//           (undashed: no name that starts with "-", which the parser would read as options)
//   line 2  the part of the current word before the value ("--server=", "-n"), or empty
//   line 3  the server socket given on the line, or empty
//   then    for commands and options, one "{word}\t{description}" line per candidate
//
// The program text holds neither a backslash nor a newline inside a string, so it reads the
// same inside single quotes in bash, zsh and fish.

#include <string>

namespace vexa_packaging {

std::string line_rule_program();

}  // namespace vexa_packaging
