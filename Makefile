# Kestrix build entry points. Every target installs what it needs first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DKESTRIX_WERROR=ON
endif
CTEST_FLAGS ?= --output-on-failure -j$(JOBS)
# CPUs make bench pins its run to (a taskset list such as 2,3); empty: the
# last two CPUs, or KESTRIX_BENCH_CPUS when that is set.
BENCH_CPUS ?=
# Seconds each fuzz target runs under make fuzz.
FUZZ_SECONDS ?= 60
# make install PREFIX=DIR installs there instead of the configured prefix.
PREFIX ?=
# No "Entering directory" lines from the makes cmake runs beneath this one.
MAKEFLAGS += --no-print-directory
# What make demo builds: the library, the simulator and the shell (with the
# log reader the demo uses), nothing of the tests or benchmarks.
DEMO_TARGETS = kestrix kestrix-sim kestrix-cli kestrix-logcat
# make demo configures a folder of its own with only what the demo needs: no
# tests, benchmarks, examples or manual pages, no debug information, each
# folder's sources compiled as one or two combined units, and a folder's units
# compiled while the folders below it still build (ninja).
DEMO_CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=15 -DCMAKE_OPTIMIZE_DEPENDENCIES=ON -DKESTRIX_PCH=OFF \
  -DKESTRIX_BUILD_TESTS=OFF -DKESTRIX_BUILD_BENCH=OFF -DKESTRIX_BUILD_EXAMPLES=OFF -DKESTRIX_BUILD_MAN=OFF
# A build folder is configured for ninja when it is made: it starts the
# compiles of a target while the libraries it links still build, and checks
# what is out of date faster than make. A folder configured before keeps its
# generator (cmake cannot change it in place).
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)
# The sanitizer builds compile each folder's sources a batch at a time (unity
# sources, as make demo and the Windows test build do): most of a source's
# compile time there goes to the headers every source includes and to the
# code they make again in every unit. The plain build keeps one unit per
# source, so the compiler still reports a file-local name left unused.
SANITIZER_CMAKE_FLAGS = -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=15
# Everything make install copies: the demo's programs, the log replay and the manual pages.
INSTALL_TARGETS = $(DEMO_TARGETS) kestrix-replay kestrix_man
# The interpreter make wheel builds with: Debian's, which has the setuptools and
# wheel make deps installs.
WHEEL_PYTHON ?= $(firstword $(wildcard /usr/bin/python3) python3)

.PHONY: all deps configure build test abi-check test-asan test-tsan demo bench fuzz soak install wheel docs clean \
  windows-deps test-windows dist-windows

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B build $(call generator,build) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build build -j$(JOBS)

test: build
	cd build && ctest $(CTEST_FLAGS)

# The binary interface of the library make build made, against 0.1.0's: the
# exported calls, the soname and the layout of every public type
# (abi/check.sh, docs/compatibility.md).
abi-check: build
	@bash scripts/install-deps.sh abi
	bash abi/check.sh build $(CXX)

