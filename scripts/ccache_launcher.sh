#!/bin/sh
# Compiler launcher of the build: runs the compiler through ccache. A precompiled header is
# removed before it is made again, so that the compiler does not read the old one while it
# writes the new one; ccache can then cache it like any object, and a header whose text did
# not change comes back byte for byte, which keeps every file compiled with it a cache hit.
#
# A precompiled header is also cached per checkout: it records the absolute paths of the
# headers it holds (CMake's cmake_pch.hxx names them so), and one made in another checkout
# would make a file that includes those headers by this checkout's paths include them twice.
# So its key keeps the whole paths (no CCACHE_BASEDIR); the other files still share hits.
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    case "$arg" in *.gch) rm -f "$arg"; unset CCACHE_BASEDIR ;; esac
  fi
  prev="$arg"
done
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_SLOPPINESS
exec ccache "$@"
