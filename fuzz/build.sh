#!/usr/bin/env bash
# Builds the libFuzzer targets with clang. The engine library (every source
# under src/ except the program entry and the Windows and browser files) is
# compiled with coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer into an archive, so a target links only the
# modules it uses. The library comes in two variants: "checked" also verifies
# the whole position after every make and unmake (QUENDREL_CONSISTENCY_CHECKS),
# "plain" does not. The FEN target uses the checked one; the move-text and the
# two session targets, which make thousands of moves per input to list legal
# moves and to search, run about five times faster on the plain one and check
# the position after every command instead. uci_checked_fuzz is the session
# target on the checked library, for long runs; it is not built unless named.
#
#   fuzz/build.sh [BUILD_DIR [TARGET...]]
# BUILD_DIR defaults to build-fuzz and the targets to fen_fuzz, uci_fuzz,
# uci_live_fuzz and movetext_fuzz; FUZZ_JOBS sets the parallel compile count
# (default 8). Only sources whose text or headers changed are recompiled.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-fuzz}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fen_fuzz uci_fuzz uci_live_fuzz movetext_fuzz)
jobs=${FUZZ_JOBS:-8}
cxx=${CXX_FUZZ:-clang++}

version=$(tools/facts version)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -Wall -Wextra -Isrc "-DQUENDREL_VERSION=\"${version:-0}\"")

library_of() {
  case $1 in
    fen_fuzz | uci_checked_fuzz) echo checked ;;
    *) echo plain ;;
  esac
}

source_of() {
  case $1 in
    uci_checked_fuzz) echo fuzz/uci_fuzz.cpp ;;
    *) echo "fuzz/$1.cpp" ;;
  esac
}

variant_flags() {
  case $1 in
    checked) echo -DQUENDREL_CONSISTENCY_CHECKS ;;
    plain) ;;
  esac
}

# True when the object is missing or older than its source or any header it
# included last time (from the compiler's dependency file).
stale() {
  local obj=$1 src=$2
  [ -f "$obj" ] && [ -f "${obj%.o}.d" ] || return 0
  [ "$src" -nt "$obj" ] && return 0
  local dep
  for dep in $(sed -e 's/\\$//' -e 's/^[^:]*://' "${obj%.o}.d"); do
    [ -e "$dep" ] || return 0
    [ "$dep" -nt "$obj" ] && return 0
  done
  return 1
}

# compile_all DIR EXTRA_FLAG... < "src obj" pairs (NUL separated)
compile_all() {
  local dir=$1
  shift
  xargs -0 -n 2 -P "$jobs" bash -c 'n=$#; exec "${@:1:n-2}" -MMD -MP -c "${@:n-1:1}" -o "${@:n:1}"' \
    _ "$cxx" "${flags[@]}" "$@" 2>"$dir/compile.log" || { cat "$dir/compile.log" >&2; exit 1; }
  # Warnings are shown, not fatal: the release build is the warning gate.
  if [ -s "$dir/compile.log" ]; then cat "$dir/compile.log" >&2; fi
}

# build_variant NAME TARGET...: the library archive and the targets on it.
build_variant() {
  local variant=$1
  shift
  local dir="$build_dir/$variant"
  local extra
  read -r -a extra <<<"$(variant_flags "$variant")"
  mkdir -p "$dir"
  # A change of compiler or flags invalidates every object.
  if [ ! -f "$dir/flags" ] || [ "$(cat "$dir/flags")" != "$cxx ${flags[*]} ${extra[*]}" ]; then
    rm -f "$dir"/*.o "$dir"/*.d "$dir"/*.a
    printf '%s' "$cxx ${flags[*]} ${extra[*]}" >"$dir/flags"
  fi

  local pending=() objects=() src obj t
  while IFS= read -r src; do
    [ "$src" = src/app/main.cpp ] && continue
    obj="$dir/$(echo "${src#src/}" | tr / _).o"
    objects+=("$obj")
    if stale "$obj" "$src"; then pending+=("$src" "$obj"); fi
  done < <(find src -name '*.cpp' ! -name '*_windows.cpp' ! -name '*_web.cpp' | sort)
  for t in "$@"; do
    src=$(source_of "$t")
    if stale "$dir/target_$t.o" "$src"; then pending+=("$src" "$dir/target_$t.o"); fi
  done
  # Objects of sources that no longer exist must not be archived.
  for obj in "$dir"/*.o; do
    [ -e "$obj" ] || continue
    case " ${objects[*]} " in *" $obj "*) continue ;; esac
    case "$(basename "$obj")" in target_*) continue ;; esac
    rm -f "$obj" "${obj%.o}.d"
  done
  if [ ${#pending[@]} -gt 0 ]; then
    echo "fuzz build ($variant): compiling $((${#pending[@]} / 2)) files"
    printf '%s\0' "${pending[@]}" | compile_all "$dir" "${extra[@]}"
  fi

  local archive="$dir/libquendrel_fuzz.a"
  for obj in "${objects[@]}"; do
    if [ ! -f "$archive" ] || [ "$obj" -nt "$archive" ]; then
      rm -f "$archive"
      ar rcs "$archive" "${objects[@]}"
      break
    fi
  done
  for t in "$@"; do
    local out="$build_dir/$t"
    if [ ! -f "$out" ] || [ "$archive" -nt "$out" ] || [ "$dir/target_$t.o" -nt "$out" ]; then
      "$cxx" "${flags[@]}" "${extra[@]}" "$dir/target_$t.o" "$archive" -o "$out"
      echo "fuzz build: $out"
    fi
  done
}

for variant in checked plain; do
  wanted=()
  for t in "${targets[@]}"; do
    [ "$(library_of "$t")" = "$variant" ] && wanted+=("$t")
  done
  if [ ${#wanted[@]} -gt 0 ]; then build_variant "$variant" "${wanted[@]}"; fi
done
