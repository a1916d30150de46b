// The one source of each target that precompiles the standard headers for
// the library code of the address-sanitized build.
