# Everything goes through CMake into build/. ARCH selects -march (default native;
# ARCH=x86-64 gives a portable build that still requires popcount).
ARCH ?= native
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# WERROR=ON makes every warning an error (CI).
WERROR ?= OFF
# make install: PREFIX and DESTDIR as usual.
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MAN6DIR = $(DESTDIR)$(PREFIX)/share/man/man6
CTEST_FLAGS = --output-on-failure -j $(JOBS)

RELEASE = build/release
TRAIN = build/train
PROFILE = $(CURDIR)/build/profile
DEBUG = build/debug
ASAN = build/asan
TSAN = build/tsan

# The engine is built guided by a profile (PGO=off builds it without): an instrumented
# build in $(TRAIN) runs a short one-thread benchmark and perft, and the release build
# is optimised by the counts. The training runs again only when the instrumented binary
# changed, and then the whole engine is compiled again, so that no part of it keeps the
# counts of an older training. (One thread: the counts, and so the build, are the same
# on every run.)
# A compiler named on the command line (make CXX=clang++, as testing frameworks do) builds
# both stages. The profile format is GCC's: another compiler builds without a profile.
ifeq ($(origin CXX),command line)
COMPILER_FLAGS = -DCMAKE_CXX_COMPILER=$(CXX)
ifeq ($(shell $(CXX) --version 2>/dev/null | grep -ci clang),0)
PGO ?= on
else
PGO ?= off
endif
endif
PGO ?= on
ifeq ($(PGO),on)
PROFILE_FLAGS = -DQUILLFEN_PROFILE=use -DQUILLFEN_PROFILE_DIR=$(PROFILE) -DQUILLFEN_PROFILE_ID=$$(cat $(PROFILE)/trained)
else
PROFILE_FLAGS = -DQUILLFEN_PROFILE=
endif
RELEASE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_ARCH=$(ARCH) -DQUILLFEN_WERROR=$(WERROR) $(COMPILER_FLAGS)

.PHONY: all build engine exe profile run install uninstall test test-slow test-debug test-asan test-tsan test-install \
  bench speed speed-perft format format-check clean

# make EXE=path (testing frameworks build so): the optimised engine alone, copied to path.
ifdef EXE
all: exe
else
all: build
endif

# The engine and the tests.
build: profile
	$(CMAKE) -S . -B $(RELEASE) $(RELEASE_FLAGS) $(PROFILE_FLAGS) -DQUILLFEN_TESTS=ON
	$(CMAKE) --build $(RELEASE) -j $(JOBS)

# The engine alone (and its manual page), without the tests: no test framework needed.
engine: profile
	$(CMAKE) -S . -B $(RELEASE) $(RELEASE_FLAGS) $(PROFILE_FLAGS) -DQUILLFEN_TESTS=OFF
	$(CMAKE) --build $(RELEASE) -j $(JOBS) --target quillfen

exe: engine
	@test -n "$(EXE)" || { echo "make exe EXE=path/to/binary"; exit 2; }
	cp $(RELEASE)/quillfen $(EXE)

install: engine
	install -d $(BINDIR) $(MAN6DIR)
	install -m 755 $(RELEASE)/quillfen $(BINDIR)/quillfen
	install -m 644 $(RELEASE)/quillfen.6 $(MAN6DIR)/quillfen.6

uninstall:
	rm -f $(BINDIR)/quillfen $(MAN6DIR)/quillfen.6

# Installs into a scratch DESTDIR, checks the files, uninstalls and checks that none is left.
test-install:
	scripts/check_install.sh JOBS=$(JOBS) WERROR=$(WERROR) ARCH=$(ARCH)

profile:
ifeq ($(PGO),on)
	$(CMAKE) -S . -B $(TRAIN) $(RELEASE_FLAGS) -DQUILLFEN_TESTS=OFF -DQUILLFEN_PROFILE=generate \
	  -DQUILLFEN_PROFILE_DIR=$(PROFILE)
	$(CMAKE) --build $(TRAIN) -j $(JOBS) --target quillfen
	@if [ ! -f $(PROFILE)/trained ] || [ $(TRAIN)/quillfen -nt $(PROFILE)/trained ]; then \
	  echo "Training the profile-guided build"; \
	  rm -rf $(PROFILE) && mkdir -p $(PROFILE) && \
	  printf 'setvalue Threads 1\nbench 9\nperft 5\nquit\n' | ./$(TRAIN)/quillfen > /dev/null 2>&1 && \
	  date +%s%N > $(PROFILE)/trained; \
	fi
endif

run: engine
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
bench: engine
	printf 'setvalue Threads 1\nbench 12\nquit\n' | ./$(RELEASE)/quillfen

# Speed against another build, both run alternately: make speed BASE=path/to/old/quillfen
# (ROUNDS rounds of the one-thread benchmark at DEPTH; the median nodes/s and their ratio).
ROUNDS ?= 5
DEPTH ?= 12
speed: engine
	@test -n "$(BASE)" || { echo "make speed BASE=path/to/other/quillfen"; exit 2; }
	scripts/speed.sh $(BASE) ./$(RELEASE)/quillfen $(ROUNDS) $(DEPTH)

# Perft 6 leaves per second, against stockfish's "go perft" when it is installed.
speed-perft: engine
	scripts/speed.sh --perft ./$(RELEASE)/quillfen $(ROUNDS) 6

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Lists the files clang-format would change.
format-check:
	.ci/check_format

clean:
	rm -rf build
