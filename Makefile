# Thin wrapper over CMake. `make run` and `make test` each do all set-up on a fresh Debian 12.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
THREADS_DIR  ?= build-threads
JOBS         ?= $(shell nproc)
PREFIX       ?= $(HOME)/.local
VST3_DIR     ?= $(HOME)/.vst3
LV2_DIR      ?= $(HOME)/.lv2
ARTEFACTS     = $(BUILD_DIR)/Corvane_artefacts/Release

# The compiler cache sees paths relative to the checkout, so clones and trees share entries.
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all packages configure build run test test-main test-sanitize test-threads bench install clean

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

test: test-main test-sanitize test-threads

test-main: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The engine has no JUCE, so its tests build and run under ASan + UBSan in a tree of their own.
test-sanitize: packages
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCORVANE_WITH_JUCE=OFF -DCORVANE_SANITIZE=address
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Under ThreadSanitizer: the level hand-over between the audio thread and the editor, and the
# processor on host threads against a running message thread. Only those two test programs (and
# the JUCE library they need) are built in this tree. JUCE is switched on explicitly: a tree made
# when it held the level hand-over alone still has it off in its cache.
test-threads: packages
	cmake -S . -B $(THREADS_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCORVANE_WITH_JUCE=ON -DCORVANE_SANITIZE=thread
	cmake --build $(THREADS_DIR) -j $(JOBS) --target corvane_product_tests corvane_thread_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --test-dir $(THREADS_DIR) --output-on-failure -j $(JOBS) -R "LevelExchange|HostThread"

# The plug-in for this user: VST3 and LV2 bundles where hosts look for them, the Standalone
# program and the factory presets under the prefix.
install: build
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)" "$(PREFIX)/bin"
	rm -rf "$(VST3_DIR)/Corvane.vst3" "$(LV2_DIR)/Corvane.lv2"
	cp -R "$(ARTEFACTS)/VST3/Corvane.vst3" "$(VST3_DIR)/"
	cp -R "$(ARTEFACTS)/LV2/Corvane.lv2" "$(LV2_DIR)/"
	install -m 755 "$(ARTEFACTS)/Standalone/Corvane" "$(PREFIX)/bin/Corvane"
	factory="$$($(BUILD_DIR)/tools/corvane-factory-presets --installed-folder)" && test -n "$$factory" && \
	    rm -rf "$$factory" && mkdir -p "$$factory" && cp -R "$(BUILD_DIR)/factory-presets/." "$$factory/"

bench: build
	$(BUILD_DIR)/bench/corvane_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(THREADS_DIR) out
