// A C++17 program that uses the C header only: linking the library's
// target must not have raised it to a newer standard.
#if __cplusplus != 201703L
#error "rirevozove::rirevozove changed the C++ standard of its consumer"
#endif

#include <cstdio>

#include <rirevozove.h>

int main()
{
	zelvarke_table *table = zelvarke_init_table(7, 1);
	std::printf("version %d.%d.%d\n", RIREVOZOVE_VERSION_MAJOR, RIREVOZOVE_VERSION_MINOR,
		    RIREVOZOVE_VERSION_PATCH);
	return table && zelvarke_check_table(table) ? 0 : 1;
}
