# Sourced: the environment of the project's private Wine prefix for a build tree.
#   . tools/wine-env.sh BUILD_DIR
# No Mono or Gecko prompts, no debug output, a 32-bit prefix inside the build tree.
zav_build_dir=$(cd "$1" && pwd)
export WINEPREFIX="$zav_build_dir/wine"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset zav_build_dir
