# Everything goes through CMake into build/. ARCH selects -march (default native;
# ARCH=x86-64 gives a portable build that still requires popcount).
ARCH ?= native
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# WERROR=ON makes every warning an error (CI).
WERROR ?= OFF
CTEST_FLAGS = --output-on-failure -j $(JOBS)

RELEASE = build/release
DEBUG = build/debug
ASAN = build/asan
TSAN = build/tsan

.PHONY: all build run test test-slow test-debug test-asan test-tsan bench format format-check clean

all: build

build:
	$(CMAKE) -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_ARCH=$(ARCH) -DQUILLFEN_WERROR=$(WERROR)
	$(CMAKE) --build $(RELEASE) -j $(JOBS)

run: build
	./$(RELEASE)/quillfen

test: build
	cd $(RELEASE) && ctest $(CTEST_FLAGS) -LE slow

# Deep suites (full perft files and the like), kept out of the default run.
test-slow: build
	cd $(RELEASE) && ctest $(CTEST_FLAGS) -L slow

# Asserts on, optimised only as far as debugging allows.
test-debug:
	$(CMAKE) -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DQUILLFEN_ARCH=$(ARCH) -DQUILLFEN_WERROR=$(WERROR)
	$(CMAKE) --build $(DEBUG) -j $(JOBS)
	cd $(DEBUG) && ctest $(CTEST_FLAGS) -LE slow

test-asan:
	$(CMAKE) -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFEN_ARCH=$(ARCH) -DQUILLFEN_WERROR=$(WERROR) -DQUILLFEN_SANITIZE=address
	$(CMAKE) --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest $(CTEST_FLAGS) -LE slow

test-tsan:
	$(CMAKE) -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFEN_ARCH=$(ARCH) -DQUILLFEN_WERROR=$(WERROR) -DQUILLFEN_SANITIZE=thread
	$(CMAKE) --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest $(CTEST_FLAGS) -LE slow

# The single-thread benchmark at depth 12: its node count is the search's signature.
bench: build
	printf 'setvalue Threads 1\nbench 12\nquit\n' | ./$(RELEASE)/quillfen

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Lists the files clang-format would change.
format-check:
	.ci/check_format

clean:
	rm -rf build
