// The one source of the target that precompiles Google Benchmark and the
// standard headers for the benchmarks' check-only build.
