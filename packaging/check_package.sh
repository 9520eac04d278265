#!/usr/bin/env bash
# Installs a built tree as a user and as a packager would, and checks the result:
#   packaging/check_package.sh BUILD_DIR
# `cmake --install` into a scratch prefix must give exactly the product's files; the Debian
# package made by CPack is unpacked into a scratch root, its executable runs, its man page
# renders without warnings, and lintian finds no error in it.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexa-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "check_package: $*" >&2
  exit 1
}

expected_install="bin/vexa_embedder
share/bash-completion/completions/vexa_embedder
share/doc/vexa-embedder/LICENSE
share/fish/vendor_completions.d/vexa_embedder.fish
share/man/man1/vexa_embedder.1
share/zsh/vendor-completions/_vexa_embedder"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
got=$(cd "$tmp/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$expected_install" ] || fail "cmake --install gave:
$got"
"$tmp/prefix/bin/vexa_embedder" --help >/dev/null || fail "the installed executable fails"
echo "cmake --install: $(wc -l <<<"$got") files, as expected"

(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/vexa-embedder_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
for field in Package Version Architecture Maintainer Section Priority Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
done
dpkg-deb -x "$deb" "$tmp/root"
root_bin=$tmp/root/usr/bin/vexa_embedder
"$root_bin" --help >/dev/null || fail "the packaged executable fails"
symtabs=$(LC_ALL=C readelf -S "$root_bin" | grep -c '\.symtab' || true)
[ "$symtabs" -eq 0 ] || fail "the packaged executable is not stripped"
page=$tmp/root/usr/share/man/man1/vexa_embedder.1.gz
[ -f "$page" ] || fail "the package has no man page"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
zcat "$page" | groff -ww -man -Tutf8 -z 2>"$tmp/groff.log" || fail "groff fails on the man page"
[ ! -s "$tmp/groff.log" ] || fail "groff warns: $(cat "$tmp/groff.log")"
echo "package: $(basename "$deb"), unpacked, runs, man page renders cleanly"

# Errors fail the check; the remaining warnings are printed.
lintian_out=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
echo "lintian: no errors"
