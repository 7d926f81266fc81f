#!/usr/bin/env bash
# The compiler cache's settings for the builds of this checkout. Sourced by
# scripts/run, scripts/test, scripts/bench and scripts/fuzz from the checkout's
# top folder.

# Paths inside the checkout hash as relative ones and the build folder stays out
# of the hash, so a fresh clone anywhere reuses the compiler cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# juce_core.cpp holds the framework's build date (__DATE__, __TIME__), which
# would keep it out of the cache; no test reads that date. The framework's
# precompiled headers are made moments before the units that use them, and the
# cache cannot see a macro through them (their own definitions are fixed by the
# build); with these, the units that use them are cached too.
export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime

# The three trees of scripts/test and scripts/fuzz together store several GB;
# a smaller cache would drop one tree's units while the next is built.
tamberlo_cache_floor_gb=20
tamberlo_cache_gb=$(ccache --get-config max_size 2>/dev/null |
    sed -nE 's/^([0-9]+)(\.[0-9]+)? ?([kKMGT]?).*/\1 \3/p' |
    awk '{ print ($1 == 0) ? 1e9 : ($2 == "T") ? $1 * 1000 : ($2 == "G") ? $1 : 0 }')
if [ -n "$tamberlo_cache_gb" ] && awk -v a="$tamberlo_cache_gb" -v b="$tamberlo_cache_floor_gb" 'BEGIN { exit !(a < b) }'; then
    export CCACHE_MAXSIZE="${tamberlo_cache_floor_gb}G"
fi
unset tamberlo_cache_floor_gb tamberlo_cache_gb
