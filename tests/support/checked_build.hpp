// Whether the library under test is the checked build (RIREVOZOVE_CHECKED,
// the checked preset). There a call that breaks a caller obligation the
// library can see aborts, where the default build answers it as documented:
// the tests of those answers skip such calls in the checked build, and
// tests/unit/checked_test.cpp tests the aborts instead.
#pragma once

#include <gtest/gtest.h>

#if defined(RIREVOZOVE_CHECKED) && RIREVOZOVE_CHECKED
inline constexpr bool checked_build = true;
#else
inline constexpr bool checked_build = false;
#endif

// For a test all of whose calls break an obligation on purpose.
#define SKIP_IN_CHECKED_BUILD()                                                    \
	do {                                                                       \
		if (checked_build)                                                 \
			GTEST_SKIP() << "the checked build aborts on these calls"; \
	} while (0)
