# Two entry points for a fresh Debian machine:
#   make demo   install what is missing, build, run gridmorph on the example data
#   make test   install what is missing, build, run every test
#   make fuzz   install what is missing, build and run the fuzz targets (tests/fuzz/run.sh)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CMAKE_EXTRA ?=

.PHONY: all setup build test demo bench fuzz clean sanitize install-check

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_EXTRA)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash examples/run_demo.sh $(BUILD)/gridmorph

fuzz: setup
	@bash tests/fuzz/run.sh

bench: build
	@bash bench/run.sh $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGM_SANITIZE=ON -DGM_WERROR=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j $(JOBS)

# Installs under a scratch prefix and runs the installed program from there.
install-check: build
	@bash scripts/install_check.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan
