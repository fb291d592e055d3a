# Sourced by the test scripts: CMake options that make a build faster without changing what it
# builds, and a configure step that uses them.
#   - Ninja, when installed: it keeps both processors busy across targets, where make's
#     recursive build leaves them idle at each target's link;
#   - mold, when installed, links the Linux programs: the test programs are large, and GNU ld
#     spent minutes of each build linking them;
#   - line tables only (-g1) in RelWithDebInfo: a sanitizer's or debugger's backtrace still names
#     function, file and line, at a fraction of the full debug information's compile and link time.
# The options concern the Linux builds; the Windows build (MinGW, PE files) keeps GNU ld.

fast_build_options=()
if command -v ninja > /dev/null; then
  fast_build_options+=(-G Ninja)
fi
if command -v mold > /dev/null; then
  fast_build_options+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=mold)
fi
fast_build_options+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# configure_fast BUILD_DIR [cmake options]: configures BUILD_DIR with the options above. A folder
# configured earlier with another generator starts again from a fresh cache (CMake cannot switch
# a folder's generator); what it built before is rebuilt.
configure_fast() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ]; then
    local generator
    generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
    local wanted="Unix Makefiles"
    command -v ninja > /dev/null && wanted=Ninja
    if [ "$generator" != "$wanted" ]; then
      echo "build-options: $dir was configured for $generator; configuring it afresh for $wanted" >&2
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  cmake -S . -B "$dir" "${fast_build_options[@]}" "$@"
}
