# Entry points for a fresh Debian machine:
#   make demo   install what is missing, build the program and its shared library (what
#               cmake --install puts in place), run it on the example data (outputs in $(BUILD)/demo)
#   make test   install what is missing, build everything, run every test
#   make fuzz   install what is missing, build and run the fuzz targets (tests/fuzz/run.sh)
#   make format format every C++ file with .clang-format (make format-check: fail where it would)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CMAKE_EXTRA ?=

.PHONY: all setup configure build test demo bench fuzz clean sanitize install-check format format-check

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_EXTRA)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program and its shared library, from the same objects (one link more), so that
# `cmake --install` finds all it installs: neither the tests nor the benchmarks.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target gridmorph libgridmorph
	@bash examples/run_demo.sh $(BUILD)/gridmorph $(BUILD)/demo

fuzz: setup
	@bash tests/fuzz/run.sh

bench: build
	@bash bench/run.sh $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
	  -DGM_SANITIZE=ON -DGM_WERROR=ON -DGM_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j $(JOBS)

# Installs under a scratch prefix and runs the installed program from there.
install-check: build
	@bash scripts/install_check.sh $(BUILD)

# Formats every C++ file under src/, tests/ and bench/ with the tree's .clang-format;
# format-check lists the files it would change and fails if there are any.
FORMAT_FILES = git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h'
format:
	@$(FORMAT_FILES) | xargs -0 clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) build-asan
