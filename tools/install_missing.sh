# Sourced by the test command and the release script: installs with apt-get
# what a run needs, as root, and stops the run (with die, which the caller
# defines, as it defines say) when it cannot.
#
# install_missing PACKAGE...: installs those not installed yet. An i386
# package (wine32, libc6-dbg for valgrind's -m32 symbols) needs the i386
# architecture in dpkg before apt-get update, so that the lists hold it.
install_missing() {
  local missing=() p
  for p in "$@"; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    die "missing packages (${missing[*]}); run as root to install them"
  fi
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture"
    dpkg --add-architecture i386 || die "dpkg --add-architecture i386 failed"
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || die "apt-get update failed"
  apt-get install -y -q "${missing[@]}" || die "apt-get install failed"
}
