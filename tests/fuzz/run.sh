#!/usr/bin/env bash
# Builds the libFuzzer targets in build/b-fuzz and runs each one from the seed
# corpus in tests/fuzz/corpus.
#   tests/fuzz/run.sh            a bounded run of each target (about a minute in all)
#   tests/fuzz/run.sh --long N   N seconds per target, then a table of executions
#                                and coverage (cov: edges, ft: features)
# New inputs go to build/b-fuzz/corpus/<target>; a crash leaves its input in
# build/b-fuzz/crashes/ and fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/b-fuzz
seconds=0
if [ "${1:-}" = "--long" ]; then
    seconds=${2:?"--long needs a number of seconds"}
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRANE_FUZZ=ON -DVELTRANE_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target ini_document_fuzz parse_int_fuzz ini_edit_fuzz ini_check_fuzz pe_file_fuzz \
    profile_text_fuzz >/dev/null

# target, runs in a bounded run, longest input
# (the tools' targets: the edit with its contract, the analysis and what is
# printed; the PE reading of the installation check and the loader's settings)
targets=("ini_document_fuzz 50000 4096" "parse_int_fuzz 1000000 64" "ini_edit_fuzz 20000 4096"
    "ini_check_fuzz 10000 4096" "pe_file_fuzz 50000 8192" "profile_text_fuzz 50000 4096")

summary=()
for entry in "${targets[@]}"; do
    read -r target runs maxlen <<<"$entry"
    name=${target%_fuzz}
    mkdir -p "$build/corpus/$name" "$build/crashes"
    if [ "$seconds" -gt 0 ]; then
        limits=(-max_total_time="$seconds")
    else
        limits=(-runs="$runs" -max_total_time=30)
    fi
    log=$build/$name.log
    echo "== $target ${limits[*]}"
    if ! "$build/tests/fuzz/$target" "${limits[@]}" -max_len="$maxlen" -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" \
        >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$target failed; the input is in $build/crashes/" >&2
        exit 1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    coverage=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    summary+=("$(printf '%-18s %12s %8s %8s %8s %8s' "$target" "$executions" "${elapsed:-?}" "$coverage" "$features" "$corpus")")
done

printf '%-18s %12s %8s %8s %8s %8s\n' target executions seconds cov ft corpus
printf '%s\n' "${summary[@]}"
