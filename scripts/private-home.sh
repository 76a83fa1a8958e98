# shellcheck shell=bash
# Sourced by the scripts that start desktop programs (the window and its window
# manager, Wine, LibreOffice, Gnumeric, the Java runtime). use_private_home DIR
# points HOME and the XDG folders into DIR, so that what those programs keep in
# a home (logs, caches, settings, Wine's menu entries) goes away with DIR
# instead of staying in the user's own home. The XDG variables are set too: a
# desktop session's own would still point into the user's home.
use_private_home() {
  export HOME=$1/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
  export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
  export XDG_RUNTIME_DIR=$1/runtime  # the session's sockets; only its owner may enter
  mkdir -p "$HOME"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}
