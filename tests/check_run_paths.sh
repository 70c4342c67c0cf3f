#!/bin/sh
# Every binary the build makes, and every one it installs, looks up shared
# libraries only in absolute folders or relative to itself ($ORIGIN): a run
# path with an empty or relative entry would search the folder the program
# is started from.
#   check_run_paths.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

checked=0
bad=0
for f in $(find "$build" "$prefix" -type f \( -perm -u+x -o -name '*.so*' \) ! -path '*/CMakeFiles/*'); do
    head -c 4 "$f" | grep -q 'ELF' || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    # Entries are split at ":"; a leading, trailing or doubled ":" is an empty one.
    entries=$(printf '%s\n' "$paths" | tr ':' '\n')
    if printf '%s' "$paths" | grep -Eq '(^:|::|:$)'; then
        echo "empty run-path entry in $f: $paths"
        bad=1
    fi
    for e in $entries; do
        case $e in
        /* | '$ORIGIN' | '$ORIGIN/'*) ;;
        *) echo "relative run-path entry \"$e\" in $f"; bad=1 ;;
        esac
    done
done
echo "$checked binaries checked"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
