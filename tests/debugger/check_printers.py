# Run by gdb (-x) on gdb_target: stops it in debugger_stop() and checks
# what the printers and "info rirevozove-tables" show against the
# program's own variables, read with plain gdb expressions, and the
# library's own stats. The printers are not loaded here: they must have
# come with the library, by auto-load. Then the same views of a core file
# of the stopped program. Prints "printers checked" when every check
# passed; quits with status 1 at the first failure.
import os
import re

import gdb

gdb.execute("set pagination off")
gdb.execute("set width unlimited")
gdb.execute("break debugger_stop")
gdb.execute("run")


def fail(what, output):
    gdb.write("FAILED: %s\n--- gdb printed:\n%s\n---\n" % (what, output))
    gdb.execute("quit 1")


def shown(expression):
    return gdb.execute("print " + expression, to_string=True)


def value(expression):
    return int(gdb.parse_and_eval(expression))


def expect(output, pattern, what):
    if not re.search(pattern, output):
        fail("%s: no match for %s" % (what, pattern), output)


def key_of(expression, words):
    """The key words of @expression, a C array or std::array, as the
    printers write them."""
    first = "((unsigned int *) &%s)" % expression
    return "{%s}" % ", ".join("0x%x" % value("%s[%d]" % (first, i)) for i in range(words))


def expect_entry(output, state, key_words, tag, data_offset, key, record, what):
    expected = (
        r"state = %s, key_words = %d, tag = %d, data_offset = %d, key = %s, "
        r"record = 0x%x\b" % (state, key_words, tag, data_offset, re.escape(key), record)
    )
    expect(output, expected, what)


