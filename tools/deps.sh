#!/usr/bin/env bash
# What the build and the tests need from the system, and its installation:
# shared by `make demo`, `make test` and .ci/run.
#
#   tools/deps.sh build    what configuring and building needs (g++, CMake,
#                          Ninja, GoogleTest, Qt 6); stops when it is missing
#   tools/deps.sh test     that, and the outside programs the tests compare
#                          against; a test whose program is missing is skipped,
#                          so these are installed when possible, else named
#   tools/deps.sh --missing build|test   only print the missing packages
#   tools/deps.sh --table  print the table (the test of this script reads it)
#
# Packages are installed with apt-get, through sudo when not root. Where that
# is not possible the message names the packages to install.
# QV_DEPS_ROOT (tests only) is put in front of every probed file.
set -u

# set     CMake name                  probe                                              package
# (build: needed to configure and build; test: the tests' outside programs.
#  The CMake name is what a CMakeLists.txt finds: find_package names with
#  their components, find_program variables; "-" for none.)
table() {
  local row
  while IFS= read -r row; do printf '%s\n' "$row"; done <<'EOF'
build   CXX                         cmd:g++                                            g++
build   -                           cmd:cmake                                          cmake
build   -                           cmd:ninja                                          ninja-build
build   -                           cmd:make                                           make
build   GTest                       file:/usr/lib/*/cmake/GTest/GTestConfig.cmake      libgtest-dev
build   Qt6:Widgets                 file:/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake  qt6-base-dev
build   Qt6:PrintSupport            file:/usr/lib/*/cmake/Qt6PrintSupport/Qt6PrintSupportConfig.cmake  qt6-base-dev
build   Qt6:Test                    file:/usr/lib/*/cmake/Qt6Test/Qt6TestConfig.cmake  qt6-base-dev
build   Threads                     -                                                  -
test    VEKLOAD_OBJCOPY             cmd:powerpc-linux-gnu-objcopy                      binutils-powerpc-linux-gnu
test    -                           cmd:powerpc-linux-gnu-as                           binutils-powerpc-linux-gnu
test    -                           cmd:qemu-ppc                                       qemu-user
test    -                           cmd:powerpc-linux-gnu-gcc                          gcc-powerpc-linux-gnu
test    -                           cmd:gdb                                            gdb
test    -                           cmd:csmith                                         csmith
test    -                           file:/usr/include/csmith/safe_math.h               libcsmith-dev
test    Python3:Interpreter         cmd:python3                                        python3
test    -                           file:/usr/lib/*/qt6/plugins/platforms/libqvnc.so   qt6-qpa-plugins
test    -                           cmd:Xvfb                                           xvfb
test    -                           cmd:openbox                                        openbox
test    -                           cmd:xdotool                                        xdotool
test    -                           cmd:xprop                                          x11-utils
test    -                           file:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf  fonts-dejavu-core
bench   benchmark                   -                                                  -
EOF
}

have() {  # probe
  case "$1" in
    -) return 0 ;;
    cmd:*) command -v "${1#cmd:}" >/dev/null 2>&1 ;;
    file:*)
      local pattern="${QV_DEPS_ROOT:-}${1#file:}" f
      for f in $pattern; do [ -e "$f" ] && return 0; done
      return 1 ;;
    *) return 1 ;;
  esac
}

# The packages of the sets named, missing on this machine, each once.
missing() {  # sets (a space-separated list)
  local set name probe package seen=" "
  while read -r set name probe package; do
    case " $1 " in *" $set "*) ;; *) continue ;; esac
    [ "$package" = - ] && continue
    have "$probe" && continue
    case "$seen" in *" $package "*) continue ;; esac
    seen="$seen$package "
    printf '%s\n' "$package"
  done < <(table)
}

# Installs the packages with apt-get (through sudo when not root); false
# when that is not possible here or fails.
install() {  # packages...
  local run=()
  if [ "$EUID" != 0 ]; then
    command -v sudo >/dev/null 2>&1 || return 1
    run=(sudo)
  fi
  command -v apt-get >/dev/null 2>&1 || return 1
  echo "installing: $*"
  "${run[@]}" apt-get update -qq || return 1
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

main() {
  case "${1:-}" in
    --table) table; return 0 ;;
    --missing)
      case "${2:-}" in
        build) missing build ;;
        test) missing "build test" ;;
        *) echo "usage: tools/deps.sh [--missing] build|test" >&2; return 1 ;;
      esac
      return 0 ;;
    build|test) ;;
    *) echo "usage: tools/deps.sh [--missing] build|test" >&2; return 1 ;;
  esac
  local need=() extra=()
  mapfile -t need < <(missing build)
  [ "$1" = test ] && mapfile -t extra < <(missing test)
  if ((${#need[@]})) && ! install "${need[@]}"; then
    echo "tools/deps.sh: the build needs these packages, which could not be installed here:" >&2
    echo "    ${need[*]}" >&2
    echo "install them (as root: apt-get install ${need[*]}) and run the command again" >&2
    return 1
  fi
  if ((${#extra[@]})) && ! install "${extra[@]}"; then
    echo "tools/deps.sh: not installed, so the tests that compare against them are skipped:" >&2
    echo "    ${extra[*]}" >&2
  fi
  return 0
}

main "$@"
