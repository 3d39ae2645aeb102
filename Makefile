# make run   — set up, build and start Varnok
# make test  — set up, build and run every test
# make bench — set up, build and run the benchmarks

BUILD ?= build
JOBS  ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@bash scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR)

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DVARNOK_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
