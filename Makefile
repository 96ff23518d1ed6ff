# Entry points; each does all its own set-up (packages, configure, build).

# The builds the scripts start are make's children too; their output names
# no folders.
MAKEFLAGS += --no-print-directory

.PHONY: test
test:
	scripts/test.sh

# Runs each fuzz target for FUZZ_SECONDS seconds (default 60) under libFuzzer
# with clang's sanitizers; prints executions and findings.
.PHONY: fuzz
fuzz:
	scripts/fuzz.sh

# Builds with gcov instrumentation, runs the tests, and prints line and
# branch coverage of the library and of the POSIX layer.
.PHONY: coverage
coverage:
	scripts/coverage.sh

# Builds the zeb tool and runs its demo: the library's main job end to end.
.PHONY: demo
demo:
	scripts/demo.sh

# Builds the optimised Linux and Windows builds and runs the benchmarks
# against their baselines (stream I/O on both, the rest on Linux); prints the
# tables. See docs/benchmarks.md.
.PHONY: bench
bench:
	scripts/bench.sh

# Makes the Debian packages of the Linux build (dpkg-buildpackage, from
# debian/) and the zips of the Windows build (CPack), in build/package/,
# and tests them: contents, hardening, symbols, lintian, a host's own
# stand-in packages, the example host built against each and run.
.PHONY: package
package:
	scripts/package.sh
