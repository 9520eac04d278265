# zsh zsh_capture.zsh DOCS_DIR LINE: the candidates that zsh's completion system, with the
# completions of DOCS_DIR first on its fpath, offers at the end of LINE, one a line, sorted.
# The completion runs in an interactive zsh on a pseudo-terminal, as when Tab is pressed.
zmodload zsh/zpty || exit 2
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'PROMPT= ; RPROMPT= ; unsetopt zle_bracketed_paste 2>/dev/null'
# Each candidate on a line of its own after a marker, instead of a menu, a line feed in it
# shown as <NL>; the markers are spelt in two pieces so that the echo of these lines does not
# hold them.
zpty -w z 'compadd() { local -a __hits; builtin compadd -O __hits "$@"; local h nl=$'"'"'\n'"'"'; for h in $__hits; do print -r -- "HIT""=${h//$nl/<NL>}" >/dev/tty; done; builtin compadd "$@" }'
zpty -w z 'comppostfuncs=( __done ); __done() { print -r -- "END""-OF-COMPLETION" >/dev/tty; exit }'
zpty -w z "${2}"$'\t'
out=
while zpty -r z chunk; do
  out+=$chunk
  [[ $out == *END-OF-COMPLETION* ]] && break
done
print -r -- "${out//$'\r'/}" | sed -n 's/.*HIT=//p' | LC_ALL=C sort -u
