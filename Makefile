# VORTAN: `make` builds into build/, `make test` runs every test (saying
# which stage is under way and how long each took), `make demo` builds the
# door and the board and runs a call on a demo board, `make install`
# installs (PREFIX, DESTDIR), `make deb` builds the Debian package into
# build/package/.

BUILD      := build
ASAN_BUILD := build/asan
FUZZ_BUILD := build/fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

# Each stage of `make test` adds its name and time to this file.
STAGES     := $(BUILD)/test-stages.txt
STAGE      := bash scripts/stage $(STAGES)

.PHONY: all setup configure build test unit-test asan-test asan-build asan-run fuzz-short fuzz demo bench soak multihost clean install install-files deb

all: setup configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@bash scripts/setup

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTAN_SANITIZE=ON

# Every test, stage by stage: each says when it starts, how long it took
# and how it ended, and the first that fails ends the run with its status.
test:
	@mkdir -p $(BUILD) && rm -f $(STAGES)
	@$(STAGE) "setup (scripts/setup)" bash scripts/setup
	@$(STAGE) "build (build/)" $(MAKE) --no-print-directory configure build
	@$(STAGE) "unit, end-to-end and fault tests (build/)" $(MAKE) --no-print-directory unit-test
	@$(STAGE) "AddressSanitizer build (build/asan)" $(MAKE) --no-print-directory asan-build
	@$(STAGE) "AddressSanitizer tests (build/asan)" $(MAKE) --no-print-directory asan-run
	@$(STAGE) "fuzz, 10 s a target (build/fuzz)" bash scripts/fuzz 10
	@bash scripts/stage --summary $(STAGES)

build:
	cmake --build $(BUILD) -j $(JOBS)

unit-test:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz-short: setup
	bash scripts/fuzz 10

fuzz: setup
	bash scripts/fuzz 600

asan-test: setup
	$(MAKE) --no-print-directory asan-build
	$(MAKE) --no-print-directory asan-run

asan-build: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

asan-run:
	cd $(ASAN_BUILD) && ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

bench: setup
	bash bench/run

# A local call on a demo board in a fresh temporary directory: you are the
# sysop (level 999) with an hour to spend; at the end the board says what
# it grants. The board is removed afterwards. Only the door and the board
# are built for it.
demo: setup configure
	cmake --build $(BUILD) -j $(JOBS) --target vortan vortan-board
	@dir=$$(mktemp -d "$${TMPDIR:-/tmp}/vortan-demo.XXXXXX") && \
	  $(BUILD)/vortan-board init "$$dir/BBS" >/dev/null && \
	  echo "vortan-board: a demo board in $$dir/BBS; you are Demo Sysop (level 999) with 60 minutes." && \
	  echo "vortan-board: 1 deposits, 2 withdraws, L lists the accounts, Q quits." && \
	  $(BUILD)/vortan-board call "$$dir/BBS" --name "Demo Sysop" --level 999 --minutes 60; \
	  status=$$?; rm -rf "$$dir"; exit $$status

# The long fault runs: hundreds of killed doors, holds of the full 15
# seconds, thirty-two callers moving minutes for minutes on end.
soak: all
	cd $(BUILD) && ctest -C soak -L soak --output-on-failure -j $(JOBS) --timeout 3600

# The programs in PREFIX/bin, the manual pages in PREFIX/share/man and the
# docs in PREFIX/share/doc/vortan, all under DESTDIR when it is given.
install: all
	@$(MAKE) --no-print-directory install-files

# The install step alone, of what $(BUILD) already holds.
install-files:
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the door, vortan-admin and vortan-board, checked
# with lintian.
deb: all
	rm -f $(BUILD)/package/*.deb
	cd $(BUILD) && cpack -G DEB -B package
	lintian --fail-on error,warning $(BUILD)/package/*.deb

# The door on five hosts sharing a GlusterFS volume, the long form (root,
# FUSE and network namespaces; `make test` runs the short form); FS=moosefs
# runs it on MooseFS.
FS ?= glusterfs
multihost: all
	bash tests/multihost/multihost.sh $(BUILD) --fs $(FS)

clean:
	rm -rf $(BUILD)
