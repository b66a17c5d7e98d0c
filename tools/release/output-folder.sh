# Sourced by the tools that write a folder of outputs (tools/release/release,
# tools/build-web, tools/release/release-deb). They replace what they wrote
# before, and nothing else: a folder is theirs only if it is new, empty, or holds
# the marker file they leave in every folder they make.

# claim_output_folder DIR TOOL: makes DIR the tool's output folder, empty and
# marked, or refuses (with a message, status 1) a folder that is not empty
# and not marked as TOOL's: the user's files in it are left as they are.
claim_output_folder() {
  local dir=$1 tool=$2
  local marker=$dir/.made-by-$(basename "$tool")
  if [ -e "$dir" ] && [ ! -d "$dir" ]; then
    echo "$tool: refusing $dir: it is a file, not a folder" >&2
    return 1
  fi
  if [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] && [ ! -f "$marker" ]; then
    echo "$tool: refusing to write into $dir: the folder is not empty and was not made by $tool" >&2
    echo "$tool: (its outputs hold $(basename "$marker")); give a new or empty folder, nothing was changed" >&2
    return 1
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "Made by $tool, which replaces this folder whole when it is run again." >"$marker"
}
