// The one copy of the GoogleTest helpers that TestPch.h declares as
// instantiated elsewhere; every test program links it.
#include "TestPch.h"

KT_TEST_INSTANCES(template)
