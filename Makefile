# The two commands a new user needs: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Tests mostly wait on players, programs and timers, and each holds on a machine loaded at twice
# its cores: twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The precompiled headers are cached too (no source reads __DATE__ or __TIME__).
export CCACHE_SLOPPINESS := pch_defines,time_macros

.PHONY: all deps configure build run test test-trixie package bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting under xvfb-run (a virtual screen)."; \
	  xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD_DIR)/velmorahost; \
	else \
	  $(BUILD_DIR)/velmorahost; \
	fi

test: build
	@cd $(BUILD_DIR) && ctest -j $(TEST_JOBS) --output-on-failure --timeout 600

# The Debian package of this machine's release, velmora-host_<version>~deb<N>_<arch>.deb in the
# build folder (packaging/linux/).
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# Debian 13 checked from another release (as root): in a clean Debian 13 system made with
# debootstrap, the build, the unit tests, its package and the package's tests (scripts/test-release;
# TEST_RELEASE_ARGS=--full runs the whole `make test` there). It takes about as long as `make test`
# again, so CI runs it after `make test` (.ci/run), not inside it.
test-trixie:
	@bash scripts/test-release --suite trixie --jobs $(JOBS) $(TEST_RELEASE_ARGS)

# Every benchmark in turn, then a table of each figure beside its floor, their ratio and its goal.
# Ends non-zero when a benchmark fails to run. BENCH_MIN_TIME (seconds) shortens the runs, e.g.
# `make bench BENCH_MIN_TIME=0.05` in CI; runs without a display go offscreen.
BENCH_MIN_TIME ?=

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@python3 scripts/bench --build $(BUILD_DIR) $(if $(BENCH_MIN_TIME),--min-time $(BENCH_MIN_TIME))

# The fuzz targets (tests/fuzz): a clang build of the program's libraries with the fuzzer's
# flags in FUZZ_BUILD_DIR, the targets linked against them, then each target runs FUZZ_SECONDS
# seconds (scripts/fuzz runs them by name, longer, or several at once). `make test` builds the
# same targets at -O0 in the build folder and runs each over its seed corpus.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

fuzz: deps
	@FUZZ_MAKE_JOBS=$(JOBS) bash scripts/fuzz --make --build $(FUZZ_BUILD_DIR) --seconds $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
