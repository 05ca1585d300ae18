# The two commands a new user needs: `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: run test deps build check-sanitize check-office bench clean

run: build
	./$(BUILD)/kornalia

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

check-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORNALIA_SANITIZE=ON -DKORNALIA_BENCH=OFF
	cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Not part of `test`: installs LibreOffice when missing and opens the written .docx and .xlsx in it.
check-office: build
	bash scripts/check-office.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done
	@for b in bench_catalog bench_workspace; do echo "== $$b --servidor"; $(BUILD)/bench/$$b --servidor; done

clean:
	rm -rf $(BUILD) build-sanitize
