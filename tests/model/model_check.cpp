// The model checker's driver: runs the scenarios of scenarios.hpp under
// Relacy's context-bound search.
//
// Usage: model_check [--plant=NAME] [--bound=K] [--list] [PREFIX...]
// runs every scenario whose name starts with one of the prefixes, with at
// most K preemptions (default 2) in each schedule, every such schedule.
// Without a plant it succeeds when every scenario passes; with one, when
// every scenario run reports a failure: the plant was caught.
#include "scenarios.hpp"

// What the C++ layer asks of the library for a table it is handed: the
// library is not linked into the model, so the fixture answers.
extern "C" int zelvarke_table_seed(zelvarke_table *, std::uint64_t *seed)
{
	if (!rirevozove::model::table_keyed)
		return 0;
	*seed = rirevozove::model::seed;
	return 1;
}

extern "C" unsigned zelvarke_table_flags(const zelvarke_table *)
{
	return (rirevozove::model::table_keyed ? ZELVARKE_TABLE_KEYED : 0u) |
	       (rirevozove::model::table_uniform ? ZELVARKE_TABLE_UNIFORM : 0u);
}

extern "C" int zelvarke_check_table(zelvarke_table *)
{
	return 1;
}

namespace {

using namespace rirevozove::model;

std::vector<runner> scenarios()
{
	std::vector<runner> all;
	add_lookups<write_call::insert>(all);
	add_lookups<write_call::find_or_insert>(all);
	add_lookups<write_call::replace_head>(all);
	add_lookups<write_call::replace_middle>(all);
	add_lookups<write_call::replace_as_insert>(all);
	add_lookups<write_call::remove_by_key>(all);
	add_lookups<write_call::remove_entry>(all);
	return all;
}

bool starts_with(const std::string &s, const std::string &prefix)
{
	return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

int main(int argc, char **argv)
{
	std::vector<std::string> prefixes;
	unsigned bound = 2;
	bool list = false;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		if (starts_with(arg, "--plant=")) {
			const std::string wanted = arg.substr(8);
			bool known = false;
			for (int p = 0; p < static_cast<int>(std::size(plant_names)); ++p)
				if (wanted == plant_names[p]) {
					run_settings.planted = static_cast<plant>(p);
					known = true;
				}
			if (!known) {
				std::cerr << "model_check: no plant " << wanted << "\n";
				return 2;
			}
		} else if (starts_with(arg, "--bound=")) {
			bound = static_cast<unsigned>(std::stoul(arg.substr(8)));
		} else if (arg == "--list") {
			list = true;
		} else {
			prefixes.push_back(arg);
		}
	}
	const bool planted = run_settings.planted != plant::none;
	// Relacy replaces operator new and delete while it runs, so its
	// output goes to streams whose buffers never grow: the history of a
	// failure to standard output, when a failure is news, else nowhere.
	std::ofstream nowhere("/dev/null");
	int run = 0, failed = 0;
	for (const runner &s : scenarios()) {
		bool selected = prefixes.empty();
		for (const auto &p : prefixes)
			selected = selected || starts_with(s.name, p);
		if (!selected)
			continue;
		if (list) {
			std::cout << s.name << "\n";
			continue;
		}
		rl::test_params params;
		params.search_type = rl::fair_context_bound_scheduler_type;
		params.context_bound = bound;
		params.output_stream = planted ? &nowhere : &std::cout;
		params.progress_stream = &nowhere;
		const bool passed = s.run(params);
		++run;
		failed += !passed;
		std::cout << s.name << ": " << (passed ? "passed" : "FAILED") << " ("
			  << params.stop_iteration << " schedules)";
		if (!passed)
			std::cout << ": " << rl::test_result_str(params.test_result);
		std::cout << std::endl;
	}
	if (list)
		return 0;
	if (run == 0) {
		std::cerr << "model_check: no scenario matches\n";
		return 2;
	}
	if (planted)
		return failed == run ? 0 : 1;
	return failed == 0 ? 0 : 1;
}
