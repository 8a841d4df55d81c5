#!/bin/bash
# The Linux release as its users take it, from what tools/make_release.sh
# leaves in RELEASE (build/release): SHA256SUMS checked; the tarball
# unpacked into an empty folder, its tool run from elsewhere with an empty
# environment, README.txt's steps followed, a C program built with
# pkg-config and a C++ one with find_package against the unpacked folder;
# the .debs checked with lintian and, as root, installed with apt-get, used
# (syllabix --version and --epub, man -w syllabix, the library's consumers
# against /usr) and removed; the wheel's symbol versions checked against
# its manylinux tag (check_wheel.py), its licences, and the wheel installed
# into a fresh virtual environment and imported; the sdist built and
# installed offline (pip install --no-build-isolation) into another.
#
#   release_test.sh RELEASE VERSION WORK SOURCE
#
# WORK is emptied first; SOURCE is the source tree, whose consumers of the
# library are built. Prints every failure and exits 1 if there is one.
set -u -o pipefail
version=$2
release=$(cd "$1" && pwd) && source=$(cd "$4" && pwd) && mkdir -p "$3" && work=$(cd "$3" && pwd) || exit 1
name="syllabix-$version-linux-x86_64"
tarball="$release/$name.tar.gz"
debs=(syllabix libsyllabix1 libsyllabix-dev)
consumers="$source/tests/library/consumers"
expected="$version Kin+der€Hun+de und Sil+ben+tren+nung"

failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }
step() { printf -- '-- %s\n' "$*"; }

