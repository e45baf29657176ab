#!/usr/bin/env bash
# tools/deps.sh against the build: every package, component and program that
# a CMakeLists.txt looks for has a row in its table; on a machine with none of
# them it names every package (and the build stops with them named); on one
# with all of them it names none.
set -u
root=${1:?source directory}
script=$root/tools/deps.sh
fail=0
bad() { echo "FAIL: $*"; fail=1; }

table=$(bash "$script" --table) || { echo "FAIL: --table"; exit 1; }
names=" $(awk '{print $2}' <<<"$table" | tr '\n' ' ') "

# What the build looks for: find_package names (with each component),
# find_program variables, the languages of project().
wanted=()
text=$(find "$root" -path "$root/build*" -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 |
       xargs -0 cat | tr '\n' ' ')
while IFS= read -r call; do
  call=${call#*(}
  set -- ${call%)}
  pkg=$1; shift
  comps=()
  incomps=0
  for w in "$@"; do
    case "$w" in
      COMPONENTS) incomps=1 ;;
      REQUIRED|QUIET|CONFIG|MODULE|OPTIONAL_COMPONENTS|EXACT) incomps=0 ;;
      *) ((incomps)) && comps+=("$w") ;;
    esac
  done
  if ((${#comps[@]})); then
    for c in "${comps[@]}"; do wanted+=("$pkg:$c"); done
  else
    wanted+=("$pkg")
  fi
done < <(grep -o 'find_package *([^)]*)' <<<"$text")
while IFS= read -r call; do
  call=${call#*(}
  set -- $call
  wanted+=("$1")
done < <(grep -o 'find_program *([^)]*)' <<<"$text")
while IFS= read -r call; do
  call=${call#*LANGUAGES}
  for lang in ${call%)}; do
    [ "$lang" = C ] || wanted+=("$lang")
  done
done < <(grep -o 'project *([^)]*LANGUAGES[^)]*)' <<<"$text")

((${#wanted[@]} > 3)) || bad "found too little in the CMake files: ${wanted[*]}"
for w in "${wanted[@]}"; do
  case "$names" in *" $w "*) ;; *) bad "the build looks for $w, which tools/deps.sh has no row for" ;; esac
done

# Nothing installed: every package named, the build's with status 1.
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
packages=$(awk '$1 != "bench" && $4 != "-" {print $4}' <<<"$table" | sort -u)
buildpackages=$(awk '$1 == "build" && $4 != "-" {print $4}' <<<"$table" | sort -u)
named=$(PATH=$empty QV_DEPS_ROOT=$empty/none /bin/bash "$script" --missing test | sort)
[ "$named" = "$packages" ] || bad "with nothing installed it names:" $named "instead of:" $packages
message=$(PATH=$empty QV_DEPS_ROOT=$empty/none /bin/bash "$script" build 2>&1)
status=$?
[ "$status" = 1 ] || bad "a build without its packages ends with $status"
for p in $buildpackages; do
  case "$message" in *"$p"*) ;; *) bad "the build's message does not name $p: $message" ;; esac
done

# Everything installed: stand-ins for every program and file it probes.
mkdir -p "$empty/bin" "$empty/root"
while read -r set name probe package; do
  case "$probe" in
    cmd:*) printf '#!/bin/sh\n' >"$empty/bin/${probe#cmd:}"; chmod +x "$empty/bin/${probe#cmd:}" ;;
    file:*) f=$empty/root${probe#file:}; f=${f//\*/x86_64-linux-gnu}; mkdir -p "$(dirname "$f")"; : >"$f" ;;
  esac
done <<<"$table"
named=$(PATH=$empty/bin QV_DEPS_ROOT=$empty/root /bin/bash "$script" --missing test)
[ -z "$named" ] || bad "with everything installed it names:" $named
PATH=$empty/bin QV_DEPS_ROOT=$empty/root /bin/bash "$script" test || bad "with everything installed it fails"

exit $fail
