#!/usr/bin/env bash
# Bash completion offers exactly the options that sorvane --help lists, file names of the
# right kind after --pdf, and folders for the directory.
source "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"

completion=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/resources/sorvane.bash-completion
[ -f /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is not installed" >&2; exit 77; }

# Prints the completions of the words given, the last being the one under the cursor.
complete_words() {
  bash -c 'source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _sorvane sorvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@" | sort
}

from_help=$("$BUILD/sorvane" --help | grep -oE -- '^  -[^ ]*(, --[^ ]*)?' | tr -d ',' | tr ' ' '\n' | grep . | sort)
diff <(complete_words sorvane -) <(echo "$from_help") || fail "completion and --help list different options"

mkdir -p "$WORK/here/sub"
touch "$WORK/here/report.pdf" "$WORK/here/notes.txt"
cd "$WORK/here"
[ "$(complete_words sorvane --pdf '' | paste -sd' ')" = "report.pdf sub" ] || fail "after --pdf: $(complete_words sorvane --pdf '')"
[ "$(complete_words sorvane '' | paste -sd' ')" = "sub" ] || fail "for the directory: $(complete_words sorvane '')"
echo "completion matches --help"
