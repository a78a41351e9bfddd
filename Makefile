# make run   - install what is missing, build, open the editor on the bundled sample
# make test  - install what is missing, build, run every test
# make tsan  - the batch tests under ThreadSanitizer
BUILD ?= build
SANITIZE ?= 0
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SAMPLE := sample/sample.pdf

ifeq ($(SANITIZE),1)
BUILD := build-sanitize
override CMAKE_FLAGS += -DSANITIZE=ON
endif

APT_PACKAGES := cmake g++ clang libclang-rt-dev make pkg-config libssl-dev zlib1g-dev libexempi-dev libqpdf-dev libimage-exiftool-perl libgtest-dev libgmock-dev libbenchmark-dev qpdf poppler-utils \
	qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-ipafont-gothic xvfb xauth time \
	xdotool openbox nlohmann-json3-dev ghostscript xfsprogs libdeflate-dev openssl \
	librsvg2-bin desktop-file-utils appstream lintian man-db llvm

FUZZ_SECONDS ?= 300
FUZZ_BUILD := build-fuzz
FUZZ_FLAGS := -DFUZZ=ON -DPARAVEL_GUI=OFF -DPARAVEL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

COVERAGE_BUILD := build-coverage
COVERAGE_FLAGS := -DFUZZ_COVERAGE=ON -DPARAVEL_GUI=OFF -DPARAVEL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
COVERAGE_TARGETS := make_fuzz_seeds fuzz_open fuzz_strings fuzz_save fuzz_gui_open fuzz_xmp fuzz_json fuzz_revisions fuzz_crypt

TSAN_BUILD := build-tsan
TSAN_FLAGS := -DSANITIZE=thread -DPARAVEL_GUI=OFF -DPARAVEL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The tests that save on several threads at once; only their programs are built.
TSAN_TESTS := '^(CliBatch|CliConcurrent|XmpPacket)\.'

.PHONY: deps configure build test run bench install package package-check screenshots fuzz fuzz-build fuzz-ci fuzz-coverage tsan clean

deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

# Configuring every time is cheap with a cache present, and flags given on a later
# call (CMAKE_FLAGS, SANITIZE) then take effect instead of being ignored.
configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -x $(BUILD)/bin/pdfparavel ]; then \
	  $(BUILD)/bin/pdfparavel $(SAMPLE); \
	else \
	  echo "No display found: printing the sample's properties instead of opening the window."; \
	  $(BUILD)/bin/pdfparavel-cli show $(SAMPLE); \
	fi

bench: build
	bash bench/run.sh $(BUILD)

# libFuzzer builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer; the same
# build runs the whole test suite under the sanitizers.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) $(FUZZ_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Which functions the seed corpus and the saved regressions reach, per layer; clang's
# source-based coverage without sanitizers. Too heavy for CI, run by hand.
fuzz-coverage: deps
	cmake -S . -B $(COVERAGE_BUILD) $(COVERAGE_FLAGS)
	cmake --build $(COVERAGE_BUILD) -j $(JOBS) --target $(COVERAGE_TARGETS)
	bash fuzz/coverage.sh $(COVERAGE_BUILD)

# With a window manager, so that the window captions are in the pictures.
screenshots: build
	mkdir -p $(BUILD)/screenshots
	xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox --sm-disable & wm=$$!; \
	  $(BUILD)/bin/paravel_screenshots $(SAMPLE) $(BUILD)/screenshots; status=$$?; kill $$wm; exit $$status'

# CI: the whole suite (less the Qt window) under clang's sanitizers, then a short
# fuzz pass with a fixed seed.
fuzz-ci: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
	FUZZ_SEED=1 bash fuzz/run.sh $(FUZZ_BUILD) 60

# CI: the batch (many files on worker threads) under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(TSAN_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target pdfparavel-cli cli_tests model_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --output-on-failure -j $(JOBS) -R $(TSAN_TESTS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# pdfparavel_VERSION_ARCH.deb in $(BUILD), from the same install rules as make install.
package: build
	cd $(BUILD) && cpack -G DEB

# As root: checks the package's files (desktop-file-validate, appstreamcli, lintian), installs
# it with apt-get, uses both programs, removes it and checks that nothing is left behind.
package-check: package
	bash packaging/check-package.sh $(BUILD) $(SAMPLE)

clean:
	rm -rf $(BUILD) build build-sanitize $(FUZZ_BUILD) $(COVERAGE_BUILD) $(TSAN_BUILD)
