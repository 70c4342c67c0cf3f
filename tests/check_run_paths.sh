#!/bin/sh
# Every binary the build makes, and every one it installs, looks up shared
# libraries only in absolute folders, in its own folder ($ORIGIN, or a
# folder below it) or, installed, in a folder of the installation reached
# by the exact way up to the prefix: a run path with an empty or relative
# entry would search the folder the program is started from, and one that
# climbs above $ORIGIN otherwise ("$ORIGIN/..") the folder around a copy of
# the program, which may be anybody's (/tmp).  Then a copy of the built and of the installed
# converter, each in a folder of its own inside a folder that anybody may
# write in, runs beside a library planted there and never loads it.
#   check_run_paths.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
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
    # An installed binary may climb to the prefix, all the way and no
    # further, on its way to a folder of the installation.
    exact=none
    case $f in
    "$prefix"/*) exact=\$ORIGIN$(dirname "${f#"$prefix"/}" | sed 's,[^/][^/]*,..,g; s,^,/,') ;;
    esac
    for e in $entries; do
        case $e in
        "$exact"/..* | "$exact") echo "run-path entry \"$e\" in $f climbs above the installation's prefix or stops there"; bad=1 ;;
        "$exact"/*) ;;
        *..*) echo "run-path entry \"$e\" in $f climbs to a folder above its own"; bad=1 ;;
        /* | '$ORIGIN' | '$ORIGIN/'*) ;;
        *) echo "relative run-path entry \"$e\" in $f"; bad=1 ;;
        esac
    done
done
echo "$checked binaries checked"

# The planted library: the library's entries, and a constructor that leaves
# a mark when it runs.
shared=$work/shared
mkdir -m 1777 "$shared"
cat > "$work/planted.c" <<PLANTED
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void) { close(open("$work/planted-ran", O_WRONLY | O_CREAT, 0644)); }
int zorun(void) { return 0; }
void zostop(void) {}
int zow2wav(const char* p) { (void)p; return 0; }
PLANTED
cc -shared -fPIC -Wl,-soname,libpelmo.so.1 -o "$work/libpelmo.so.1" "$work/planted.c"
# Under the C++ runtime's name too: a program that looked there would fail to
# start or run the planted constructor.
cp "$work/libpelmo.so.1" "$work/libstdc++.so.6"
installed=$(find "$prefix" -path '*/pelmo/pelmo' -type f | head -n 1)
for copy in "$build/bin/pelmo" "$installed"; do
    [ -n "$copy" ] || continue
    for around in "$shared" "$shared/lib" "$shared/lib/x86_64-linux-gnu"; do
        mkdir -p "$around" && cp "$work/libpelmo.so.1" "$work/libstdc++.so.6" "$around/"
    done
    # Two levels down, where a way up to an installation's prefix would
    # reach the shared folder itself.
    folder=$shared/copy/pelmo-1.1
    rm -rf "$shared/copy" "$work/planted-ran"
    mkdir -p "$folder"
    cp "$copy" "$folder/pelmo"
    cp -L "$build/bin/libpelmo.so.1" "$folder/"
    if ! "$folder/pelmo" --version >/dev/null; then
        echo "a copy of $copy does not run with its library beside it"
        bad=1
    fi
    if [ -e "$work/planted-ran" ]; then
        echo "a copy of $copy in $folder loaded the library planted around it"
        bad=1
    fi
done
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
