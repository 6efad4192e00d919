# Thin wrapper over CMake. `make run` and `make test` each do all set-up on a fresh Debian 12.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
THREADS_DIR  ?= build-threads
FUZZ_DIR     ?= build-fuzz
# Inputs each fuzz target tries in `make test` (about 20 s each here); `make fuzz` runs them for
# FUZZ_TIME seconds each, side by side (0: until stopped).
FUZZ_RUNS_STATE ?= 500000
FUZZ_RUNS_AUDIO ?= 20000
FUZZ_TIME       ?= 0
JOBS         ?= $(shell nproc)
PREFIX       ?= $(HOME)/.local
VST3_DIR     ?= $(HOME)/.vst3
LV2_DIR      ?= $(HOME)/.lv2
ARTEFACTS     = $(BUILD_DIR)/Corvane_artefacts/Release

# The compiler cache sees paths relative to the checkout, so clones and trees share entries.
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all packages configure build run test test-main test-sanitize test-threads \
        fuzz-build test-fuzz fuzz bench install install-built clean

all: build

packages:
	@./tools/setup/install-packages.sh

# The install prefix is built in: the plug-in reads its factory presets from under it.
configure: packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX)"

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The main job: render the bass-line test signal through the effect, with the subs a few dB
# under the original and a driven saturated band at -6 dB.
RUN_PARAMS ?= --param sub_gain_dB_A=-3 --param sub_gain_dB_B=-4.5 --param sub_gain_dB_C=-6 \
              --param sub_drive_A=25 --param sub_drive_B=25 --param sub_drive_C=25 \
              --param sat_gain_dB=-6 --param sat_drive=30

run: build
	@mkdir -p out
	$(BUILD_DIR)/tools/corvane-render gen:bassline out/bassline.wav $(RUN_PARAMS)

test: test-main test-sanitize test-threads test-fuzz

test-main: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every engine, core, editor and tool test under ASan + UBSan, JUCE built with them, in a tree of
# its own (the plug-in bundles, the hosted tests and those that need a display are left out).
test-sanitize: packages
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=address \
	      -DCORVANE_WITH_JUCE=ON -DCORVANE_HOSTED_TESTS=OFF \
	      -DCORVANE_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target corvane_engine_tests corvane_product_tests \
	      corvane_core_tests corvane_thread_tests corvane_tool_tests corvane_editor_tests \
	      corvane_editor_thread_tests
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) \
	    -E '^(Standalone|EditorOnVirtualDisplay)\.|_NOT_BUILT$$'

# The readers of outside input (stored states, the renderer's audio files) under libFuzzer with
# ASan and UBSan, in a clang tree of their own, seeded with a corpus generated here.
fuzz-build: packages
	cmake -S . -B $(FUZZ_DIR) -DCORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	rm -rf $(FUZZ_DIR)/seeds
	$(FUZZ_DIR)/fuzz/corvane-fuzz-seeds $(FUZZ_DIR)/seeds
	mkdir -p $(FUZZ_DIR)/corpus/state $(FUZZ_DIR)/corpus/audio $(FUZZ_DIR)/crashes

# A crash, or an input that takes over 20 s, fails the run; its input is kept in
# $(FUZZ_DIR)/crashes. `make fuzz` grows a corpus of its own in $(FUZZ_DIR)/corpus.
FUZZ_RUN = LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp \
           $(FUZZ_DIR)/fuzz/corvane-fuzz-$(1) -artifact_prefix=$(FUZZ_DIR)/crashes/$(1)- \
           -timeout=20 -print_final_stats=1 $(2) $(FUZZ_DIR)/seeds/$(1)

