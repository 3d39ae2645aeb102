# make run   — set up, build the program only and start it
# make test  — set up, build everything and run every test
# make bench — set up, build everything and run the benchmarks

BUILD ?= build
JOBS  ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all setup configure build program run test bench clean

all: build

setup:
	@bash scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR)

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests and benchmarks take far longer to build than it does.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target varnok

run: program
	@bash scripts/run $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
