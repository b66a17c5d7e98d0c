#!/usr/bin/env bash
# Builds the libFuzzer targets with clang: the engine library (every source
# under src/ except the program entry) is compiled once, with coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer, and the
# position consistency check after every make and unmake; each target links
# those objects with its own entry file.
#
#   fuzz/build.sh [BUILD_DIR]      (default build-fuzz; FUZZ_JOBS sets the
#                                   parallel compile count, default 8)
# Only sources whose text or headers changed are recompiled.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-fuzz}
jobs=${FUZZ_JOBS:-8}
cxx=${CXX_FUZZ:-clang++}
targets=(fen_fuzz uci_fuzz movetext_fuzz)

version=$(sed -n 's/^project(quendrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -Wall -Wextra -Isrc -DQUENDREL_CONSISTENCY_CHECKS
       "-DQUENDREL_VERSION=\"${version:-0}\"")

mkdir -p "$build_dir/obj"
# A change of compiler or flags invalidates every object.
stamp="$build_dir/flags"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$cxx ${flags[*]}" ]; then
  rm -f "$build_dir"/obj/*.o "$build_dir"/obj/*.d
  printf '%s' "$cxx ${flags[*]}" >"$stamp"
fi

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

compile_list=()
lib_objects=()
add_source() {
  local src=$1 obj=$2
  if stale "$obj" "$src"; then compile_list+=("$src" "$obj"); fi
}

while IFS= read -r src; do
  [ "$src" = src/uci/main.cpp ] && continue
  obj="$build_dir/obj/$(echo "${src#src/}" | tr / _).o"
  lib_objects+=("$obj")
  add_source "$src" "$obj"
done < <(find src -name '*.cpp' | sort)
for t in "${targets[@]}"; do add_source "fuzz/$t.cpp" "$build_dir/obj/target_$t.o"; done

# Objects of sources that no longer exist must not be linked.
for obj in "$build_dir"/obj/*.o; do
  [ -e "$obj" ] || continue
  case " ${lib_objects[*]} " in *" $obj "*) continue ;; esac
  case "$(basename "$obj")" in target_*) continue ;; esac
  rm -f "$obj" "${obj%.o}.d"
done

if [ ${#compile_list[@]} -gt 0 ]; then
  echo "fuzz build: compiling $(( ${#compile_list[@]} / 2 )) files"
  printf '%s\0' "${compile_list[@]}" |
    xargs -0 -n 2 -P "$jobs" bash -c 'n=$#; exec "${@:1:n-2}" -MMD -MP -c "${@:n-1:1}" -o "${@:n:1}"' \
      _ "$cxx" "${flags[@]}" 2>"$build_dir/compile.log" \
    || { cat "$build_dir/compile.log" >&2; exit 1; }
  # Warnings are shown, not fatal: the release build is the warning gate.
  if [ -s "$build_dir/compile.log" ]; then cat "$build_dir/compile.log" >&2; fi
fi

for t in "${targets[@]}"; do
  out="$build_dir/$t"
  relink=0
  [ -f "$out" ] || relink=1
  for obj in "${lib_objects[@]}" "$build_dir/obj/target_$t.o"; do
    [ "$obj" -nt "$out" ] && relink=1
  done
  if [ $relink = 1 ]; then
    "$cxx" "${flags[@]}" "${lib_objects[@]}" "$build_dir/obj/target_$t.o" -o "$out"
    echo "fuzz build: $out"
  fi
done
