# Thin wrapper over CMake and Ninja.
#   make demo   configure, build everything, run the main job
#   make test   build with AddressSanitizer and UndefinedBehaviorSanitizer, run every test
# Both first install what is missing (tools/deps.sh, as .ci/run does).
JOBS ?= $(shell nproc)

.PHONY: all build demo test test-release clean

all: build

build:
	bash tools/deps.sh build
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

demo: build
	bash tools/demo.sh build/bin

# The test build compiles in batches (unity build) with -O1 and line tables
# only: the sanitizers still name file and line, and CI stays within budget.
test:
	bash tools/deps.sh test
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
	      -DQV_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON
	cmake --build build-test -j $(JOBS)
	@# a private TMPDIR: a test that leaves anything there fails the run;
	@# the window tests get their own run-time folder (Qt's, else made in TMPDIR)
	@tmp=$$(mktemp -d) && rt=$$(mktemp -d) && cd build-test && \
	TMPDIR=$$tmp XDG_RUNTIME_DIR=$$rt ctest --output-on-failure -j $(JOBS); \
	status=$$?; left=$$(ls -A "$$tmp"); rm -rf "$$tmp" "$$rt"; \
	if [ -n "$$left" ]; then echo "tests left files in the temporary directory:"; echo "$$left"; exit 1; fi; \
	exit $$status

# The build as users make it (optimized, without sanitizers), with the tests
# where the host compiler's optimization shows: the compiler's passes and the
# simulator on whole C programs (runtime), run control (vekcontrol, but
# for the tests that run the vek program, which needs the windows built) and
# source-level debugging of compiled C against gdb (vekdebug).
# The whole suite twice would not fit CI's time.
RELEASE_TESTS = runtime_tests vekcontrol_tests vekdebug_tests
test-release:
	bash tools/deps.sh build
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON
	cmake --build build-release -j $(JOBS) --target $(RELEASE_TESTS)
	@tmp=$$(mktemp -d) && cd build-release && \
	TMPDIR=$$tmp ctest --output-on-failure -j $(JOBS) -R '^(runtime|vekcontrol|vekdebug)[.]' \
	      -E '^vekcontrol[.](Program[.]|.*HeldFiles)'; \
	status=$$?; rm -rf "$$tmp"; exit $$status

clean:
	rm -rf build build-test build-release
