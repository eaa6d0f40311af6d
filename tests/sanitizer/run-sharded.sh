#!/usr/bin/env bash
# Runs GoogleTest programs of a sanitizer build, each split into SHARDS processes that run side
# by side. Under the sanitizers a test process takes seconds to start, so one process per test
# (as ctest does) would spend most of CI's time starting; each shard still ends with its own
# leak check, and any finding fails the shard with exit code 86.
# Usage: bash tests/sanitizer/run-sharded.sh SHARDS FILTER PROGRAM...
# FILTER is a --gtest_filter value ('*' for every test).
set -uo pipefail
shards="$1"
filter="$2"
shift 2
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
pids=()
names=()
for program in "$@"; do
    for ((i = 0; i < shards; ++i)); do
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$program" --gtest_filter="$filter" --gtest_brief=1 \
            >"$logs/$(basename "$program").$i.log" 2>&1 &
        pids+=($!)
        names+=("$(basename "$program") shard $i")
    done
done
status=0
for k in "${!pids[@]}"; do
    if ! wait "${pids[$k]}"; then
        status=1
        echo "FAILED: ${names[$k]}"
        cat "$logs/${names[$k]%% shard *}.${names[$k]##* }.log"
    fi
done
[ "$status" -eq 0 ] && echo "passed: $* ($shards shards each, filter $filter)"
exit "$status"
