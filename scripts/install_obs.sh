#!/bin/sh
# Installs the built OBS Studio filter for the current user, where OBS Studio
# 29 on Linux looks for user plugins: a folder under
# $XDG_CONFIG_HOME/obs-studio/plugins (~/.config/obs-studio/plugins when
# XDG_CONFIG_HOME is unset) whose bin/64bit/ holds a module named after the
# folder. OBS skips a folder whose module has another name, without a word.
#
#   scripts/install_obs.sh [BUILD_DIR]     (default: build)
#
# puts BUILD_DIR/velvora-obs.so at
# <config>/obs-studio/plugins/velvora-obs/bin/64bit/velvora-obs.so through the
# build's "obs" install component. The filter has no data files.
set -eu
build="${1:-build}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
cmake --install "$build" --component obs --prefix "$config/obs-studio/plugins/velvora-obs"
