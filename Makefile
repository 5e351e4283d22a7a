# Top-level entry points. Each target installs what it needs first.
JOBS ?= 2
SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: test release install bench fuzz fuzz-run tsan demo deps clean format windows windows-test
PREFIX ?= /usr/local

deps:
	@scripts/install-deps test

# The Windows DLL is cross-compiled with mingw-w64 and tested under 32-bit
# wine, which needs an amd64 Debian host.
WINDOWS_HOST := $(shell [ "$$(dpkg --print-architecture 2>/dev/null)" = amd64 ] && echo yes)

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; runs every
# test, then the Windows tests where the host can run them.
test: deps
	@cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON >/dev/null
	@cmake --build build/debug -j $(JOBS)
	@cd build/debug && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
ifeq ($(WINDOWS_HOST),yes)
	@$(MAKE) --no-print-directory windows-test
else
	@echo "make test: Windows tests skipped (they need an amd64 Debian host for 32-bit wine)"
endif

# 32-bit Windows DLL build/windows/bin/KestrelDLL0712.dll, its import library
# build/windows/libKestrelDLL0712.dll.a and the Windows test host.
windows:
	@scripts/install-deps windows
	@cmake -S . -B build/windows $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/windows -j $(JOBS)

# The Windows tests: the DLL's exports against the table, and the C host under wine.
windows-test: windows
	@cd build/windows && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer build of the tests.
tsan: deps
	@cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKESTREL_TSAN=ON >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	@cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The showcase: builds the optimised library and its command-line host,
# writes a PDF under out/ and prints its path.
demo: deps
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target kestrel
	@mkdir -p out
	@build/release/kestrel demo $(CURDIR)/out

# Optimised build of the shared library.
release: deps
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target KestrelDLL0712

# Installs the header, the shared library, the kestrel tool, the pkg-config
# file, the CMake package and the Python module under PREFIX.
install: deps
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target KestrelDLL0712 kestrel
	@cmake --install build/release --prefix $(PREFIX)

# Benchmarks: each runs a peer tool on the same input in the same run and prints the ratio.
bench: deps
	@scripts/install-deps bench
	@cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@scripts/run-benchmarks build/bench

# libFuzzer targets (clang).
fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTREL_TESTS=OFF -DKESTREL_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

fuzz-run: fuzz
	@scripts/run-fuzzers build/fuzz/fuzz $(SECONDS)

format:
	@find src tests tools bench fuzz \( -name '*.[ch]pp' -o -name '*.[ch]' \) ! -name '*.gen.cpp' | xargs clang-format -i

clean:
	rm -rf build out
