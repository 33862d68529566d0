#!/bin/bash
# launcher-pack's bash completion as bash-completion runs it: each case
# completes a command line in a scratch directory and compares the
# candidates (sorted). Status 77 (skipped) without bash-completion.
#   packaging/completion_test.sh JAVA_HOME
set -uo pipefail
completion=$(dirname "$0")/launcher-pack.bash-completion
jdk=$1
[ -f /usr/share/bash-completion/bash_completion ] || {
  echo "SKIPPED: bash-completion is not installed"
  exit 77
}
source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a completion bash refuses compopt; what it would set is not tested.
compopt() { :; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir jdk-dir lib art
touch app.jar notes.txt lib/x.jar art/notes.png art/notes.svg art/notes.txt

failures=0
# expect "COMMAND LINE" "CANDIDATES": the line is completed at its end.
expect() {
  local line=$1 wanted=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _launcher_pack launcher-pack "${COMP_WORDS[COMP_CWORD]}" \
    "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "$got" != "$wanted " ]; then
    echo "FAILED: '$line' completes to '$got', not '$wanted '"
    failures=$((failures + 1))
  fi
}

expect "launcher-pack --ru" "--runtime"
expect "launcher-pack --add-m" "--add-modules"
expect "launcher-pack -o out --runtime " "art auto jdk-dir keep lib"
expect "launcher-pack -o out --runtime j" "jdk-dir"
expect "launcher-pack -o " "app.jar art jdk-dir lib notes.txt"
expect "launcher-pack -o out lib/" "lib/x.jar"
expect "launcher-pack --locales n" "none"
expect "launcher-pack --sy" "--system-libraries"
expect "launcher-pack --runtime auto --system-libraries " "carry leave"
expect "launcher-pack --system-libraries=l" "leave"
expect "launcher-pack --mainclass " ""
expect "launcher-pack --min-g" "--min-glibc"
expect "launcher-pack --min-glibc 2.3" "2.31 2.34 2.36"
expect "launcher-pack --te" "--terminal"
expect "launcher-pack --icon art/" "art/notes.png art/notes.svg"
expect "launcher-pack --app-id " ""
# Modules come from the JDK that --runtime names.
expect "launcher-pack --runtime $jdk --add-modules java.net." "java.net.http"
expect "launcher-pack --runtime=$jdk --add-modules java.sql,java.nam" \
  "java.sql,java.naming"
expect "launcher-pack --runtime keep --add-modules java." ""
JAVA_HOME=$jdk expect "launcher-pack --runtime auto --add-modules jdk.zip" \
  "jdk.zipfs"
exit $((failures > 0))
