#!/bin/bash
# Builds the release in build/release: for Director authors on Windows,
# syllabix-VERSION-win32.zip; for Linux, the tarball, the Debian packages
# and the Python module's wheel and sdist (tools/release_linux.sh); and SHA256SUMS
# over all of them. The zip holds:
#
#   syllabix-VERSION/README.txt           what the folder holds, the three steps
#   syllabix-VERSION/syllabix.x32         the Xtra, a stripped Release build
#   syllabix-VERSION/syllabix.exe         the command-line tool for Windows
#   syllabix-VERSION/authors-guide.html   docs/authors-guide.md, with a contents list
#   syllabix-VERSION/syllabix.html        the Windows build's manual page (cli/syllabix.1) as HTML
#   syllabix-VERSION/CHANGES.txt          tools/release/CHANGES.txt
#   syllabix-VERSION/patterns/NAME.pat    each set of the tool, --export-patterns --set NAME
#   syllabix-VERSION/examples/            the guide's movie script, examples/
#   syllabix-VERSION/LICENSE.txt, licences/
#
# VERSION is the project version of the root CMakeLists.txt, as the built
# tool reports it; the word VERSION in the guide, README.txt and CHANGES.txt
# becomes it. Every text file gets CR LF line ends. Every file is dated at
# the last commit, so that the same tree gives the same artefacts. Run as
# root on Debian 12, it first installs what it lacks with apt-get. Exits
# non-zero when any part cannot be built.
#
#   bash tools/make_release.sh            # both
#   bash tools/make_release.sh windows    # only the zip
#   bash tools/make_release.sh linux      # only the Linux packages
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/release"
jobs=$(nproc 2>/dev/null || echo 2)
mingw=i686-w64-mingw32

say() { printf '\n== %s\n' "$*"; }
die() { printf 'make_release: %s\n' "$*" >&2; exit 1; }

# The native tool writes the pattern files and tells the version; pandoc
# makes the two HTML pages.
packages=(cmake make g++)
windows_packages=(g++-mingw-w64-i686 zip pandoc)

# The tool's sets, each a pattern file of the zip under its own name.
pattern_sets=(builtin de-1901 de-1996 de-ch-1901)

source "$top/tools/install_missing.sh"
source "$top/tools/release_linux.sh"

