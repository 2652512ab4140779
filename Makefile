# Drives CMake. `make run` builds the programs into build/bin and starts the main job;
# `make test` builds with AddressSanitizer and UBSan into build-test and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build run test bench install clean format

all: build

build:
	@sh scripts/ensure-deps.sh
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF --log-level=WARNING
	cmake --build build -j $(JOBS)

run: build
	sh scripts/demo.sh

test:
	@sh scripts/ensure-deps.sh --test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DBBS_SANITIZE=ON --log-level=WARNING
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@sh scripts/ensure-deps.sh --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBBS_TESTS=OFF -DBBS_BENCHMARKS=ON --log-level=WARNING
	cmake --build build-bench -j $(JOBS)
	sh scripts/bench.sh

install: build
	cmake --install build --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-bench