test-asan: deps
	cmake -S . -B build-asan $(call generator,build-asan) -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=asan \
	  -DKESTRIX_BUILD_BENCH=OFF $(SANITIZER_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest $(CTEST_FLAGS)

test-tsan: deps
	cmake -S . -B build-tsan $(call generator,build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIX_SANITIZE=tsan \
	  -DKESTRIX_BUILD_BENCH=OFF $(SANITIZER_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-tsan -j$(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest $(CTEST_FLAGS)

demo: deps
	cmake -S . -B build-demo $(DEMO_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-demo -j$(JOBS) --target $(DEMO_TARGETS)
	build-demo/tools/cli/kestrix-cli demo

bench: deps
	@bash scripts/install-bench-deps.sh
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKESTRIX_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-release -j$(JOBS)
	@if [ -x bench/run.sh ]; then $(if $(BENCH_CPUS),KESTRIX_BENCH_CPUS=$(BENCH_CPUS)) bench/run.sh build-release; else echo "no benchmarks yet"; fi

# libFuzzer programs, built with clang under AddressSanitizer+UBSan, each run
# for FUZZ_SECONDS from its seed corpus.
fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz $(call generator,build-fuzz) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIX_SANITIZE=asan -DKESTRIX_FUZZ=ON -DKESTRIX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j$(JOBS) --target kestrix_fuzz_targets
	bash tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

# The long load and soak runs: many engines trading at once, a million pushed
# order images, eight engines reconnecting through random drops, the model-based
# check's 10,000 steps in plain and in cipher mode. make test
# runs the same tests at short sizes.
soak: build
	KESTRIX_SOAK=1 build/tests/kestrix_load_tests
	KESTRIX_SOAK=1 build/tests/kestrix_resilience_tests --gtest_filter='ReconnectSoak.*:Modes/ModelCheck.*'

# Windows: the library, its tests and the tools cross-built with MinGW-w64
# for each of WINDOWS_TARGETS (build-win64/, build-win32/), the unit tests run
# under Wine, and the end-to-end runs of a Windows host against this
# machine's own simulator.
WINDOWS_TARGETS ?= x86_64 i686
WINDOWS_BUILD_PREFIX ?= build-win
export WINDOWS_BUILD_PREFIX

windows-deps: deps
	@bash scripts/install-deps.sh windows

# Both targets are built side by side (each with JOBS jobs; their
# single-threaded steps, OpenSSL's configure and the links, overlap), at -O1
# with unity sources. Each target's Wine server is started once before its
# tests, which start side by side, so they do not each start and stop it (one
# left running by an interrupted run is stopped first).
WINDOWS_TEST_BUILD ?= WINDOWS_OPT=-O1 WINDOWS_UNITY=ON
test-windows: windows-deps configure
	cmake --build build -j$(JOBS) --target kestrix-sim
	@set -e; pids=""; for t in $(WINDOWS_TARGETS); do \
	  JOBS=$(JOBS) $(WINDOWS_TEST_BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DKESTRIX_NATIVE_SIM=$(CURDIR)/build/kestrix-sim" \
	    bash scripts/windows-build.sh $$t kestrix-windows-tests > $(WINDOWS_BUILD_PREFIX)-$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(WINDOWS_TARGETS); do echo "== Windows $$t build"; tail -n 20 $(WINDOWS_BUILD_PREFIX)-$$t.log; done; \
	[ $$status -eq 0 ]
	@set -e; for t in $(WINDOWS_TARGETS); do \
	  echo "== Windows $$t under Wine"; \
	  if [ $$t = x86_64 ]; then dir=$(WINDOWS_BUILD_PREFIX)64; else dir=$(WINDOWS_BUILD_PREFIX)32; fi; \
	  WINEPREFIX=$(CURDIR)/$$dir/wine-prefix wineserver -k >/dev/null 2>&1 || true; \
	  WINEPREFIX=$(CURDIR)/$$dir/wine-prefix wineserver --persistent=30; \
	  status=0; (cd $$dir && ctest $(CTEST_FLAGS)) || status=$$?; \
	  WINEPREFIX=$(CURDIR)/$$dir/wine-prefix wineserver -k || true; \
	  [ $$status -eq 0 ]; \
	done

# One zip per target in dist/: the DLL, its import library, the headers,
# kestrix-logcat.exe and a README for Windows hosts.
dist-windows: windows-deps
	@set -e; for t in $(WINDOWS_TARGETS); do \
	  WINDOWS_BUILD_PREFIX=$(WINDOWS_BUILD_PREFIX)-dist JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/windows-dist.sh $$t; \
	done

install: configure
	cmake --build build -j$(JOBS) --target $(INSTALL_TARGETS)
	cmake --install build $(if $(PREFIX),--prefix "$(PREFIX)")

# dist/kestrix-VERSION-py3-none-PLATFORM.whl: the Python package with the
# library, kestrix-sim and kestrix-logcat of build/ inside it (python/build_wheel.py);
# pip install it into any environment and python3 -m kestrix.demo runs.
wheel: configure
	cmake --build build -j$(JOBS) --target kestrix kestrix-sim kestrix-logcat kestrix_python_types
	$(WHEEL_PYTHON) python/build_wheel.py --library build/libkestrix.so --program build/kestrix-sim \
	  --program build/tools/logcat/kestrix-logcat --generated build/python/kestrix/_generated.py -o dist

# The API reference of the public headers, in build-docs/html. Fails on any
# Doxygen warning, such as an exported call or record field left undocumented.
docs:
	@bash scripts/install-deps.sh docs
	doxygen Doxyfile

clean:
	rm -rf build build-demo build-asan build-tsan build-release build-fuzz build-docs build-win64 build-win32 build-win-dist64 build-win-dist32 build-win-*.log