# same WHAT ACTUAL EXPECTED: two strings are equal.
same() { [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"; }

[ -f "$tarball" ] || { echo "FAILED: no $tarball; tools/make_release.sh linux makes it" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/unpacked" "$work/elsewhere" || exit 1
wheels=("$release"/syllabix-"$version"-*.whl)
sdist="$release/syllabix-$version.tar.gz"

# 1. SHA256SUMS names every artefact and matches.
step "SHA256SUMS"
sums="$release/SHA256SUMS"
if [ -f "$sums" ]; then
  for artefact in "$tarball" "${debs[@]/%/_${version}_amd64.deb}" "${wheels[0]}" "$sdist"; do
    grep -q "  $(basename "$artefact")\$" "$sums" || fail "SHA256SUMS does not name $(basename "$artefact")"
  done
  (cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
else
  fail "no SHA256SUMS in $release"
fi

# 2. The tarball: one folder laid out as a prefix, nothing else.
step "the tarball"
(cd "$work/unpacked" && tar xzf "$tarball") || { echo "FAILED: cannot unpack $tarball" >&2; exit 1; }
prefix="$work/unpacked/$name"
listed=$(cd "$work/unpacked" && find . ! -type d | LC_ALL=C sort | tr '\n' ' ')
wanted=$( { printf '%s\n' README.txt LICENSE.txt bin/syllabix share/man/man1/syllabix.1 \
  include/syllabix/syllabix.h include/syllabix/syllabix.hpp include/syllabix/syllabix_version.h \
  lib/libsyllabix.a lib/libsyllabix.so lib/libsyllabix.so.1 "lib/libsyllabix.so.$version" \
  lib/pkgconfig/syllabix.pc lib/pkgconfig/syllabix-static.pc lib/cmake/Syllabix/SyllabixConfig.cmake \
  lib/cmake/Syllabix/SyllabixConfigVersion.cmake lib/cmake/Syllabix/SyllabixTargets.cmake \
  lib/cmake/Syllabix/SyllabixTargets-release.cmake; (cd "$source" && find licences -type f); } \
  | sed "s|^|./$name/|" | LC_ALL=C sort | tr '\n' ' ')
same "the tarball's files" "$listed" "$wanted"
for file in LICENSE.txt $(cd "$source" && find licences -type f); do
  cmp -s "$prefix/$file" "$source/${file/LICENSE.txt/LICENSE}" || fail "$file differs from the source tree's"
done
# Nothing in it names the tree it was built from.
grep -rlF "$source" "$prefix" >"$work/names-source" && fail "these name $source: $(cat "$work/names-source")"
grep -q 'VERSION' "$prefix/README.txt" && fail "README.txt still says VERSION: $(grep -o '[^ ]*VERSION[^ ]*' "$prefix/README.txt" | head -1)"

# The tool: static, stripped, and it runs from another folder with nothing
# in its environment.
readelf -lW "$prefix/bin/syllabix" | grep -q 'INTERP\|DYNAMIC' && fail "bin/syllabix is not linked statically"
readelf -SW "$prefix/bin/syllabix" | grep -q '\.symtab\|\.debug' && fail "bin/syllabix is not stripped"
cd "$work/elsewhere" || exit 1
same "--version" "$(env -i "$prefix/bin/syllabix" --version)" "syllabix $version"
same "an argument" "$(env -i "$prefix/bin/syllabix" Silbentrennung)" "Sil+ben+tren+nung"
same "a pipe" "$(printf 'Kinder\nund Hunde\n' | env -i "$prefix/bin/syllabix" --set de-1996 -c -)" $'Kin-der\nund Hun-de'
same "man -w" "$(MANPATH="$prefix/share/man" man -w syllabix)" "$prefix/share/man/man1/syllabix.1"
man -l "$prefix/share/man/man1/syllabix.1" 2>&1 | grep -q '^SYNOPSIS' || fail "man -l share/man/man1/syllabix.1 shows no SYNOPSIS"

# README.txt's shell steps, run in the unpacked folder: each "  $ " line,
# whose output is the indented lines after it. A file it names is made
# first, as a user has their own.
step "README.txt's steps"
printf 'Silbentrennung\n' >"$prefix/story.txt"
awk '/^  \$ /' "$prefix/README.txt" | grep -q 'bin/syllabix' || fail "README.txt shows no step with bin/syllabix"
awk -v out="$work/readme-steps" '
  /^  \$ / { n++; open = 1; print substr($0, 5) > (out "." n ".sh"); printf "" > (out "." n ".expected"); next }
  open && /^  / { print substr($0, 3) >> (out "." n ".expected"); next }
  { open = 0 }' "$prefix/README.txt"
for script in "$work"/readme-steps.*.sh; do
  command=$(cat "$script")
  # The tool's steps; the library's are followed below.
  case "$command" in *bin/syllabix*) ;; *) continue ;; esac
  got=$(cd "$prefix" && bash -c "$command" 2>&1) || fail "README.txt's step [$command] failed: $got"
  same "README.txt's step [$command]" "$got" "$(cat "${script%.sh}.expected")"
done
same "README.txt's -o step" "$(cat "$prefix/story-hyphenated.txt" 2>&1)" "Sil+ben+tren+nung"
rm -f "$prefix/story.txt" "$prefix/story-hyphenated.txt"

# The library, as README.txt says: C through pkg-config (PKG_CONFIG_PATH
# into the unpacked folder), shared and static (syllabix-static); its first
# program; C through find_package in a C-only project, and C++
# (CMAKE_PREFIX_PATH), shared and static.
step "the tarball's library"
cd "$work/elsewhere" || exit 1
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
same "pkg-config --modversion" "$(pkg-config --modversion syllabix)" "$version"
read -r -a pkg <<<"$(pkg-config --cflags --libs syllabix)"
if cc -std=c11 "$consumers/c/consumer.c" "${pkg[@]}" -o c_consumer; then
  same "the C consumer on the shared library" "$(LD_LIBRARY_PATH="$prefix/lib" ./c_consumer)" "$expected"
  LD_LIBRARY_PATH="$prefix/lib" ldd ./c_consumer | grep -q "libsyllabix.so.1 => $prefix/lib/" || fail "the C consumer does not load $prefix/lib/libsyllabix.so.1"
else
  fail "the C consumer does not build with pkg-config"
fi
if cc -std=c11 "$consumers/c/consumer.c" $(pkg-config --cflags --libs syllabix-static) -o c_static; then
  same "the C consumer on the static library" "$(env -i ./c_static)" "$expected"
  readelf -d c_static | grep -q libsyllabix && fail "the C consumer of syllabix-static needs libsyllabix.so"
else
  fail "the C consumer does not build with pkg-config's syllabix-static"
fi
sed -n '/^A first C program, hello.c:$/,/^It prints/{/^  /s/^  //p}' "$prefix/README.txt" >hello.c
if cc -std=c11 hello.c "${pkg[@]}" -o hello; then
  same "README.txt's hello.c" "$(LD_LIBRARY_PATH="$prefix/lib" ./hello)" "Sil-ben-tren-nung"
else
  fail "README.txt's hello.c does not build"
fi
unset PKG_CONFIG_PATH
if cmake -S "$consumers/c" -B c_cmake -DCMAKE_PREFIX_PATH="$prefix" >c_cmake.log 2>&1 && cmake --build c_cmake >>c_cmake.log 2>&1; then
  for program in consumer consumer_static; do
    same "the C-only project's $program" "$(./c_cmake/$program 2>&1)" "$expected"
  done
else
  cat c_cmake.log
  fail "the C-only project does not build with find_package"
fi
if cmake -S "$consumers/cpp" -B cpp -DCMAKE_PREFIX_PATH="$prefix" >cpp.log 2>&1 && cmake --build cpp >>cpp.log 2>&1; then
  for program in consumer consumer_static; do
    got=$(./cpp/$program 2>&1)
    [[ "$got" == "$expected"$'\n'* ]] || fail "the C++ $program wrote [$got]"
  done
  grep -q "$prefix/lib/cmake/Syllabix" cpp/CMakeCache.txt || fail "find_package did not take $prefix"
else
  cat cpp.log
  fail "the C++ consumer does not build with find_package"
fi

# 3. The .debs: what each holds, lintian, and as root apt-get install,
# use and removal (purged: nothing is left).
step "the .debs"
for deb in "${debs[@]}"; do
  file="$release/${deb}_${version}_amd64.deb"
  [ -f "$file" ] || { fail "no ${deb}_${version}_amd64.deb"; continue; }
  same "$deb's Package and Version" "$(dpkg-deb -f "$file" Package Version Architecture | tr '\n' ' ')" \
    "Package: $deb Version: $version Architecture: amd64 "
  dpkg-deb -c "$file" | awk '{ print $6 }' | sed 's|^\./||' >"$work/$deb.files"
  mkdir -p "$work/debs" && dpkg-deb -x "$file" "$work/debs/$deb" || fail "dpkg-deb cannot unpack $deb"
  grep -rlF "$source" "$work/debs/$deb" >"$work/names-source" && fail "these name $source: $(cat "$work/names-source")"
  for wanted in "usr/share/doc/$deb/copyright" "usr/share/doc/$deb/changelog.gz"; do
    grep -qx "$wanted" "$work/$deb.files" || fail "$deb holds no $wanted"
  done
done
for wanted in usr/bin/syllabix usr/share/man/man1/syllabix.1.gz; do
  grep -qx "$wanted" "$work/syllabix.files" || fail "syllabix holds no $wanted"
done
grep -qx 'usr/lib/x86_64-linux-gnu/libsyllabix.so.1' "$work/libsyllabix1.files" || fail "libsyllabix1 holds no libsyllabix.so.1"
for wanted in usr/include/syllabix/syllabix.h usr/lib/x86_64-linux-gnu/libsyllabix.a \
  usr/lib/x86_64-linux-gnu/pkgconfig/syllabix.pc usr/lib/x86_64-linux-gnu/pkgconfig/syllabix-static.pc \
  usr/lib/x86_64-linux-gnu/cmake/Syllabix/SyllabixConfig.cmake; do
  grep -qx "$wanted" "$work/libsyllabix-dev.files" || fail "libsyllabix-dev holds no $wanted"
done
dpkg-deb -f "$release/syllabix_${version}_amd64.deb" Depends | grep -q libsyllabix \
  && fail "the tool's package depends on the library's"
# libzip, which --epub alone loads, is recommended, not needed to start.
same "the tool's package's Recommends" "$(dpkg-deb -f "$release/syllabix_${version}_amd64.deb" Recommends)" libzip4
dpkg-deb -f "$release/syllabix_${version}_amd64.deb" Depends | grep -q libzip \
  && fail "the tool's package depends on libzip"
(cd "$release" && lintian --fail-on error --display-level '>=warning' "${debs[@]/%/_${version}_amd64.deb}") \
  || fail "lintian finds errors in the .debs"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
remove_debs() {
  apt-get purge -y -q -o DPkg::Lock::Timeout=300 "${debs[@]}" >"$work/apt-remove.log" 2>&1
}
if [ "$(id -u)" -ne 0 ]; then
  printf 'NOT RUN: installing the .debs with apt-get needs root\n' >&2
else
  already=()
  for deb in "${debs[@]}"; do installed "$deb" && already+=("$deb"); done
  if [ ${#already[@]} -ne 0 ]; then
    fail "already installed, so not installed and removed by this test: ${already[*]}"
  else
    trap remove_debs EXIT
    export DEBIAN_FRONTEND=noninteractive
    # The tool's package alone, as a user installs it.
    if (cd "$release" && apt-get install -y -q -o DPkg::Lock::Timeout=300 "./syllabix_${version}_amd64.deb") \
      >"$work/apt-install.log" 2>&1; then
      same "syllabix --version" "$(cd / && syllabix --version)" "syllabix $version"
      same "command -v syllabix" "$(command -v syllabix)" /usr/bin/syllabix
      same "the installed tool in a pipe" "$(echo Silbentrennung | syllabix)" "Sil+ben+tren+nung"
      same "man -w syllabix" "$(man -w syllabix)" /usr/share/man/man1/syllabix.1.gz
      # --epub loads libzip and reads the book with it.
      same "the installed tool's --epub" "$(cd "$work/elsewhere" && syllabix --epub none.epub -o none.out.epub 2>&1)" \
        "syllabix: Error: can't read the book none.epub: No such file or directory"
    else
      cat "$work/apt-install.log"
      fail "apt-get install ./syllabix_${version}_amd64.deb failed"
    fi
    # The library's two, then the consumers built against /usr alone.
    if (cd "$release" && apt-get install -y -q -o DPkg::Lock::Timeout=300 \
      "./libsyllabix1_${version}_amd64.deb" "./libsyllabix-dev_${version}_amd64.deb") >>"$work/apt-install.log" 2>&1; then
      cd "$work/elsewhere" || exit 1
      if cc -std=c11 "$consumers/c/consumer.c" $(pkg-config --cflags --libs syllabix) -o c_installed; then
        same "the C consumer on /usr" "$(env -i ./c_installed)" "$expected"
      else
        fail "the C consumer does not build against the installed packages"
      fi
      if cmake -S "$consumers/cpp" -B cpp_installed >cpp_installed.log 2>&1 && cmake --build cpp_installed >>cpp_installed.log 2>&1; then
        got=$(./cpp_installed/consumer 2>&1)
        [[ "$got" == "$expected"$'\n'* ]] || fail "the C++ consumer on /usr wrote [$got]"
      else
        cat cpp_installed.log
        fail "the C++ consumer does not build against the installed packages"
      fi
    else
      cat "$work/apt-install.log"
      fail "apt-get install of libsyllabix1 and libsyllabix-dev failed"
    fi
    trap - EXIT
    remove_debs || { cat "$work/apt-remove.log"; fail "apt-get purge failed"; }
    for deb in "${debs[@]}"; do
      status=$(dpkg-query -W -f='${Status}' "$deb" 2>/dev/null)
      case "$status" in "" | *not-installed) ;; *) fail "$deb is left after apt-get purge: $status" ;; esac
    done
    [ -e /usr/bin/syllabix ] && fail "/usr/bin/syllabix is still there after apt-get purge"
  fi
fi

# 4. The wheel: tagged by the glibc it needs, as auditwheel reads it (and
# the check refuses the same wheel under a tag older than its symbols);
# LICENSE and licences/ in its .dist-info, as in the tree; then into a fresh
# virtual environment, imported from a folder outside the tree.
step "the wheel"
# wheel_module VENV WHAT: the module of VENV works, from a folder outside the tree.
wheel_module() {
  local got
  got=$(cd "$work/elsewhere" && "$1/bin/python" -c '
import importlib.metadata, syllabix
print(importlib.metadata.version("syllabix"), syllabix.__file__.startswith("'"$1/"'"))
print(syllabix.Pyphen(lang="de_DE").inserted("Silbentrennung"))' 2>&1)
  same "$2" "$got" "$version True"$'\n'"Sil-ben-tren-nung"
}
if [ -f "${wheels[0]}" ]; then
  wheel=${wheels[0]}
  case "$(basename "$wheel")" in
    "syllabix-$version-cp38-abi3-manylinux_2_"*"_x86_64.whl") ;;
    *) fail "the wheel $(basename "$wheel") is not tagged cp38-abi3-manylinux_2_N_x86_64" ;;
  esac
  /usr/bin/python3 "$source/tests/linux/check_wheel.py" "$wheel" || fail "the wheel's symbols do not fit its tag"
  older="$work/syllabix-$version-cp38-abi3-manylinux_2_17_x86_64.whl"
  cp "$wheel" "$older" && /usr/bin/python3 "$source/tests/linux/check_wheel.py" "$older" >/dev/null 2>&1 \
    && fail "check_wheel.py takes the wheel under manylinux_2_17 too"
  dist_info="syllabix-$version.dist-info"
  /usr/bin/python3 -m zipfile -e "$wheel" "$work/wheel" || fail "cannot unpack the wheel"
  for file in LICENSE $(cd "$source" && find licences -type f); do
    cmp -s "$work/wheel/$dist_info/$file" "$source/$file" || fail "the wheel's $dist_info/$file differs from the tree's"
  done
  if /usr/bin/python3 -m venv "$work/venv" && "$work/venv/bin/pip" install -q --no-index "$wheel" >"$work/pip.log" 2>&1; then
    wheel_module "$work/venv" "the wheel's module"
  else
    cat "$work/pip.log"
    fail "the wheel does not install into a fresh virtual environment"
  fi
else
  fail "no syllabix-$version wheel in $release"
fi

# 5. The sdist: the module and the library's sources, with the licences;
# pip builds it offline with the machine's setuptools and wheel.
step "the sdist"
if [ -f "$sdist" ]; then
  tar tzf "$sdist" >"$work/sdist.files" || fail "cannot list $sdist"
  for file in setup.py pyproject.toml src/syllabix_module.c syllabix/__init__.py LICENSE licences/README.txt \
    source/CMakeLists.txt source/include/syllabix/syllabix.h; do
    grep -qx "syllabix-$version/$file" "$work/sdist.files" || fail "the sdist holds no $file"
  done
  if /usr/bin/python3 -m venv --system-site-packages "$work/sdist-venv" \
    && (cd "$work/elsewhere" && "$work/sdist-venv/bin/pip" install -q --no-index --no-build-isolation "$sdist") \
      >"$work/sdist-pip.log" 2>&1; then
    wheel_module "$work/sdist-venv" "the sdist's module"
  else
    cat "$work/sdist-pip.log"
    fail "the sdist does not build with pip install --no-build-isolation"
  fi
else
  fail "no syllabix-$version.tar.gz in $release"
fi

if [ $failures -ne 0 ]; then
  printf '%d failures\n' $failures >&2
  exit 1
fi
echo "the Linux release, as its users take it: passed"
