# make run: installs what is missing, builds, starts the editor in pictures/ (made if missing,
# ignored by git), where its saves go. make test: the same, then every test.
# make web: the editor as a static web page in $(WEB_BUILD)/site, built with Debian's Emscripten;
# its converter's zlib, libpng and giflib from Debian's sources, fetched once into $(WEB_BUILD).
# make test-web: ESLint on the page's modules, then the page's tests in Debian's chromium
# (playwright-core from npm) and firefox-esr (puppeteer-core), against the Linux build.
# make web-screenshot: the README's screenshot of the page, docs/web_screenshot.png, taken again.
# make deb: the Debian package, build/nubrix_VERSION_ARCH.deb. make install: under PREFIX.
# make fuzz: each libFuzzer target for FUZZ_SECONDS, under ASan and UBSan, built with clang.
# make test-sanitize: every test again under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang and Ninja, so that CI builds with both compilers and both generators.
# make tidy: clang-tidy (.clang-tidy) over every source of the build, in parallel; a finding fails.
# WERROR=ON makes every warning an error in each build (CI sets it).
BUILD ?= build
DEB_BUILD ?= build-deb
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
RUN_PACKAGES = cmake g++ make pkg-config libsdl2-dev libx11-dev libx11-xcb-dev libpng-dev libgif-dev
# The consumers of nubrix-convert's outputs: the assemblers, avr-gcc, avr-libc and simavr, SDCC and
# its Z80 simulator (sz80), tcc, g++, rustc, and Node.js for MicroPython (from npm,
# tests/convert/micropython). A target's consumer test names its packages, and a test checks that
# they are here.
CONVERT_CONSUMERS = cc65 64tass acme dasm xa65 pasmo z80asm nasm avra gcc-avr avr-libc binutils-avr simavr rustc sdcc \
	sdcc-ucsim tcc g++ \
	nodejs
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev xvfb xdotool x11-apps openbox xterm x11-utils python3 python3-pil gcc \
	shellcheck clang-format-14 git $(CONVERT_CONSUMERS)
DEB_PACKAGES = $(RUN_PACKAGES) dpkg-dev file
PACKAGE_TEST_PACKAGES = $(DEB_PACKAGES) lintian desktop-file-utils man-db
WEB_BUILD ?= build-web
# The page's zlib, libpng and giflib are built from Debian's sources of the installed -dev packages
# (tools/debian_sources.sh), which apt-get fetches and dpkg-source unpacks.
WEB_PACKAGES = cmake make emscripten zlib1g-dev libpng-dev libgif-dev dpkg-dev debian-archive-keyring
WEB_TEST_PACKAGES = $(TEST_PACKAGES) $(WEB_PACKAGES) chromium firefox-esr nodejs
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 10
CLANG_PACKAGES = clang-14 libclang-rt-14-dev ninja-build
FUZZ_PACKAGES = cmake make $(CLANG_PACKAGES)
SANITIZE_BUILD ?= build-sanitize-clang
TIDY_PACKAGES = clang-tidy-14
WERROR ?= OFF
CONFIGURE = cmake -S . -DNUBRIX_WERROR=$(WERROR)
SUDO = $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: run test build build-editor build-programs deb install test-package deps-run deps-test \
	deps-deb deps-test-package web deps-web test-web deps-test-web web-screenshot fuzz deps-fuzz test-sanitize \
	tidy deps-tidy

define install_missing
	@missing=""; for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

# A nodejs that brings its own npm conflicts with Debian's npm package: that one only when the
# command is missing.
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
	@command -v npm >/dev/null 2>&1 || { $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q npm; }
	cd tests/convert/micropython && npm ci --no-audit --no-fund

deps-deb:
	$(call install_missing,$(DEB_PACKAGES))

deps-test-package:
	$(call install_missing,$(PACKAGE_TEST_PACKAGES))

# The editor alone: no GoogleTest, no tests.
build-editor:
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target nubrix

# Every program, man page and icon that install takes; no GoogleTest.
build-programs:
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS)

