# make run: installs what is missing, builds, starts the editor. make test: the same, then every test.
BUILD ?= build
JOBS ?= $(shell nproc)
RUN_PACKAGES = cmake g++ make pkg-config libsdl2-dev libpng-dev libgtest-dev
TEST_PACKAGES = $(RUN_PACKAGES) xvfb xdotool pasmo python3 python3-pil gcc
SUDO = $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: run test build deps-run deps-test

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

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run build
	./$(BUILD)/nubrix

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
