# The README's commands. Each installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build

deps:
	scripts/install-deps.sh

build: deps
	scripts/build.sh $(BUILD_DIR)

run: build
	$(BUILD_DIR)/src/ui/tessaline

test: deps
	scripts/test.sh

bench: deps
	scripts/bench.sh
