# Sourced: the environment of the project's private Wine prefix for a build tree.
#   . tools/wine-env.sh BUILD_DIR
# No Mono or Gecko prompts, no debug output, a prefix inside the build tree: a 32-bit Windows,
# or the one that the tree's wine-tree.sh names (written by its configure step, or by the script
# that made the tree): WINEARCH=win64 for a 64-bit Windows, and ZAV_WINE, the loader that starts
# the programs of this tree's bitness. In a 64-bit Windows the plain `wine` is the 32-bit loader,
# whose system32 is syswow64; the 64-bit programs of the system start with the 64-bit loader.
zav_build_dir=$(cd "$1" && pwd)
export WINEPREFIX="$zav_build_dir/wine"
WINEARCH=win32
ZAV_WINE=wine
if [ -f "$zav_build_dir/wine-tree.sh" ]; then . "$zav_build_dir/wine-tree.sh"; fi
export WINEARCH ZAV_WINE
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset zav_build_dir
