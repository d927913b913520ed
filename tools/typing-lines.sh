# Sourced by the typing-case runners: type_lines KEYS_ARRAY COMMAND... feeds the lines
# of the named array to COMMAND on standard input and prints its output lines. A program
# that printed nothing at all did not get to run (seen once under Wine at start-up), so
# it is run once more; that tells a lost start apart from a wrong answer.
type_lines() {
  local -n lines_in=$1; shift
  local -a out
  mapfile -t out < <(printf '%s\n' "${lines_in[@]}" | "$@" | tr -d '\r')
  if ((${#out[@]} == 0)); then
    echo "note: $* printed nothing, running again" >&2
    mapfile -t out < <(printf '%s\n' "${lines_in[@]}" | "$@" | tr -d '\r')
  fi
  ((${#out[@]} == 0)) || printf '%s\n' "${out[@]}"
}
