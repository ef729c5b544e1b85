// The keyed tables' seed is a secret: it is read from a file or standard
// input rather than the command line, kept in memory only, never echoed,
// not even in part when it is malformed, and wiped from the buffer it was
// read into.
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stat.hpp"

namespace stat_tool {

bool parse_seed(std::string_view text, std::uint64_t &seed)
{
	while (!text.empty() && is_space(text.front()))
		text.remove_prefix(1);
	while (!text.empty() && is_space(text.back()))
		text.remove_suffix(1);
	return parse_number(text, UINT64_MAX, seed);
}

namespace {

// A warning when the open seed file's mode lets its group or other users
// read it, which gives the seed away to them; empty when only its owner
// may. Taken from the open file, so it is the file that was read.
std::string exposure_warning(int fd, const std::string &path)
{
	struct stat st;
	if (fstat(fd, &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
		return "";
	char mode[8];
	std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
	return "the seed file " + path + " can be read by users other than its owner (mode " +
	       mode + "), and the seed is a secret: chmod 600 " + path;
}

} // namespace

bool read_seed_file(const std::string &path, std::uint64_t &seed, std::string &error,
		    std::string &warning)
{
	const bool from_stdin = path == "-";
	const std::string name =
		from_stdin ? "standard input" : std::string("seed file ").append(path);
	const int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		error = "cannot open the " + name + ": " + std::strerror(errno);
		return false;
	}
	// A seed is at most 20 digits; a buffer that fills holds something else.
	char buffer[128];
	std::size_t length = 0;
	int read_error = 0;
	while (length < sizeof buffer) {
		const ssize_t got = read(fd, buffer + length, sizeof buffer - length);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			read_error = errno;
		if (got <= 0)
			break;
		length += static_cast<std::size_t>(got);
	}
	const std::string exposure = from_stdin ? "" : exposure_warning(fd, path);
	if (!from_stdin)
		close(fd);
	const bool ok = !read_error && length < sizeof buffer &&
			parse_seed(std::string_view(buffer, length), seed);
	explicit_bzero(buffer, sizeof buffer);
	if (read_error)
		error = "cannot read the " + name + ": " + std::strerror(read_error);
	else if (!ok)
		error = "the " + name +
			" holds no seed: it must hold one 64-bit number in "
			"decimal or 0x-hex and nothing else (its content is not shown)";
	else
		warning = exposure;
	return ok;
}

} // namespace stat_tool