# In `make test` each target tries a fixed number of inputs from a fixed seed and an empty
# corpus, so its work does not depend on the machine's speed or on what earlier runs found.
test-fuzz: fuzz-build
	@for t in state:$(FUZZ_RUNS_STATE) audio:$(FUZZ_RUNS_AUDIO); do \
	  name=$${t%%:*}; runs=$${t##*:}; corpus=$(FUZZ_DIR)/test-corpus/$$name; \
	  rm -rf $$corpus; mkdir -p $$corpus; \
	  echo "fuzzing the $$name reader: $$runs inputs"; \
	  if ! $(call FUZZ_RUN,$$name,$$corpus) -seed=1 -runs=$$runs > $(FUZZ_DIR)/$$name.log 2>&1; then \
	    cat $(FUZZ_DIR)/$$name.log; exit 1; fi; \
	  grep -E '^(Done|stat::(number_of_executed_units|new_units_added))' $(FUZZ_DIR)/$$name.log; \
	done

fuzz: fuzz-build
	$(call FUZZ_RUN,state,$(FUZZ_DIR)/corpus/state) -max_total_time=$(FUZZ_TIME) & \
	$(call FUZZ_RUN,audio,$(FUZZ_DIR)/corpus/audio) -max_total_time=$(FUZZ_TIME) & \
	wait

# Under ThreadSanitizer: the level hand-over between the audio thread and the editor, and the
# processor on host threads against a running message thread, with and without its window. Only
# those test programs (and the JUCE and editor libraries they need) are built in this tree. JUCE
# is switched on explicitly: a tree made when it held the level hand-over alone still has it off
# in its cache.
test-threads: packages
	cmake -S . -B $(THREADS_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCORVANE_WITH_JUCE=ON -DCORVANE_SANITIZE=thread
	cmake --build $(THREADS_DIR) -j $(JOBS) --target corvane_product_tests corvane_thread_tests \
	      corvane_editor_thread_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --test-dir $(THREADS_DIR) --output-on-failure -j $(JOBS) -R "LevelExchange|HostThread"

# The plug-in for this user: VST3 and LV2 bundles where hosts look for them, the Standalone
# program, and the factory presets and the manual under the prefix.
install: build
	@$(MAKE) --no-print-directory install-built

# Installs what `make build` built, for the prefix it was built with, and writes nothing into the
# build tree: for all users, an administrator runs it with sudo after building as a user. As an
# installer does, it also copies the factory presets into the default preset folder of the user
# who runs it when that holds no preset yet (never over a file), but not under sudo: root's
# folder is nobody's, and each user restores the factory presets from the preset menu.
install-built:
	@built="$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$(BUILD_DIR)/CMakeCache.txt" 2>/dev/null)"; \
	if [ ! -x "$(ARTEFACTS)/Standalone/Corvane" ] || [ ! -f "$(BUILD_DIR)/docs/corvane-manual.pdf" ]; then \
	  echo "error: nothing built in $(BUILD_DIR): run make build PREFIX=$(PREFIX) first" >&2; exit 1; \
	elif [ "$$(realpath -m "$$built")" != "$$(realpath -m "$(PREFIX)")" ]; then \
	  echo "error: $(BUILD_DIR) was built for PREFIX=$$built, not $(PREFIX) (the prefix is built into the plug-in): run make build PREFIX=$(PREFIX) first" >&2; exit 1; \
	fi
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)" "$(PREFIX)/bin"
	rm -rf "$(VST3_DIR)/Corvane.vst3" "$(LV2_DIR)/Corvane.lv2"
	cp -R "$(ARTEFACTS)/VST3/Corvane.vst3" "$(VST3_DIR)/"
	cp -R "$(ARTEFACTS)/LV2/Corvane.lv2" "$(LV2_DIR)/"
	install -m 755 "$(ARTEFACTS)/Standalone/Corvane" "$(PREFIX)/bin/Corvane"
	factory="$$($(BUILD_DIR)/tools/corvane-factory-presets --installed-folder)" && test -n "$$factory" && \
	    rm -rf "$$factory" && mkdir -p "$$factory" && cp -R "$(BUILD_DIR)/factory-presets/." "$$factory/" && \
	    if [ -z "$$SUDO_USER" ]; then $(BUILD_DIR)/tools/corvane-factory-presets --fill-preset-folder "$$factory"; fi
	cmake -DCMAKE_INSTALL_COMPONENT=manual -P "$(BUILD_DIR)/docs/cmake_install.cmake"

bench: build
	$(BUILD_DIR)/bench/corvane_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(THREADS_DIR) $(FUZZ_DIR) out