def check():
    # The printers came with the library, from beside it or from the auto-load
    # directory, not from this script.
    scripts = gdb.execute("info auto-load python-scripts", to_string=True)
    gdb.write(scripts)
    expect(scripts, r"(?m)^Yes\s+\S*/rirevozove\.so-gdb\.py\s*$", "auto-loaded")
    expect(gdb.execute("info pretty-printer", to_string=True), r"\brirevozove\b", "registered")

    # The C++ classes are known by name whatever inline namespaces lie
    # between rirevozove and the class, and their member types are not.
    import rirevozove_printers

    for name, kind in (
        ("rirevozove::abi_v1::hook<2ul>", "hook"),
        ("rirevozove::abi_v1::checked_v1::hook<15>", "hook"),
        ("rirevozove::hook<4>", "hook"),
        ("rirevozove::abi_v1::table<connection, &connection::by_pair>", "table"),
        ("rirevozove::abi_v2::x::table<a::rec<int>, &a::rec<int>::h>", "table"),
        ("rirevozove::abi_v1::table<connection, &connection::by_pair>::iterator", None),
        ("rirevozove::abi_v1::table<r, &r::h>::replace_result", None),
        ("rirevozove::detail::abi_v1::table_view", None),
        ("rirevozove::abi_v1::keyed", None),
        ("other::rirevozove::abi_v1::hook<2>", None),
    ):
        if rirevozove_printers.cxx_class_of(name) != kind:
            fail("%s is taken for %s" % (name, rirevozove_printers.cxx_class_of(name)), "")

    # C entries: the state and key length decoded from their shared byte, the
    # tag, the offset, the key words behind the header and the record.
    for i in range(3):
        record = value("&linked_flows[%d]" % i)
        offset = record - value("&linked_flows[%d].entry" % i)
        expect_entry(
            shown("linked_flows[%d].entry" % i), "linked", 4, value("linked_flows[%d].entry.tag" % i),
            offset, key_of("linked_flows[%d].key" % i, 4), record, "linked entry %d" % i,
        )
    record = value("&free_flow")
    expect_entry(
        shown("free_flow.entry"), "free", 4, value("free_flow.entry.tag"),
        record - value("&free_flow.entry"), key_of("free_flow.key", 4), record, "free entry",
    )
    expect_entry(
        shown("uninitialised_flow.entry"), r"invalid \(0\)", 0, 0, 0, "{}",
        value("&uninitialised_flow.entry"), "never initialised entry",
    )

    # A C table: its figures, whether it is keyed, and its entries, one child
    # each, in the buckets the library put them.
    flows = shown("*flows")
    expect(flows, r"^\$\d+ = \{bucket_count = 8, key_words = 4, user_value = 42, "
           r"entry_count = 3, keyed = no, \[bucket", "C table")
    for i in range(3):
        bucket = value("zelvarke_keys_to_index(flows, linked_flows[%d].key)" % i)
        expect(flows, r"\[bucket %d\] = \{state = linked, key_words = 4, tag = \d+, "
               r"data_offset = -?\d+, key = %s" % (bucket, re.escape(key_of("linked_flows[%d].key" % i, 4))),
               "C table's entry %d" % i)
    if len(re.findall(r"\[bucket \d+\]", flows)) != 3:
        fail("C table: not three entries", flows)
    expect(shown("*keyed_flows"), r"entry_count = 1, keyed = yes, \[bucket \d+\] = "
           r"\{state = linked", "keyed C table")
    expect(shown("*crowded"), r"bucket_count = 1, .*entry_count = 3, keyed = no", "crowded table")

    # The C++ layer: a hook decoded as its entry, and a table handle with its
    # records, typed, as children.
    for i in range(5):
        hook = shown("connections[%d].by_pair" % i)
        record = value("&connections[%d]" % i)
        expect_entry(hook, "linked", 2, 0, record - value("&connections[%d].by_pair" % i),
                     key_of("connections[%d].by_pair.key" % i, 2), record, "hook %d" % i)
    pairs = shown("pairs")
    expect(pairs, r"^\$\d+ = handle of \(zelvarke_table \*\) 0x%x = \{bucket_count = 4, "
           r"key_words = 2, user_value = 7, entry_count = 5, keyed = yes, " % value("pairs_c_table"),
           "C++ table")
    for i in range(5):
        expect(pairs, r"\[bucket \d+\] = \{id = %d, by_pair = \{state = linked, key_words = 2, "
               r"tag = 0, data_offset = -?\d+, key = %s, record = 0x%x\b"
               % (value("connections[%d].id" % i), re.escape(key_of("connections[%d].by_pair.key" % i, 2)),
                  value("&connections[%d]" % i)), "C++ table's record %d" % i)
    expect(shown("no_pairs"), r"^\$\d+ = empty handle \(no table\)\n$", "empty C++ handle")

    # A value with no address in the program (a convenience variable's
    # copy) is named by its printer, and nothing is read for it.
    for expression, name in (
        ("linked_flows[0].entry", "zelvarke_entry"),
        ("connections[0].by_pair", "hook"),
        ("*flows", "zelvarke_table"),
    ):
        gdb.execute("set $copy = " + expression)
        expect(shown("$copy"), r"^\$\d+ = %s \(not in memory\)\n$" % name,
               "a copy of " + expression)

    # The keyed tables' seed is shown nowhere.
    seed = value("secret_seed")
    for expression in ("pairs", "*keyed_flows", "*pairs_c_table"):
        output = shown(expression) + gdb.execute("print/x " + expression, to_string=True)
        if ("%x" % seed) in output.lower() or str(seed) in output:
            fail("the seed is shown by print " + expression, output)

    # The registry: every table, newest first, with the figures the library
    # measures of it.
    tables = gdb.execute("info rirevozove-tables", to_string=True)
    expect(tables, r"^%d rirevozove tables, newest first\n" % value("registered_tables"), "table count")
    rows = re.findall(r"(?m)^0x[0-9a-f]+ .*$", tables)
    expected_rows = [
        ("pairs_c_table", "pairs_stats", 2, "yes", 7),
        ("crowded", "crowded_stats", 4, "no", 0),
        ("keyed_flows", "keyed_stats", 4, "yes", 0),
        ("flows", "flows_stats", 4, "no", 42),
    ]
    if len(rows) != len(expected_rows):
        fail("not one row per table", tables)
    for row, (table, stats, key_words, keyed, user_value) in zip(rows, expected_rows):
        figures = (
            value(table), value(stats + ".bucket_count"), key_words, value(stats + ".entries"),
            value(stats + ".longest_chain"), value(stats + ".empty_buckets"), keyed, user_value,
        )
        expected = r"^0x%x +%d +%d +%d +%d +%d +%s +%d$" % figures
        if not re.match(expected, row):
            fail("the row of %s: no match for %s" % (table, expected), tables)
    if value("crowded_stats.longest_chain") != 3:
        fail("the crowded table's chain is not its three entries", tables)

    # A core file shows the same: the printers read memory and call nothing.
    views = ("info rirevozove-tables", "print *flows", "print pairs", "print connections[4].by_pair")
    live = [gdb.execute(view, to_string=True) for view in views]
    # In the test's working directory, kept when the check fails.
    core = os.path.abspath("gdb_target.%d.core" % os.getpid())
    gdb.execute("gcore " + core, to_string=True)
    gdb.execute("kill")
    gdb.execute("core-file " + core)
    for view, seen in zip(views, live):
        from_core = gdb.execute(view, to_string=True)
        if re.sub(r"^\$\d+ = ", "", from_core) != re.sub(r"^\$\d+ = ", "", seen):
            fail("%s differs on the core file" % view, seen + "--- from the core:\n" + from_core)
    os.remove(core)


try:
    check()
except Exception as error:  # an expression or a printer that failed
    fail("%s: %s" % (type(error).__name__, error), "")
gdb.write("printers checked\n")
