# make run   — set up, build the program only and start it
# make test  — set up, build everything and run every test
# make bench — set up, build everything and run the benchmarks
# make selftest — build the program and run its self-test headless over a fresh home
# make selftest-teeth — plant each fault of tests/selftest/PlantedFaults.json in a copy of the tree
#   and say which the self-test catches (slow: a build and a whole self-test each; not in CI)
# make test-sanitized — every test under ASan, LSan and UBSan, in a build folder of its own
# make fuzz  — build the fuzz targets with clang and run each for FUZZ_SECONDS (default 60)
# make fuzz-run — run the fuzz targets the sanitized build made, each for FUZZ_SECONDS (CI)
# make x11-soak — 2,000 random key scripts through Xvfb against the simulated desktop (SEED= to repeat one)

BUILD ?= build
JOBS  ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
SANITIZED_BUILD ?= build-sanitized
SANITIZED_OPT ?= -O0
# The sanitized build is made with clang where it is installed (scripts/setup installs it): it then
# holds the fuzz targets too, and CI runs them from there instead of building them again.
SANITIZED_CXX ?= $(if $(shell command -v clang++),clang++)
SANITIZED_FUZZ = $(if $(filter clang%,$(notdir $(SANITIZED_CXX))),ON,OFF)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(shell echo $$(( ($(JOBS) + 1) / 2 )))
# Further cache settings for both builds' configure steps; CI passes its unity batches here.
CMAKE_ARGS ?=
# ccache, where installed, for both builds: paths under this folder count relative to it, so a
# fresh clone elsewhere hits what the last build of the same sources left. Expanded when used, after
# setup has installed it.
LAUNCHER = $(if $(shell command -v ccache),"-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=true;ccache")

.PHONY: all setup configure build program run test selftest selftest-teeth bench build-sanitized test-sanitized fuzz fuzz-run x11-soak clean

all: build

setup:
	@bash scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR) $(LAUNCHER) $(CMAKE_ARGS)

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR) $(LAUNCHER) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests and benchmarks take far longer to build than it does.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target varnok

run: program
	@bash scripts/run $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

selftest: program
	@bash scripts/selftest $(BUILD)

selftest-teeth: setup
	@python3 scripts/selftest-teeth --jobs $(JOBS)

bench: build
	@bash scripts/bench $(BUILD)

# Benchmarks measure nothing under the sanitizers, so that build leaves them out; warnings are the
# plain build's business (clang and g++ with the sanitizers' instrumentation warn otherwise).
# -O0 measured fastest to build and run: a unit costs a fifth less than at -O1, the tests run in a minute.
build-sanitized: setup
	cmake -S . -B $(SANITIZED_BUILD) -G Ninja -DVARNOK_WERROR=OFF -DVARNOK_SANITIZE=ON $(LAUNCHER) \
	  $(if $(SANITIZED_CXX),-DCMAKE_CXX_COMPILER=$(SANITIZED_CXX)) -DVARNOK_FUZZ=$(SANITIZED_FUZZ) \
	  -DVARNOK_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_TEST_OPTIMIZE= \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(SANITIZED_OPT) -g1" $(CMAKE_ARGS)
	cmake --build $(SANITIZED_BUILD) -j $(JOBS)

test-sanitized: build-sanitized
	@bash scripts/test-sanitized $(SANITIZED_BUILD) $(JOBS)

fuzz: setup
	@bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(JOBS)

fuzz-run:
	@bash scripts/fuzz --run $(SANITIZED_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Not in CI: a new seed each run unless SEED is given, printed so that a difference can be played again.
x11-soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target x11_tests
	@seed=$${SEED:-$$(date +%s)}; echo "x11-soak: seed $$seed"; \
	  VARNOK_X11_SCRIPTS=2000 VARNOK_X11_SEED=$$seed $(BUILD)/tests/x11/x11_tests \
	    --gtest_filter='X11Keys.RandomScriptsGiveWhatTheSimulatedDesktopGives'

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD) $(FUZZ_BUILD)
