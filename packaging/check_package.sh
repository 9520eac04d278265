#!/usr/bin/env bash
# Installs a built tree as a user and as a packager would, and checks the result:
#   packaging/check_package.sh BUILD_DIR
# `cmake --install` into a scratch prefix, and under /usr and /usr/local with DESTDIR, must give
# exactly the product's files, zsh's where the zsh of that prefix looks; the Debian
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

# installed DIR: the files under DIR, one a line, sorted.
installed() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}
# expected_files ZSH_DIR: the files an install puts under its prefix, zsh's in share/zsh/ZSH_DIR.
expected_files() {
  printf '%s\n' bin/vexa_embedder share/bash-completion/completions/vexa_embedder \
    share/doc/vexa-embedder/LICENSE share/fish/vendor_completions.d/vexa_embedder.fish \
    share/man/man1/vexa_embedder.1 "share/zsh/$1/_vexa_embedder" | LC_ALL=C sort
}

expected_install=$(expected_files site-functions)
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
got=$(installed "$tmp/prefix")
[ "$got" = "$expected_install" ] || fail "cmake --install gave:
$got"
"$tmp/prefix/bin/vexa_embedder" --help >/dev/null || fail "the installed executable fails"
echo "cmake --install: $(wc -l <<<"$got") files, as expected"

# Under /usr and /usr/local, staged with DESTDIR: zsh's file where the zsh of each prefix looks.
for prefix in /usr /usr/local; do
  zsh_dir=site-functions
  [ "$prefix" = /usr ] && zsh_dir=vendor-completions
  DESTDIR="$tmp/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
  got=$(installed "$tmp/stage$prefix")
  [ "$got" = "$(expected_files "$zsh_dir")" ] || fail "cmake --install --prefix $prefix gave:
$got"
  rm -rf "$tmp/stage"
done
echo "cmake --install --prefix /usr and /usr/local: zsh's file in vendor-completions and site-functions"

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
zsh_file=$tmp/root/usr/share/zsh/vendor-completions/_vexa_embedder
[ -f "$zsh_file" ] || fail "the package has no ${zsh_file#"$tmp/root"}"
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
