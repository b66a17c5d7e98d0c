#!/usr/bin/env bash
# The tools that write a folder of outputs refuse a folder of the user's and
# leave it as it was; they take a new, an empty or their own earlier folder.
# Every refusal comes before anything is built, so this runs in a moment.
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
failed() { echo "FAILED: $*"; fail=1; }

# A folder of the user's: a notes file, and a sub-folder with another file.
user_folder() {
  rm -rf "$1"
  mkdir -p "$1/sub"
  echo "my notes" >"$1/notes.txt"
  echo "more" >"$1/sub/keep.txt"
}
untouched() {
  [ "$(cat "$1/notes.txt" 2>/dev/null)" = "my notes" ] && [ "$(cat "$1/sub/keep.txt" 2>/dev/null)" = "more" ] &&
    [ "$(find "$1" | wc -l)" -eq 4 ]
}

# refused TITLE FOLDER COMMAND...: the command exits with an error, says why
# and leaves FOLDER as it was.
refused() {
  local title=$1 folder=$2
  shift 2
  local output status=0
  output=$("$@" </dev/null 2>&1) || status=$?
  [ "$status" -ne 0 ] || failed "$title: exit 0"
  [[ $output == *"refusing"* ]] || failed "$title: no refusal in: $output"
  untouched "$folder" || failed "$title: the user's folder changed: $(find "$folder")"
}

user=$scratch/user
user_folder "$user"
refused "tools/release/release DIR" "$user" "$root/tools/release/release" "$user"
refused "tools/release/release . (from the user's folder)" "$user" bash -c "cd '$user' && '$root/tools/release/release' ."
refused "tools/build-web DIR" "$user" "$root/tools/build-web" "$user"
refused "tools/release/release-deb with a user's staging folder" "$user" \
  "$root/tools/release/release-deb" /bin/true 0.0.0 "$scratch/debs" "$user"
[ ! -e "$scratch/debs" ] || failed "tools/release/release-deb wrote its output folder before refusing"

# A file given as the folder is refused and kept.
echo "a file" >"$scratch/file"
output=$("$root/tools/release/release" "$scratch/file" </dev/null 2>&1) && failed "tools/release/release FILE: exit 0"
[ "$(cat "$scratch/file")" = "a file" ] || failed "tools/release/release FILE: the file changed"

# What the tools accept: a new folder, an empty one, and their own earlier
# output, which is replaced whole; the marker is written in each.
. "$root/tools/release/output-folder.sh"
for case in new empty own; do
  dir=$scratch/$case
  case $case in
    empty) mkdir -p "$dir" ;;
    own) claim_output_folder "$dir" tools/release/release && echo old >"$dir/quendrel-old" ;;
  esac
  claim_output_folder "$dir" tools/release/release 2>/dev/null || failed "a $case folder is refused"
  [ -f "$dir/.made-by-release" ] || failed "a $case folder has no marker"
  [ "$(ls -A "$dir")" = ".made-by-release" ] || failed "a $case folder is not empty afterwards: $(ls -A "$dir")"
done
# One tool's marker does not make the folder another's.
claim_output_folder "$scratch/other" tools/build-web
echo x >"$scratch/other/y"
claim_output_folder "$scratch/other" tools/release/release 2>/dev/null && failed "build-web's folder taken by release"
[ -f "$scratch/other/y" ] || failed "build-web's folder changed by release"

[ "$fail" -eq 0 ] && echo "output folders: every check passed"
exit "$fail"
