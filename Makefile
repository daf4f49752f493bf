# Two entry points for a fresh Debian machine:
#   make demo   install what is missing, build, run gridmorph on the example data
#   make test   install what is missing, build, run every test
#   make fuzz   install what is missing, build and run the fuzz targets (tests/fuzz/run.sh)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build test demo bench fuzz clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash examples/run_demo.sh $(BUILD)/gridmorph

fuzz: setup
	@bash tests/fuzz/run.sh

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
