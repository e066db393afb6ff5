# Sourced by the scripts that install what they need (Debian packages, with sudo unless
# the script runs as root). Safe to run again: only what is missing is installed.
#
#   need COMMAND-OR-PATH PACKAGE   queues PACKAGE when COMMAND is not on the PATH and no
#                                  file COMMAND-OR-PATH exists
#   install_needed                 installs the queued packages, if any
#   install_packages [APT-OPTION...] PACKAGE...
#                                  installs these packages now
#   as_root COMMAND...             runs COMMAND as root

packages=()

need() {
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -e "$1" ]; then packages+=("$2"); fi
}

as_root() {
  if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

install_packages() {
  echo "installing: $*"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

install_needed() {
  if [ ${#packages[@]} -gt 0 ]; then install_packages "${packages[@]}"; fi
}
