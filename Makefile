# Entry points; each does all its own set-up (packages, configure, build).
.PHONY: test
test:
	scripts/test.sh
