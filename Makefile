# Entry points. Every target installs what is missing first, so a fresh Debian machine needs only `make test`.
.PHONY: deps build build-only install deb run lint lint-fast lint-tidy check test test-native test-sanitize test-fuzz test-ui test-e2e test-host test-workspace-host bench bench-host measure fuzz clean

JOBS   ?= $(shell nproc)
BUILD  ?= build
# Debian's emscripten needs node's global modules on the path for its JS optimizer.
EMENV  := NODE_PATH=/usr/share/nodejs EM_CACHE=/usr/share/emscripten/cache
# Two zones, one with daylight saving, for everything that turns header fields into instants.
TEST_ZONES ?= Europe/Madrid America/Argentina/Buenos_Aires
# WERROR=ON makes compiler warnings errors (make test and CI); unset, each build tree keeps what it had.
WERROR ?=
CMAKE_WERROR = $(if $(WERROR),-DCHARLARIO_WERROR=$(WERROR))

deps:
	@scripts/deps.sh

build: deps
	@$(MAKE) --no-print-directory build-only

build-only:
	$(EMENV) emcmake cmake -S . -B $(BUILD)/wasm -DCMAKE_BUILD_TYPE=Release $(CMAKE_WERROR) -Wno-dev >/dev/null
	$(EMENV) cmake --build $(BUILD)/wasm -j $(JOBS)
	cd ui && npm run --silent build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Installs the application (binary, desktop entry, metainfo, icons) under PREFIX, staged under DESTDIR if given.
PREFIX  ?= /usr/local
DESTDIR ?=
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package (CPack) in $(BUILD), then its contents, control fields and lintian checked.
deb: build
	cd $(BUILD) && cpack -G DEB
	@BUILD=$(BUILD) packaging/check_deb.sh

run: build
	@BUILD=$(BUILD) scripts/run.sh

# Lint first (the quick checks before the build, clang-tidy after it), then every suite; warnings are errors.
test: deps
	@$(MAKE) --no-print-directory lint-fast
	@$(MAKE) --no-print-directory build-only WERROR=ON
	@$(MAKE) --no-print-directory lint-tidy
	@$(MAKE) --no-print-directory test-native test-sanitize test-fuzz test-ui test-e2e test-workspace-host test-cloud-host WERROR=ON
	@echo "make test: all suites passed"

# Wording, paths, C++ and interface format, tsc and ESLint, then clang-tidy on every engine and host source (scripts/lint.sh).
lint: lint-fast lint-tidy

lint-fast: deps
	@scripts/lint.sh fast

lint-tidy: deps
	@[ -f $(BUILD)/compile_commands.json ] || $(MAKE) --no-print-directory build-only
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/lint.sh tidy

# The quick loop: engine and host unit tests and Vitest in one zone; no display, no sanitizers, no fuzzing.
# Builds incrementally what the tests load (the native tree and the engine's WebAssembly).
check: deps
	@[ -f ui/dist/index.html ] && [ -f $(BUILD)/CMakeCache.txt ] && [ -f $(BUILD)/wasm/CMakeCache.txt ] || \
	  $(MAKE) --no-print-directory build-only
	$(EMENV) cmake --build $(BUILD)/wasm -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE display
	cd ui && TZ=$(firstword $(TEST_ZONES)) npx vitest run
	@echo "make check: passed (the full run is make test)"

test-native:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The real host under Xvfb (also part of test-native); screenshots in $(BUILD)/host-tests.
test-host:
	cd $(BUILD) && ctest --output-on-failure -L display

test-sanitize:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DCHARLARIO_ENGINE_ONLY=ON -DCHARLARIO_SANITIZE=ON \
	  -DCHARLARIO_BENCH=OFF $(CMAKE_WERROR) >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

$(BUILD)/fuzz/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARLARIO_ENGINE_ONLY=ON \
	  -DCHARLARIO_FUZZ=ON -DCHARLARIO_BENCH=OFF >/dev/null

# Short runs of every fuzzer on its seeds (the long runs are `make fuzz`).
test-fuzz: $(BUILD)/fuzz/CMakeCache.txt
	$(if $(WERROR),cmake $(BUILD)/fuzz $(CMAKE_WERROR) >/dev/null)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	cd $(BUILD)/fuzz && ctest --output-on-failure -R '_smoke$$'

test-ui:
	@for tz in $(TEST_ZONES); do echo "vitest under TZ=$$tz"; (cd ui && TZ=$$tz npx vitest run) || exit 1; done

test-e2e:
	cd ui && npx vitest run --config vitest.e2e.config.ts

# The workspace in the real host under its own Xvfb: picker and real-drag imports; screenshots in $(BUILD)/workspace-host.
# Then the timeline: keys after a click, jump to a date, light and dark; screenshots in $(BUILD)/timeline-host.
# Then the chat's files and statistics panels on the demo chat, light and dark; screenshots in $(BUILD)/glance-host.
# Then hostile archives: outcome, memory and figures per archive in $(BUILD)/hostile-host.
# Then voice notes: length before playing, bar and times while playing, speed; screenshots in $(BUILD)/voice-note-host.
# Then everyday details under LANG=C.UTF-8 and dark sender names; screenshots in $(BUILD)/polish-host.
test-workspace-host:
	ui/e2e/host/run_host_test.sh workspace_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation \
	  --drag-source $(BUILD)/host-tests/bin/charlario-drag-source --out $(BUILD)/workspace-host
	ui/e2e/host/run_host_test.sh timeline_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation --out $(BUILD)/timeline-host
	ui/e2e/host/run_host_test.sh glance_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation --out $(BUILD)/glance-host
	ui/e2e/host/run_host_test.sh hostile_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation --out $(BUILD)/hostile-host
	ui/e2e/host/run_host_test.sh voice_note_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation \
	  --drag-source $(BUILD)/host-tests/bin/charlario-drag-source --out $(BUILD)/voice-note-host
	ui/e2e/host/run_host_test.sh polish_host_test.py --app $(BUILD)/host-tests/bin/charlario-automation \
	  --drag-source $(BUILD)/host-tests/bin/charlario-drag-source --out $(BUILD)/polish-host

# The cloud library in the real host: the shipped page, and a cloud build against a fake service embedded in its own
# automation host (tree $(BUILD)/cloud-host); screenshots in $(BUILD)/cloud-host-test.
.PHONY: test-cloud-host
test-cloud-host:
	ui/e2e/host/run_host_test.sh cloud_host_test.py --build $(BUILD) --out $(BUILD)/cloud-host-test

bench: build
	@scripts/bench/bench.sh

# The product in the real host under Xvfb: large import, first paint and memory, each against its baseline.
bench-host: build
	@BUILD=$(BUILD) scripts/bench/bench-host.sh

# Host binary size and cold start to first paint (median of RUNS launches, default 7).
measure: build
	@BUILD=$(BUILD) scripts/measure-startup.sh

FUZZ_SECONDS ?= 600
fuzz: deps $(BUILD)/fuzz/CMakeCache.txt
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	@for f in $(BUILD)/fuzz/bin/fuzz_*; do \
	  name=$$(basename $$f); mkdir -p $(BUILD)/fuzz/corpus/$$name; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(BUILD)/fuzz/corpus/$$name testdata/fuzz/$$name || exit 1; \
	done

clean:
	rm -rf $(BUILD) ui/dist ui/engine/generated
