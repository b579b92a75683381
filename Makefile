# make run: installs what is missing, builds, starts the editor. make test: the same, then every test.
BUILD ?= build
JOBS ?= $(shell nproc)
RUN_PACKAGES = cmake g++ make pkg-config libsdl2-dev libpng-dev
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev xvfb xdotool openbox xterm x11-utils pasmo python3
SUDO = $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: run test build build-editor deps-run deps-test

define install_missing
	@missing=""; for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

# The editor alone: no GoogleTest, no tests.
build-editor:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target nubrix

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run build-editor
	./$(BUILD)/nubrix

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
