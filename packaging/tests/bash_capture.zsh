# zsh bash_capture.zsh COMPLETION_FILE LINE: types LINE and Tab in an interactive bash on a
# pseudo-terminal, with the bash completion of COMPLETION_FILE loaded, as a user would. Prints
# "reply: {candidate}" for each candidate the completion gave (sorted), then "line: {text}",
# the line as it stands after the Tab.
zmodload zsh/zpty || exit 2
zpty b bash --norc --noprofile -i
zpty -w b "PS1= PS2= ; bind 'set bell-style none' 2>/dev/null; source ${(q)1}"
# The candidates, each on a line of its own after a marker, once bash has run the completion;
# the markers are spelt in two pieces so that the echo of these lines does not hold them.
zpty -w b '_capture() { _vexa_embedder "$@"; local r; for r in "${COMPREPLY[@]}"; do printf "HIT""=%s\n" "$r"; done >/dev/tty; }; complete -F _capture vexa_embedder'
zpty -w b 'bind -x '\''"\C-x\C-p": printf "LINE""=%s\nEND""-OF-LINE\n" "$READLINE_LINE" >/dev/tty'\'
zpty -w -n b "${2}"$'\t'
zpty -w -n b $'\C-x\C-p'
out=
while zpty -r b chunk; do
  out+=$chunk
  [[ $out == *END-OF-LINE* ]] && break
done
out=${out//$'\r'/}
print -r -- "$out" | sed -n 's/^.*HIT=/reply: /p' | LC_ALL=C sort
print -r -- "$out" | sed -n 's/^.*LINE=/line: /p' | tail -n 1
