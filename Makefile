# Drives CMake. `make run` builds the programs into build/bin and starts the main job;
# `make test` builds with AddressSanitizer and UBSan into build-test and runs every test.
# The build, the demo and the install need the build packages only; the test packages
# are checked by `make test` alone (scripts/ensure-deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# CMake's makefiles are make's children: no "Entering directory" lines from them.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test bench install uninstall clean format

all: build

build:
	@sh scripts/ensure-deps.sh
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF --log-level=WARNING
	@cmake --build build -j $(JOBS)

run: build
	@sh scripts/demo.sh

test:
	@sh scripts/ensure-deps.sh --test
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DBBS_SANITIZE=ON --log-level=WARNING
	@cmake --build build-test -j $(JOBS)
	@cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@sh scripts/ensure-deps.sh --bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF -DBBS_BENCHMARKS=ON --log-level=WARNING
	@cmake --build build-bench -j $(JOBS)
	@sh scripts/bench.sh

# The editor goes to PREFIX/lib/bbstools/bin (not PREFIX/bin, where it would stand in
# for the system's `editor`); build/install_manifest.txt lists every installed file.
install: build
	@cmake --install build --prefix $(PREFIX)

# Removes exactly the files of the last `make install` (build/install_manifest.txt).
uninstall:
	@sh scripts/uninstall.sh build/install_manifest.txt

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-bench
