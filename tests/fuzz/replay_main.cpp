// Runs the fuzz target over files and directories of inputs, without
// libFuzzer, so that every input ever found to fail stays fixed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

static void replay(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
					std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char **argv)
{
	int inputs = 0;
	for (int i = 1; i < argc; ++i) {
		fs::path path(argv[i]);
		if (fs::is_directory(path)) {
			for (const auto &item : fs::directory_iterator(path)) {
				replay(item.path());
				++inputs;
			}
		} else {
			replay(path);
			++inputs;
		}
	}
	if (inputs == 0) {
		std::fprintf(stderr, "no inputs given\n");
		return 1;
	}
	std::printf("replayed %d inputs\n", inputs);
	return 0;
}
