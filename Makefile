# The commands a newcomer types. Each installs what is missing, then builds.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# The user's folder for the program and its records.
PREFIX ?= $(HOME)/pat-downloader
export PREFIX

.PHONY: all deps test-deps configure configure-tests build install uninstall run test fuzz \
	bench demo demo-programs clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

# Quiet but for the window console's line; all of it when configuring fails.
# A new build folder holds the program alone, which needs no test library;
# one that has the tests keeps them.
configure: deps
	@$(call cmake_configure,$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF))

configure-tests: test-deps
	@$(call cmake_configure,-DBUILD_TESTING=ON)

cmake_configure = out=$$(cmake -S . -B $(BUILD) -G Ninja $(1) 2>&1) || \
	{ printf '%s\n' "$$out"; exit 1; }; \
	printf '%s\n' "$$out" | sed -n 's/^-- \(Window console: .*\)/\1/p'

# Everything: the program, the tests and the benches.
build: configure-tests
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, into PREFIX, with its link and desktop entry.
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pat-downloader
	@scripts/user-install install $(BUILD)

uninstall:
	@scripts/user-install uninstall

run: install
	@"$$PREFIX/pat-downloader"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	@FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) tests/fuzz/run replay

# Each fuzz target for FUZZ_SECONDS; fails at the first finding.
fuzz:
	@scripts/install-deps --fuzz
	@FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) tests/fuzz/run fuzz $(FUZZ_SECONDS)

bench: build
	@bench/run $(BUILD)

# Without a terminal the demo says so before anything is built.
demo:
	@tools/demo --terminal
	@$(MAKE) --no-print-directory demo-programs
	@tools/demo $(BUILD)

demo-programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pat-downloader sim_tester

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
