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
#     find_package(controller), links controller::controller and runs;
#   - the programs' --version prints the package's version; the manual pages
#     render without a warning (groff -ww through man, lexgrog) and show the
#     version and --version; the changelog's newest entry is the version and
#     its compression is reproducible (gzip -9n);
#   - lintian reports no error and no warning (tags overridden in the package
#     are shown, with their reasons, and allowed).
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

# 1. Build the packages (into the scratch directory, not <build>/packages),
# under a strict umask: the packages' modes must not depend on it (lintian
# judges them).
(umask 077 && cpack --config "$build/CPackConfig.cmake" -B "$work/debs") >"$work/cpack.log" 2>&1 ||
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

# lintian, as a Debian integrator runs it, in the background while the other
# checks run: it takes minutes over the static library (it parses
# `readelf --all` of every object). Overridden tags are listed with their
# reasons; any error or warning left fails (step 6).
lintian_out="$work/lintian.txt"
lintian --fail-on error,warning --show-overrides "$runtime" "$dev" >"$lintian_out" 2>&1 &
lintian_pid=$!
trap 'kill "$lintian_pid" 2>/dev/null || true' EXIT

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

# 4. Version, manual pages, changelog.
for prog in alarmpush cardtool; do
  flag=--version
  [ "$prog" = alarmpush ] && flag=-version
  want="$prog (refrigeration-controller) $version"
  if out="$("${emulator[@]}" "$work/root/usr/bin/$prog" "$flag" 2>&1)" && [ "$out" = "$want" ]; then
    pass "$prog $flag: $out"
  else
    fail "$prog $flag printed '$out', want '$want'"
  fi
  page="$work/root/usr/share/man/man1/$prog.1.gz"
  if [ ! -f "$page" ]; then
    fail "manual page /usr/share/man/man1/$prog.1.gz missing"
    continue
  fi
  # man -l runs the whole formatting pipeline; --warnings passes -ww to groff.
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man-$prog.err")" ||
    fail "man -l $prog.1.gz failed"
  [ ! -s "$work/man-$prog.err" ] && pass "man -l $prog.1.gz: no warning" ||
    fail "man -l $prog.1.gz warns: $(cat "$work/man-$prog.err")"
  warnings="$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)"
  [ -z "$warnings" ] && pass "groff -ww $prog.1: no warning" || fail "groff -ww $prog.1: $warnings"
  lexgrog "$page" >/dev/null 2>&1 && pass "lexgrog $prog.1.gz: $(lexgrog "$page" | cut -d: -f2-)" ||
    fail "lexgrog cannot read the NAME section of $prog.1.gz"
  plain="$(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' <<<"$text" | tr -s ' ')"
  if grep -q -- "$flag" <<<"$plain" && grep -q "refrigeration-controller $version" <<<"$plain"; then
    pass "$prog(1) shows $flag and refrigeration-controller $version"
  else
    fail "$prog(1) lacks $flag or 'refrigeration-controller $version'"
  fi
done
for deb in "$runtime" "$dev"; do
  pkg="$(field "$deb" Package)"
  log="$work/root/usr/share/doc/$pkg/changelog.gz"
  if [ ! -f "$log" ]; then
    fail "$pkg: /usr/share/doc/$pkg/changelog.gz missing"
    continue
  fi
  newest="$(zcat "$log" | head -n1)"
  # Both packages carry the changelog of the one source, refrigeration-controller.
  [[ "$newest" == "refrigeration-controller ($version) "* ]] &&
    pass "$pkg: changelog starts with $version" ||
    fail "$pkg: the changelog's newest entry is '$newest', want version $version"
  zcat "$log" | gzip -9n | cmp -s - "$log" && pass "$pkg: changelog.gz is gzip -9n" ||
    fail "$pkg: changelog.gz is not gzip -9n (name, time stamp or level)"
done

# 5. Another project builds against the development package and runs.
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

# 6. lintian's verdict.
if wait "$lintian_pid"; then
  pass "lintian: no error or warning"
else
  fail "lintian reports errors or warnings"
fi
echo "--- lintian"
grep -v '^running with root privileges is not recommended!$' "$lintian_out" || true

if [ "$failures" -gt 0 ]; then
  echo "check_packages: $failures check(s) failed" >&2
  exit 1
fi
echo "check_packages: all checks passed"
