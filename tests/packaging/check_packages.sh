#!/usr/bin/env bash
# Builds the Debian packages of a build directory with CPack, then checks them
# from the outside:
#   - each package's control data (dpkg-deb -I): name, architecture, version,
#     and the dependencies (the programs' shared libraries, the library's
#     development packages);
#   - unpacked into a scratch root (dpkg-deb -x): the programs are executables
#     of the right machine (`file`), and the headers, library and CMake package
#     are where they belong;
#   - a small program of another project finds the development package with
#     find_package(controller), links controller::controller and runs.
#
# usage: check_packages.sh --build DIR --work DIR --arch DEB_ARCH --machine TEXT
#          --version X.Y.Z --source DIR [--cxx COMPILER]
#          [--toolchain FILE --sysroot DIR] [--emulator CMD]...
set -euo pipefail

emulator=()
toolchain="" sysroot="" cxx=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --arch) arch="$2"; shift 2 ;;
    --machine) machine="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --source) source="$2"; shift 2 ;;
    --cxx) cxx="$2"; shift 2 ;;
    --toolchain) toolchain="$2"; shift 2 ;;
    --sysroot) sysroot="$2"; shift 2 ;;
    --emulator) emulator+=("$2"); shift 2 ;;
    *) echo "check_packages: unknown argument $1" >&2; exit 2 ;;
  esac
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

rm -rf "$work"
mkdir -p "$work/debs" "$work/root"

# 1. Build the packages (into the scratch directory, not <build>/packages).
cpack --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }

runtime="$work/debs/refrigeration-controller_${version}_${arch}.deb"
dev="$work/debs/refrigeration-controller-dev_${version}_${arch}.deb"
for deb in "$runtime" "$dev"; do
  if [ ! -f "$deb" ]; then
    ls -l "$work/debs" >&2
    echo "FAIL: no package $(basename "$deb")" >&2
    exit 1
  fi
done

# 2. Control data.
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$runtime" "$dev"; do
  name="$(basename "$deb")"
  [ "$(field "$deb" Architecture)" = "$arch" ] && pass "$name: Architecture $arch" ||
    fail "$name: Architecture is '$(field "$deb" Architecture)', want $arch"
  [ "$(field "$deb" Version)" = "$version" ] && pass "$name: Version $version" ||
    fail "$name: Version is '$(field "$deb" Version)', want $version"
done
echo "--- dpkg-deb -I $(basename "$runtime")"
dpkg-deb -I "$runtime"
# has_dep DEPENDS NAME: NAME is one of the packages DEPENDS lists.
has_dep() {
  local item
  while IFS= read -r item; do
    item="${item#"${item%%[! ]*}"}"
    [ "${item%% *}" = "$2" ] && return 0
  done < <(tr ',' '\n' <<<"$1")
  return 1
}
runtime_depends="$(field "$runtime" Depends)"
# Every shared library the programs link, by its Debian package.
for want in libmongoc-1.0-0 libbson-1.0-0 libc6 libstdc++6 libgcc-s1; do
  has_dep "$runtime_depends" "$want" && pass "runtime Depends has $want" ||
    fail "runtime Depends lacks $want: '$runtime_depends'"
done
dev_depends="$(field "$dev" Depends)"
for want in libmongoc-dev libbson-dev nlohmann-json3-dev libhowardhinnant-date-dev; do
  has_dep "$dev_depends" "$want" && pass "dev Depends has $want" ||
    fail "dev Depends lacks $want: '$dev_depends'"
done

# 3. Contents, unpacked into a scratch root.
dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$dev" "$work/root"
for prog in alarmpush cardtool; do
  f="$work/root/usr/bin/$prog"
  if [ ! -x "$f" ]; then
    fail "/usr/bin/$prog missing"
    continue
  fi
  desc="$(file -b "$f")"
  if [[ "$desc" == *ELF*executable* || "$desc" == *ELF*pie\ executable* ]] && [[ "$desc" == *"$machine"* ]]; then
    pass "file /usr/bin/$prog: $desc"
  else
    fail "file /usr/bin/$prog: '$desc', want an ELF executable for $machine"
  fi
done
lib="$(find "$work/root/usr/lib" -name libcontroller.a | head -n1)"
if [ -n "$lib" ]; then
  obj="$(cd "$work" && ar t "$lib" | head -n1)"
  pass "static library at ${lib#"$work/root"} ($obj ...)"
else
  fail "libcontroller.a missing"
fi
for header in lib_util/error.h lib_util/time/instant.h; do
  [ -f "$work/root/usr/include/controller/$header" ] && pass "header include/controller/$header" ||
    fail "header include/controller/$header missing"
done
# The tests' stand-ins (controller_testing) stay out of the package.
for header in lib_util/log/capture_sink.h lib_util/process/recording_runner.h \
              lib_util/hardware/iface_list/fake_interface_list.h; do
  [ ! -e "$work/root/usr/include/controller/$header" ] && pass "no test stand-in include/controller/$header" ||
    fail "test stand-in include/controller/$header is packaged"
done
if [ -n "$lib" ]; then
  doubles="$(cd "$work" && ar t "$lib" | grep -E '^(capture_sink|recording_runner|fake_interface_list)\.' || true)"
  [ -z "$doubles" ] && pass "libcontroller.a holds no test stand-in" ||
    fail "libcontroller.a holds test stand-ins: $doubles"
fi
config="$(find "$work/root/usr/lib" -name controllerConfig.cmake | head -n1)"
[ -n "$config" ] && pass "CMake package at ${config#"$work/root"}" || fail "controllerConfig.cmake missing"

# 4. Another project builds against the development package and runs.
cfg=(-S "$source/tests/packaging/consumer" -B "$work/consumer" -G Ninja
     -DCTL_EXPECTED_VERSION="$version" -DCMAKE_BUILD_TYPE=Release)
if [ -n "$toolchain" ]; then
  # Cross: the scratch root is searched like another sysroot.
  cfg+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCTL_ARM64_SYSROOT="$sysroot"
        -DCMAKE_FIND_ROOT_PATH="$work/root" -DCMAKE_PREFIX_PATH=/usr)
else
  cfg+=(-DCMAKE_PREFIX_PATH="$work/root/usr")
  [ -n "$cxx" ] && cfg+=(-DCMAKE_CXX_COMPILER="$cxx")
fi
if cmake "${cfg[@]}" >"$work/consumer.log" 2>&1 &&
   cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1; then
  pass "consumer built with find_package(controller)"
  grep -q "$work/root" "$work/consumer/CMakeCache.txt" &&
    pass "controller found in the scratch root" ||
    fail "controller was not found in the scratch root"
  if out="$("${emulator[@]}" "$work/consumer/consumer" 2>&1)"; then
    pass "consumer ran: $out"
  else
    fail "consumer failed: $out"
  fi
else
  cat "$work/consumer.log" >&2
  fail "consumer did not build against the development package"
fi

if [ "$failures" -gt 0 ]; then
  echo "check_packages: $failures check(s) failed" >&2
  exit 1
fi
echo "check_packages: all checks passed"
