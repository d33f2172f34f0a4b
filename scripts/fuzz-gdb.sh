#!/usr/bin/env bash
# Fuzzes the engine-free reader of old InterBase/Firebird files with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer).
#   scripts/fuzz-gdb.sh [SECONDS] [BUILD_DIR]
# SECONDS defaults to 300; BUILD_DIR to ../build-fuzz-gdb beside the clone. The kept corpus tests/fuzz/corpus-gdb/
# is read, never written: new inputs go to BUILD_DIR/work-corpus, crashes and hangs to BUILD_DIR/findings/. Add a
# finding to tests/fuzz/corpus-gdb/ once the reader handles it, so the replay test in the normal suite keeps it
# fixed. One process, one core. The timeout per input is generous (60 s): on a machine shared with other work a
# normal input under the sanitizers has taken over 10 s of wall time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
build=${2:-$root/../build-fuzz-gdb}
cxx=${CXX_FUZZ:-clang++-14}

mkdir -p "$build/work-corpus" "$build/findings"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -DGDB_LIBFUZZER \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/tests/fuzz" \
    "$root"/db/gdb/*.cpp "$root/db/Value.cpp" "$root/db/Codepage.cpp" \
    "$root/tests/fuzz/FuzzGdb.cpp" -o "$build/gdb_fuzzer"

cd "$build"
exec ./gdb_fuzzer -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=131072 \
    -artifact_prefix="$build/findings/" -print_final_stats=1 ${FUZZ_OPTS:-} \
    "$build/work-corpus" "$root/tests/fuzz/corpus-gdb"
