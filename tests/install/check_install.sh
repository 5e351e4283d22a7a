#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the installed copy as a
# user would: a C program built with pkg-config, another with the CMake
# package, the kestrel tool, and the Python module.
#
#   check_install.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
prefix=$out/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# A sanitizer build's library carries its runtime; programs that do not are
# still allowed to load it.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
libdir=$(dirname "$(find "$prefix" -name 'libKestrelDLL0712.so' | head -n 1)")
for f in "$prefix/include/kestrel/kestrel.h" "$prefix/bin/kestrel" "$libdir/pkgconfig/kestrel.pc" \
         "$libdir/cmake/Kestrel/KestrelConfig.cmake" "$prefix/lib/python3/dist-packages/kestrel/__init__.py"; do
  [ -e "$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
# The shared library: real file, soname link and development link.
soname=$(objdump -p "$libdir/libKestrelDLL0712.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libKestrelDLL0712.so.7 ] || { echo "FAIL: soname is '$soname'"; exit 1; }
[ -L "$libdir/libKestrelDLL0712.so.7" ] || { echo "FAIL: no soname link"; exit 1; }

# pkg-config.
flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs kestrel)
# (The linker's notes about a sanitizer runtime the library carries are not
# this program's.)
cc -std=c99 -o "$out/hello-pkgconfig" "$here/consumer/hello.c" $flags -Wl,-rpath,"$libdir" 2>&1 |
  { grep -v 'libasan' || true; }
"$out/hello-pkgconfig" "$out/pkgconfig.pdf"

# The CMake package.
cmake -S "$here/consumer" -B "$out/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$out/consumer" | { grep -E 'error|warning: [^t]' || true; }
"$out/consumer/hello" "$out/cmake.pdf"

# The tool and the module.
"$prefix/bin/kestrel" copy "$out/cmake.pdf" "$out/tool.pdf" >/dev/null
PYTHONPATH=$prefix/lib/python3/dist-packages python3 "$here/drive.py" "$out/python.pdf"
qpdf --check "$out/python.pdf" >/dev/null
echo "installed copy works: pkg-config, CMake package, tool and Python module"