# build NAME TARGET... [-- CMAKE-ARGUMENTS...]: a Release build in build/release/NAME.
build() {
  local name=$1 dir="$out/$1" targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
  [ $# -gt 0 ] && shift
  say "building $name"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_TESTS=OFF "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; die "cannot configure $name"; }
  cmake --build "$dir" -j "$jobs" "${targets[@]}" || die "cannot build $name"
}

# versioned FILE: FILE with the word VERSION replaced by the version, also
# between underscores, as in syllabix_VERSION_amd64.deb.
versioned() {
  LC_ALL=C sed -e "s/\bVERSION\b/$version/g" -e "s/_VERSION_/_${version}_/g" "$1"
}

# crlf FILE...: LF line ends become CR LF, in place. A file that already
# holds a CR is refused rather than given CR CR LF.
crlf() {
  local file
  for file in "$@"; do
    LC_ALL=C grep -q $'\r' "$file" && die "$file already holds a carriage return"
    LC_ALL=C sed -i 's/$/\r/' "$file" || die "cannot give $file CR LF line ends"
  done
}

# The authors' guide as one HTML page with its contents list. The title is
# the guide's heading; nothing outside the page is loaded.
write_guide() {
  local title
  title=$(versioned "$top/docs/authors-guide.md" | sed -n '1s/^# //p')
  [ -n "$title" ] || die "docs/authors-guide.md does not open with a heading"
  versioned "$top/docs/authors-guide.md" | sed 1d \
    | pandoc -f gfm -t html5 --standalone --toc --toc-depth=3 --metadata title="$title" \
      --metadata lang=en -o "$1" || die "pandoc cannot make $1"
}

# The manual page of the Windows build as an HTML page: the page that build
# made from cli/syllabix.1, written for cmd.exe and for that build's options.
write_reference() {
  pandoc -f man -t html5 --standalone --metadata title="syllabix.exe, Syllabix $version" \
    --metadata lang=en -o "$1" "$out/windows/cli/syllabix.1" || die "pandoc cannot make $1"
}

# The guide's movie script: its first Lingo block, the one it shows as
# examples\hyphenation.ls.
write_movie_script() {
  awk '/^```lingo$/ && !done { inside = 1; next } inside && /^```$/ { inside = 0; done = 1 } inside' \
    "$top/docs/authors-guide.md" >"$1"
  [ -s "$1" ] || die "docs/authors-guide.md holds no Lingo block"
}

# The Windows release: the zip.
release_windows() {
  local name="syllabix-$version" stage="$out/stage/syllabix-$version" set file
  local zip="$out/$name-win32.zip"

  say "checking $module"
  cmake -DOBJDUMP="$mingw-objdump" -DMODULE="$module" -DEXPORT_LIST="$top/syllabix.def" \
    -DIMPORTS=KERNEL32.dll,USER32.dll,msvcrt.dll -P "$top/tools/check_module_file.cmake" \
    || die "$module is not of the form a host loads"

  say "putting together $name"
  rm -rf "$out/stage" && mkdir -p "$stage/licences" "$stage/patterns" "$stage/examples" || die "cannot make $stage"
  cp "$module" "$program" "$stage/" || die "cannot copy the programs"
  cp "$top/LICENSE" "$stage/LICENSE.txt" || die "cannot copy LICENSE"
  cp "$top"/licences/* "$stage/licences/" || die "cannot copy the licences"
  cp "$top"/examples/* "$stage/examples/" || die "cannot copy the examples"
  for set in "${pattern_sets[@]}"; do
    "$tool" --export-patterns --set "$set" -o "$stage/patterns/$set.pat" || die "cannot export the set $set"
  done
  write_movie_script "$stage/examples/hyphenation.ls"
  versioned "$top/tools/release/README.txt" >"$stage/README.txt" || die "cannot write README.txt"
  versioned "$top/tools/release/CHANGES.txt" >"$stage/CHANGES.txt" || die "cannot write CHANGES.txt"
  write_guide "$stage/authors-guide.html"
  write_reference "$stage/syllabix.html"
  while IFS= read -r -d '' file; do
    crlf "$file"
  done < <(find "$stage" -type f ! -name '*.x32' ! -name '*.exe' -print0)

  find "$out/stage" -exec touch -d "@$stamp" {} + || die "cannot date the files"

  rm -f "$zip"
  (cd "$out/stage" && find "$name" | LC_ALL=C sort | zip -q -X -D "$zip" -@) || die "cannot make $zip"
  say "release $zip"
  (cd "$out/stage" && find "$name" -type f | LC_ALL=C sort | while read -r file; do
    printf '  %-44s %9d bytes\n' "$file" "$(stat -c %s "$file")"
  done)
}

# SHA256SUMS over every artefact of this version in build/release, those of
# this run and those an earlier run of the other part left.
write_checksums() {
  local artefacts=()
  mapfile -t artefacts < <(cd "$out" && ls -1 "syllabix-$version-win32.zip" "syllabix-$version-linux-x86_64.tar.gz" \
    ./*_"${version}"_amd64.deb syllabix-"$version"-*.whl "syllabix-$version.tar.gz" 2>/dev/null | sed 's|^\./||' | LC_ALL=C sort)
  [ ${#artefacts[@]} -ne 0 ] || die "no artefact of $version in $out"
  (cd "$out" && sha256sum "${artefacts[@]}" >SHA256SUMS) || die "cannot write SHA256SUMS"
  say "$out/SHA256SUMS"
  cat "$out/SHA256SUMS"
}

parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(windows linux)
for part in "${parts[@]}"; do
  case "$part" in
    windows) packages+=("${windows_packages[@]}") ;;
    linux) packages+=("${linux_packages[@]}") ;;
    *) die "unknown part $part: windows or linux" ;;
  esac
done
install_missing "${packages[@]}"
mkdir -p "$out" || die "cannot make $out"
stamp=$(git -C "$top" log -1 --format=%ct 2>/dev/null) || stamp=$(date -d 2026-01-01T00:00:00Z +%s)

build native syllabix_cli
tool="$out/native/cli/syllabix"
version=$("$tool" --version) || die "$tool --version failed"
version=${version#syllabix }

for part in "${parts[@]}"; do
  case "$part" in
    windows)
      build windows syllabix_module syllabix_cli -- -DCMAKE_TOOLCHAIN_FILE="$top/tools/mingw-i686.cmake"
      module="$out/windows/syllabix.x32"
      program="$out/windows/cli/syllabix.exe"
      release_windows ;;
    linux) release_linux ;;
  esac
done
write_checksums
