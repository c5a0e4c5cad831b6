# The README's commands. Each installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all run test bench soak deps build package web

# `make run` configures the build without the tests, the runner and the sweep, so that it needs
# only the window's packages; the other targets turn them on again in the same build folder.
EVERYTHING = -DTESSALINE_WINDOW=ON -DTESSALINE_RUNNER=ON -DTESSALINE_SWEEP=ON

# With no target: every program, the Python module and the man pages, without the tests.
all: deps
	TESSALINE_BUILD_TARGETS="tessaline tessaline-run tessaline-sweep tessaline_python tessaline_man_pages" \
	  scripts/build.sh $(BUILD_DIR) $(EVERYTHING) -DTESSALINE_PYTHON=ON
	@echo "Built in $(BUILD_DIR)/: src/ui/tessaline, src/run/tessaline-run, src/sweep/tessaline-sweep," \
	  "and the Python module in src/python (PYTHONPATH=$(BUILD_DIR)/src/python)"

deps:
	scripts/install-deps.sh

build: deps
	scripts/build.sh $(BUILD_DIR) $(EVERYTHING) -DTESSALINE_TESTS=ON

# Installs only what the window needs, and builds only the window and what it links.
run:
	scripts/install-deps.sh --window
	TESSALINE_BUILD_TARGETS=tessaline scripts/build.sh $(BUILD_DIR) \
	  -DTESSALINE_TESTS=OFF -DTESSALINE_RUNNER=OFF -DTESSALINE_SWEEP=OFF
	$(BUILD_DIR)/src/ui/tessaline

# The tests also cross-build for arm64, so they install its compiler and libraries too.
test:
	scripts/install-deps.sh --cross
	scripts/test.sh

bench: deps
	scripts/bench.sh

# Every preset for a million steps through tessaline-run; peak memory of a short and a long run;
# then the tests labelled soak (the window's minute-long monkey game).
soak: deps
	bench/soak.sh
	scripts/build.sh $(BUILD_DIR) $(EVERYTHING) -DTESSALINE_TESTS=ON -DTESSALINE_PYTHON=ON
	cd $(BUILD_DIR) && ctest --output-on-failure -L soak

# The Debian packages: build/tessaline-cli_<version>_<arch>.deb (the runner and the sweep),
# build/tessaline_<version>_<arch>.deb (the window), build/python3-tessaline_<version>_<arch>.deb
# and build/tessaline-web_<version>_all.deb (the web page).
package: build
	TESSALINE_BUILD_TARGETS=tessaline_site scripts/build-web.sh
	cmake -S . -B $(BUILD_DIR) -DTESSALINE_WEB_SITE=$(CURDIR)/build-web/site >/dev/null
	cd $(BUILD_DIR) && cpack -G DEB

# The web page (web/, with the core in WebAssembly) built into build-web/site/ and served at
# http://127.0.0.1:$(PORT)/ on this machine alone.
PORT ?= 8080
web:
	scripts/install-deps.sh
	PORT=$(PORT) scripts/serve-web.sh
