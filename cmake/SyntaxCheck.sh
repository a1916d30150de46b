#!/bin/sh
# Compiler launcher of the benchmarks in the sanitized test build, where
# they are compiled only to be checked, never linked: the compiler parses
# and checks each source in full (templates instantiated as used, warnings
# as errors, the dependency file written as usual) but generates no code,
# which was half the cost. The object file it was asked for is then left
# empty, so Ninja sees the step done and runs it again only when the source
# or a header it includes changes.
# Usage: SyntaxCheck.sh <launcher and compiler command...>
set -eu
out=
prev=
for arg in "$@"; do
    if [ "$prev" = "-o" ]; then
        out=$arg
    fi
    prev=$arg
done
"$@" -fsyntax-only
if [ -n "$out" ]; then
    : >"$out"
fi