build:
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run build-editor
	@mkdir -p pictures
	@echo "Starting nubrix in pictures/: its saves go there."
	$(abspath $(BUILD))/nubrix pictures/

# deps-test installed every consumer of the converter's outputs: a test that misses one fails.
test: deps-test build
	NUBRIX_EVERY_CONSUMER=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The package is built in a folder of its own with Debian's compiler and linker flags alone (all the
# hardening), and written into $(BUILD).
deb: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
deb: deps-deb
	$(CONFIGURE) -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(BUILD)/nubrix_*.deb
	cpack --config $(DEB_BUILD)/CPackConfig.cmake -B $(BUILD)

# Through sudo only when the folder cannot be written otherwise; DESTDIR is honoured. The programs
# are installed stripped; the debug information stays in the build.
install: deps-run build-programs
	@target="$(DESTDIR)$(PREFIX)"; while [ ! -d "$$target" ]; do target=$$(dirname "$$target"); done; \
	sudo="$(SUDO)"; [ -w "$$target" ] && sudo=""; \
	echo "installing under $(DESTDIR)$(PREFIX)"; \
	$$sudo env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Builds the package and checks it as a Debian user would meet it.
test-package: deps-test-package deb
	bash tests/package/package_test.sh $(BUILD) $(DEB_BUILD)

deps-web:
	$(call install_missing,$(WEB_PACKAGES))

# Emscripten's JavaScript optimizer finds its modules through NODE_PATH; the page's minifier is
# among web/'s npm packages, installed again when their lock file is newer.
web: deps-web
	@command -v npm >/dev/null 2>&1 || { $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q npm; }
	cd web && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; }
	emcmake $(CONFIGURE) -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# A nodejs that brings its own npm conflicts with Debian's npm package: that one only when the
# command is missing.
deps-test-web:
	$(call install_missing,$(WEB_TEST_PACKAGES))
	@command -v npm >/dev/null 2>&1 || { $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q npm; }
	cd tests/web && npm ci --no-audit --no-fund
	cd web && npm ci --no-audit --no-fund

# ESLint on the page's modules (web/eslint.config.js); then the tests run in each engine, on the
# page and once more on the checked page (src/web/CMakeLists.txt), which stops at a wait reached
# through a function that the wait's rewriting left out.
WEB_TESTS = page.test.js pointer.test.js drive.test.js frames.test.js tools.test.js
test-web: deps-test-web build web
	cd web && npm run --silent lint
	cd tests/web && for engine in chromium firefox; do \
	  NUBRIX_ENGINE=$$engine node --test $(WEB_TESTS) && \
	  NUBRIX_ENGINE=$$engine NUBRIX_SITE=$(abspath $(WEB_BUILD))/checked node --test $(WEB_TESTS) || exit 1; \
	done

# The README's screenshot of the page (docs/web_screenshot.png), taken by its browser test.
web-screenshot: deps-test-web build web
	cd tests/web && NUBRIX_ENGINE=chromium NUBRIX_WEB_SCREENSHOT=$(abspath docs/web_screenshot.png) \
	  node --test --test-name-pattern="screenshot" page.test.js

deps-fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))

# Each target starts from its seeds in tests/corpus/<name> and keeps what it finds in
# $(FUZZ_BUILD)/fuzz/corpus/<name>; a crash is written to $(FUZZ_BUILD)/fuzz/artifacts/.
fuzz: deps-fuzz
	CC=clang-14 CXX=clang++-14 $(CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DNUBRIX_FUZZ=ON -DNUBRIX_SANITIZE=ON -DNUBRIX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

test-sanitize: deps-test deps-fuzz
	CC=clang-14 CXX=clang++-14 $(CONFIGURE) -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=ON -DNUBRIX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	NUBRIX_EVERY_CONSUMER=1 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

deps-tidy:
	$(call install_missing,$(TIDY_PACKAGES))

# The header units (build*/.../header_units) only include a header that its sources include too.
tidy: deps-tidy build
	run-clang-tidy-14 -p $(BUILD) -j $(JOBS) -quiet '^(?!.*header_units).*\.cpp$$'
