// What per-function lowering leaves in the intermediate file: registers
// for locals and parameters and the data flow over locals (storage codes of
// the leaves, the 217 and 145 records, tail-call marks, dropped stores,
// shared slots, the "used before set" warning), and switches that need no
// table.
#include <algorithm>
#include <sstream>

#include "tests/parser/harness.h"

namespace {

using namespace cpppctest;

struct Compiled {
    int status = 0;
    std::string err;
    std::string text;  // the records as text
};

Compiled compile(const std::string& source, std::vector<std::string> options = {}) {
    Scratch s;
    s.write("t.c", source);
    options.insert(options.begin(), {"-o", "t.ir"});
    options.push_back("t.c");
    RunResult r = runcpppc(options);
    Compiled c{r.status, r.err, ""};
    // Reads the whole file in binary mode; if the run wrote no t.ir the stream fails, the range is
    // empty and text stays empty.
    std::ifstream in("t.ir", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decoded records are printed one per line, and the tests search that text with substrings or
    // split it into lines.
    if (!bytes.empty()) c.text = ir::printtext(ir::decodefile(bytes));
    return c;
}

// One table case. The checks are substring searches over the printed records, not a full match, so
// records that a case names neither way may change without failing it.
struct Shape {
    const char* name;
    const char* source;
    std::vector<std::string> options;
    std::vector<std::string> present;  // texts the records hold
    std::vector<std::string> absent;   // texts they do not hold
};

// gtest uses this overload when it prints a parameter in failure output, so a failing case shows
// only its name, not its whole source.
void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

// The case's texts are present in the records and its absent ones not.
void checkshape(const Shape& c, const std::string& prefix) {
    // The prefix goes before the case's source, so a suite can declare the functions and globals
    // all of its sources use. For example, AddressRegisters passes a declaration of h, which
    // kGlobalLoop calls but does not declare.
    Compiled r = compile(prefix + c.source, c.options);
    // ASSERT ends the case on a failed compile. Without it the checks would run on empty text,
    // where every absent check passes.
    ASSERT_EQ(r.status, 0) << r.err;
    // Each failing check prints the text it looked for and the whole record dump.
    for (const std::string& t : c.present) EXPECT_NE(r.text.find(t), std::string::npos) << t << "\n" << r.text;
    for (const std::string& t : c.absent) EXPECT_EQ(r.text.find(t), std::string::npos) << t << "\n" << r.text;
}

class Registers : public testing::TestWithParam<Shape> {};

// Registers sources carry their own declarations, so no prefix is passed.
// double_pair_without_float_registers and float_registers_with_fr compile the same source, so the
// only difference in the expected 145 record comes from -fr. sibling_blocks_reuse_registers runs
// with -ns, so what it checks comes from block scopes and not from the data-flow sharing.
TEST_P(Registers, AsTheFileShowsThem) { checkshape(GetParam(), ""); }

// Leaves print as (leaf type name value storage contents): storage 5 is the
// register number 1, r31.
INSTANTIATE_TEST_SUITE_P(
    Table, Registers,
    testing::Values(
        Shape{"heavy_local_in_r31",
              "int f(int n) { int i, s = 0; for (i = 0; i < n; i++) s += i * i; return s; }\n",
              {"-a2"},
              {},
              {"(leaf int [0] 0 4 1)"}},
        Shape{"locals_by_weight_then_masks",
              "int g(int);\nint f(int n) { int i, s = 0, once = g(n); for (i = 0; i < n; i++) s += g(i); return s + once; }\n",
              {},
              {"(+= int (leaf int [0] 0 5 0)", "145 0x3FFF0 0x0 1"},
              {"129 "}},
        Shape{"register_parameter_is_loaded_at_entry",
              "int f(int a, int b) { return a * b + a; }\n",
              {},
              {"217 int 0 5", "217 int 4 6", "(= int (leaf int [0] 0 5 0) (leaf int [0] 0 3 1))"},
              {}},
        Shape{"double_pair_without_float_registers",
              "double f(double x) { double y = x * 2.0; return y * y + x; }\n",
              {},
              {"217 double 0 8", "(= double (leaf double [0] 0 6 0)", "145 0x3FFF0 0x0 0"},
              {}},
        Shape{"float_registers_with_fr",
              "double f(double x) { double y = x * 2.0; return y * y + x; }\n",
              {"-fr"},
              {"145 0x3FFFF 0x3FFFC 0"},
              {}},
        Shape{"volatile_and_address_taken_locals_stay_in_memory",
              "void g(int *);\nint f(void) { volatile int v = 1; int a = 2; g(&a); return v + v + a; }\n",
              {},
              {"145 0x3FFFF 0x0 1", "129 -8"},
              {}},
        // a parameter that comes on the stack lies there all the same: the
        // debug records describe it
        Shape{"unnamed_locals_take_no_frame_and_no_records_a_stack_parameter_keeps_its_record",
              "int g(int);\nint f(int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int spare)"
              " { int a; char cbuf[10]; double dd; a = g(1); return a; }\n",
              {"-a2", "-x"},
              {"129 -4\n", "148 \"a\"", "148 \"p8\"", "148 \"spare\""},
              {"cbuf", "\"dd\""}},
        Shape{"only_register_locals_with_a2",
              "int f(int n) { register int r = 0; int m = 0; while (n--) { r += n; m += r; } return r + m; }\n",
              {"-a2"},
              {"145 0x3FFFE 0x0 0", "129 -4"},
              {}},
        Shape{"sibling_blocks_reuse_registers",
              "int g(int);\nint f(int n) { { int a = g(n); g(a); g(a); } { int b = g(n + 1); g(b); g(b); } return 0; }\n",
              {"-ns"},
              {"145 0x3FFFC 0x0 1"},
              {}},
        Shape{"more_locals_than_registers_leave_r15_and_r14",
              "int g(int);\nint f(void) { int a = g(1), b = g(2), c = g(3), d = g(4), e = g(5), f1 = g(6), h = g(7),"
              " i = g(8), j = g(9), k = g(10), l = g(11), m = g(12), n = g(13), o = g(14), p = g(15), q = g(16),"
              " r = g(17), s = g(18); return g(a + b + c + d + e + f1 + h + i + j + k + l + m + n + o + p + q + r"
              " + s) + a + b + c + d + e + f1 + h + i + j + k + l + m + n + o + p + q + r + s; }\n",
              {},
              {"145 0x30000 0x0 1"},
              {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// A register that holds an object's address: loaded at the block's front,
// then the object is read through it (a leaf with a value is the register
// plus that offset).
constexpr const char* kGlobalLoop =
    "int g;\nvoid f(void) { int i; for (i = 0; i < 8; i++) { h(g); g += i; } }\n";
// The whole record that loads g's address into the storage-6 register leaf at the block's front.
// It is matched exactly.
constexpr const char* kLoadOfG = "(= ptr>0x0 (leaf ptr>0x0 [0] 0 6 0) (leaf ptr>0x0 [0 0x81 \"g\"] 0 0 0))";
// Only the start of the same load for the block static s. The text after the bracket, which names
// the static, is left unmatched.
constexpr const char* kLoadOfS = "(= ptr>0x0 (leaf ptr>0x0 [0] 0 6 0) (leaf ptr>0x0 [";

class AddressRegisters : public testing::TestWithParam<Shape> {};

// The prefix declares h, which every source in this suite calls without declaring it.
TEST_P(AddressRegisters, AsTheFileShowsThem) { checkshape(GetParam(), "int h(int);\n"); }

// With -a4 no address register is made: g is read directly and no storage-6 pointer leaf appears.
// Without a call in the loop there is no ind record at all. In the static cases, s[2] is read at
// value 8 from the register (two 4-byte ints past s[0]), whether the block is entered through a
// case label or a goto.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressRegisters,
    testing::Values(
        Shape{"heavy_global_through_r30", kGlobalLoop, {},
              {kLoadOfG, "145 0x3FFFC 0x0 1", "(ind int (leaf ptr>0x0 [0] 0 6 0))"},
              {"(leaf int [0 0x81 \"g\"]"}},
        Shape{"none_with_a4", kGlobalLoop, {"-a4"}, {"(leaf int [0 0x81 \"g\"] 0 0 1)"}, {"(leaf ptr>0x0 [0] 0 6 0)"}},
        Shape{"none_without_a_call",
              "int g;\nvoid f(void) { int i; for (i = 0; i < 8; i++) g += i; }\n", {}, {}, {"(ind int"}},
        Shape{"block_static_with_offsets",
              "int f(int v) { int r = 0; switch (v) { case 0: case 1: { static int s[4]; s[0] = h(s[0]);"
              " s[1] = h(s[1]); s[2] = h(s[2]); r = s[0] + s[1] + s[2]; } } return r; }\n",
              {},
              {kLoadOfS, "(ind int (leaf ptr>0x0 [0] 8 6 0))"},
              {}},
        Shape{"block_entered_by_a_jump_too",
              "int f(int v) { int r = 0; if (v) goto in; { static int s[4]; s[0] = h(s[0]); s[1] = h(s[1]);"
              " in: s[2] = h(s[2]); r = s[0] + s[1] + s[2]; } return r; }\n",
              {},
              {kLoadOfS, "(ind int (leaf ptr>0x0 [0] 8 6 0))"},
              {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// A jump from outside a block to a statement inside it passes the loads at
// the block's front: the register is loaded again right after that
// statement's label (a 130 or 140 record); a jump from inside needs none.
struct Reload {
    const char* name;
    const char* source;
    // For example, 2 means the front load plus one reload after a label.
    int loads;  // of the register, the one at the front included
};

void PrintTo(const Reload& c, std::ostream* os) { *os << c.name; }

class AddressRegisterReloads : public testing::TestWithParam<Reload> {};

// Splits the records into lines and finds each line that holds the start of the load of s. Every
// match after the first must come right after a line that starts a 130 or 140 record. The number
// of matches must equal the case's count.
TEST_P(AddressRegisterReloads, AfterTheLabelsThatJumpsFromOutsideReach) {
    const Reload& c = GetParam();
    Compiled r = compile(std::string("int h(int);\n") + c.source);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    int loads = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        // Lines without the load are skipped, so labels elsewhere are not checked.
        if (lines[k].find(kLoadOfS) == std::string::npos) continue;
        // the first load opens the block; each other follows a label
        if (loads++ == 0) continue;
        // rfind at position 0 matches only at the start of the line, so a 130 or 140 inside
        // another record does not count. k - 1 is in range because the first match is skipped
        // before this line, so any later match has k of at least 1.
        bool label = lines[k - 1].rfind("130 ", 0) == 0 || lines[k - 1].rfind("140 ", 0) == 0;
        EXPECT_TRUE(label) << lines[k - 1] << "\n" << r.text;
    }
    // The count includes the front load, so both a missing reload and an extra one fail here.
    EXPECT_EQ(loads, c.loads) << r.text;
}

// A case label of an enclosing switch and a goto from before the block each lead into the block
// past its front, so each adds one reload (2). A backward goto within the block and a switch
// nested inside it jump only between statements of the block, so no reload is needed (1).
INSTANTIATE_TEST_SUITE_P(
    Table, AddressRegisterReloads,
    testing::Values(
        Reload{"case_label_of_a_switch_outside",
               "int f(int v) { int r = 0; switch (v) { case 0: { static int s[4]; s[0] = h(s[0]);"
               " s[1] = h(s[1]); case 1: s[2] = h(s[2]); r = s[0] + s[1] + s[2]; } } return r; }\n",
               2},
        Reload{"goto_from_outside",
               "int f(int v) { int r = 0; if (v) goto in; { static int s[4]; s[0] = h(s[0]); s[1] = h(s[1]);"
               " in: s[2] = h(s[2]); r = s[0] + s[1] + s[2]; } return r; }\n",
               2},
        Reload{"goto_from_inside",
               "int f(int v) { int r = 0; { static int s[4]; s[0] = h(s[0]); in: s[1] = h(s[1]);"
               " s[2] = h(s[2]); if (s[2] < v) goto in; r = s[0] + s[1] + s[2]; } return r; }\n",
               1},
        Reload{"case_labels_of_a_switch_inside",
               "int f(int v) { int r = 0; { static int s[4]; s[0] = h(s[0]); switch (v) { case 1: s[1] = h(s[1]);"
               " case 2: s[2] = h(s[2]); } r = s[0] + s[1] + s[2]; } return r; }\n",
               1}),
    [](const testing::TestParamInfo<Reload>& i) { return std::string(i.param.name); });

class DataFlow : public testing::TestWithParam<Shape> {};

TEST_P(DataFlow, AsTheFileShowsIt) { checkshape(GetParam(), ""); }

// dead_store: x = 5 is never read, so with -a2 its store is gone, and -ns keeps it.
// store_read_after_a_conditional_store_stays: x = 1 must stay because && may skip the second store
// before x is read. In the sharing cases, two disjoint ints fit one 4-byte slot (129 -4), while
// -ns or overlapping lives keep two (129 -8). The tail case expects callargs marked /0x8000; the
// others expect no "/0x8000 (" text, and the -ns case no /0x8000 at all.
INSTANTIATE_TEST_SUITE_P(
    Table, DataFlow,
    testing::Values(
        Shape{"dead_store_dropped", "int f(int a) { int x; x = 5; return a; }\n", {"-a2"}, {}, {"(= int (leaf int [0] -4 4 1)"}},
        Shape{"dead_store_kept_with_ns", "int f(int a) { int x; x = 5; return a; }\n", {"-a2", "-ns"}, {"(= int (leaf int [0] -4 4 1)"}, {}},
        Shape{"store_read_after_a_conditional_store_stays",
              "int g(int);\nint f(int a) { int x = 1; if (a && (x = g(a))) a++; return x + a; }\n",
              {"-a2"},
              {"(= int (leaf int [0] -4 4 1) (leaf int [0] 1 0 0))"},
              {}},
        Shape{"final_call_is_in_tail_position",
              "void g(int);\nvoid f(int a) { if (a) g(a); }\n",
              {},
              {"callargs uchar/0x8000", "145 0x3FFFE 0x0 0"},
              {}},
        Shape{"call_followed_by_a_return_value_is_not",
              "void g(int);\nint k;\nint f(int a) { g(a); return k; }\n",
              {},
              {"145 0x3FFFF 0x0 1"},
              {"/0x8000 ("}},
        Shape{"no_tail_call_when_a_local_address_escapes",
              "void g(int *);\nvoid f(void) { int x = 1; g(&x); }\n",
              {},
              {"145 0x3FFFF 0x0 1"},
              {"/0x8000 ("}},
        Shape{"no_tail_mark_with_ns", "void g(int);\nvoid f(int a) { if (a) g(a); }\n", {"-ns"}, {"145 0x3FFFE 0x0 1"}, {"/0x8000"}},
        Shape{"disjoint_locals_share_a_slot",
              "void g(int);\nint f(int n) { int a, b; a = n * 2; g(a); b = n * 3; g(b); return 0; }\n",
              {"-a2"},
              {"129 -4"},
              {}},
        Shape{"no_sharing_with_ns",
              "void g(int);\nint f(int n) { int a, b; a = n * 2; g(a); b = n * 3; g(b); return 0; }\n",
              {"-a2", "-ns"},
              {"129 -8"},
              {}},
        Shape{"different_sizes_or_classes_do_not_share",
              "void g(int);\nvoid h(float);\nint f(int n) { int a; char c; float x; a = n; g(a); c = (char)n; g(c);"
              " x = (float)n; h(x); return 0; }\n",
              {"-a2", "-f"},
              {"129 -12"},
              {}},
        Shape{"locals_live_together_do_not_share",
              "void g(int);\nint f(int n) { int a, b; a = n * 2; b = n * 3; g(a); g(b); return 0; }\n",
              {"-a2"},
              {"129 -8"},
              {}},
        // q is last read in the left operand, r first set in the right one,
        // which may be computed first: they live at once
        Shape{"locals_of_both_operands_of_one_expression_do_not_share",
              "int *gp;\nint h(int);\nint f(int p) { unsigned char c = 9; unsigned char *q = &c; int *r;"
              " if (((*q)-- || c) > h(((r = gp) != 0) | p)) return 100; return *r + c; }\n",
              {"-a2"},
              {"129 -6"},
              {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// Locals that nothing reads: their stores go, with the side effects of the
// stored values kept; a local whose address only such a store held is no
// longer address-taken.
class UnreadLocals : public testing::TestWithParam<Shape> {};

// The prefix declares the global g and the function h that the cases read, increment or call.
TEST_P(UnreadLocals, LoseTheirStores) { checkshape(GetParam(), "int g;\nint h(int);\n"); }

// In address_held_only_by_a_dropped_store, p is never read, so its store goes. x then is no longer
// address-taken, takes a register, and no 129 frame text appears. In
// side_effects_of_the_value_stay, both stores to x go, but g++ stays as a post++ on g and the call
// to h stays. Once an array or pointer is read, is volatile, or -ns is given, the stores stay and
// the 16-byte frame for a[4] appears.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadLocals,
    testing::Values(
        // a loop of a generated program: pointers to pointers set to one
        // another's addresses, an element and a counter nobody reads; only
        // the counter it tests and the global stay
        Shape{"chain_of_addresses_and_unread_counters",
              "int g_78, g_923;\nunsigned char ***g_441;\nsigned char **g_468;\n"
              "int f(unsigned start) { unsigned l_829 = start;"
              " unsigned char l_832[10] = {254, 254, 254, 254, 254, 254, 254, 254, 254, 254}; unsigned l_841 = 7;\n"
              "lbl: ++l_829; l_832[9]++;\n"
              " for (g_78 = 0; g_78 <= 0; g_78 += 1) { int l_836[1]; unsigned char *** const *l_850 = &g_441;"
              " unsigned char *** const **l_849 = &l_850; signed char ***l_860 = &g_468; signed char ****l_859 = &l_860;"
              " signed char ***** const l_858[1] = {&l_859}; int i; for (i = 0; i < 1; i++) l_836[i] = 1; --l_841;"
              " if (l_829) goto lbl; }\n"
              " return g_923; }\n",
              {},
              {"(+= uint (leaf uint [0] 0 5 0) (leaf int [0] 1 0 0))",
               "(= int (leaf int [0 0x81 \"g_78\"] 0 0 1) (leaf int [0] 0 0 0))"},
              {"129 -", "(-= uint", "(+= uchar", "(= struct", "(leaf ptr>0x0 [0 0x81 \"g_441\"]",
               "(leaf ptr>0x0 [0 0x81 \"g_468\"]"}},
        // x's address went only into p: x takes a register
        Shape{"address_held_only_by_a_dropped_store",
              "int f(int a) { int x = a; int *p = &x; x = h(x); return x + 1; }\n",
              {},
              {"145 0x3FFFE 0x0 1"},
              {"129 -"}},
        // stored through the loop's induction pointer only
        Shape{"array_written_in_a_loop",
              "void f(int n) { int a[40]; int i; for (i = 0; i < n; i++) a[i] = h(i); }\n",
              {},
              {"callargs"},
              {"(ind int", "129 -"}},
        Shape{"side_effects_of_the_value_stay",
              "int f(int n) { int x; x = g++; x = h(n); return n; }\n",
              {},
              {"(post++ int (leaf int [0 0x81 \"g\"]", "callargs"},
              {"129 -"}},
        Shape{"array_read_keeps_its_stores",
              "int f(int n) { int a[4]; int *p = a; p[1] = n; return a[1]; }\n",
              {},
              {"129 -16"},
              {}},
        Shape{"pointer_read_keeps_the_stores_through_it",
              "int f(int n) { int a[4]; int *p = a; *p = n; return *p; }\n",
              {},
              {"129 -16", "(= int (ind int"},
              {}},
        // the store through p stays (its value is used): p keeps a's address
        Shape{"store_through_a_pointer_whose_value_is_used",
              "int f(void) { int *a = &g; int **p = &a; return h((*p = 0) == 0); }\n",
              {},
              {"129 -2", "(= ptr>0x0 (leaf ptr>0x0 [0] 0 5 0) (leaf ptr>0x0 [0] -2 4 0))"},
              {}},
        Shape{"used_value_of_a_compound_assignment_is_a_read",
              "int f(int n) { int x = 1; return h(x += n); }\n",
              {"-a2"},
              {"(+= int (leaf int [0] -4 4 1)"},
              {}},
        Shape{"volatile_array_keeps_its_stores",
              "void f(int n) { volatile int a[4]; a[1] = n; }\n",
              {},
              {"129 -16"},
              {}},
        Shape{"kept_with_ns",
              "void f(int n) { int a[4]; a[1] = n; }\n",
              {"-ns"},
              {"129 -16"},
              {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

class Switches : public testing::TestWithParam<Shape> {};

// The prefix declares g, which the cases assign. A controlling value of 2 keeps only case 2's
// store: no 185 table and no constants 1 or 3. A value of 9 with no matching case and no default
// leaves nothing. A single case, with or without default, becomes a 143 branch on !=. Two cases
// keep the 185 table. A goto to a label inside a caseless switch keeps its store of 1.
TEST_P(Switches, WithoutATable) { checkshape(GetParam(), "int g;\n"); }

// 185 starts the tables of a switch; 138 branches on ==, 143 on !=.
INSTANTIATE_TEST_SUITE_P(
    Table, Switches,
    testing::Values(
        Shape{"constant_jumps_to_its_case",
              "void f(void) { switch (2) { case 1: g = 1; break; case 2: g = 2; break; case 3: g = 3; } }\n",
              {},
              {"(leaf int [0] 2 0 0)"},
              {"185 ", "(leaf int [0] 1 0 0)", "(leaf int [0] 3 0 0)"}},
        Shape{"constant_without_its_case_or_default_is_nothing",
              "void f(void) { switch (9) { case 1: g = 1; break; } }\n",
              {},
              {},
              {"185 ", "(leaf int [0] 1 0 0)"}},
        Shape{"single_case_is_an_if", "void f(int x) { switch (x) { case 5: g = 5; break; } }\n", {}, {"143 "}, {"185 "}},
        Shape{"single_case_and_default", "void f(int x) { switch (x) { case 5: g = 5; break; default: g = 6; } }\n",
              {}, {"143 "}, {"185 "}},
        Shape{"two_cases_keep_the_switch",
              "void f(int x) { switch (x) { case 5: g = 5; break; case 6: g = 6; } }\n", {}, {"185 "}, {}},
        Shape{"goto_into_a_caseless_switch_keeps_it",
              "void f(int x) { goto in; switch (x) { in: g = 1; } }\n", {}, {"(leaf int [0] 1 0 0)"}, {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// One prototype: the parameter list text is pasted after "int f". codes gives what the shared rule
// is fed for each parameter, in order.
struct Prototype {
    const char* name;
    const char* params;
    std::vector<std::string> options;
    std::vector<uint8_t> codes;  // the file type codes of the parameters
    // Passed to the rule only. The list text writes the ellipsis itself.
    bool variadic = false;
};

class ArgumentRegisters : public testing::TestWithParam<Prototype> {};

// The parameters written as 217 records are those that toollib/ir's rule,
// which the generator follows for callers, puts in registers.
TEST_P(ArgumentRegisters, AgreeWithTheSharedRule) {
    const Prototype& c = GetParam();
    // struct s is declared so the struct case compiles. The body only returns 0, so the 217
    // records come from the parameters.
    Compiled r = compile(std::string("struct s { int a, b; };\nint f") + c.params + " { return 0; }\n", c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    // std::find compares whole strings, so "-fr" does not set single and "-f" does not set fr.
    bool fr = std::find(c.options.begin(), c.options.end(), "-fr") != c.options.end();
    bool single = std::find(c.options.begin(), c.options.end(), "-f") != c.options.end();
    // A new rule is built for each case and queried once per parameter, in declaration order.
    ir::ArgRegs rule(fr, single, c.variadic);
    // want counts the leading parameters the rule places in registers. The loop stops at the first
    // Stack place, so a later parameter is not counted even if the rule would give it a register.
    size_t want = 0;
    for (uint8_t code : c.codes) {
        if (rule.next(code).kind == ir::ArgPlace::Stack) break;
        ++want;
    }
    size_t got = 0;
    // Counts the 217 records that start a line after a newline, each search starting one past the
    // previous hit so none is counted twice.
    for (size_t at = r.text.find("\n217 "); at != std::string::npos; at = r.text.find("\n217 ", at + 1)) ++got;
    EXPECT_EQ(got, want) << r.text;
}

// Short names for the file type codes, to keep the table rows readable.
constexpr uint8_t I = ir::T_INT, D = ir::T_DOUBLE, S = ir::T_STRUCT, F = ir::T_FLOAT;

// Codes list what the rule is fed: floats are D where they are promoted and F under -f, where the
// double parameter is listed as F too. The old-style definition lists its declared types. The
// variadic case lists only its named int.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentRegisters,
    testing::Values(
        Prototype{"seven_ints_a_double_and_an_int", "(int a, int b, int c, int d, int e, int f, int g, double h, int i)", {},
                  {I, I, I, I, I, I, I, D, I}},
        Prototype{"a_struct_first", "(struct s v, int x)", {}, {S, I}},
        Prototype{"more_than_eight", "(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)", {},
                  {I, I, I, I, I, I, I, I, I, I}},
        Prototype{"floats_promoted_to_double", "(float a, float b, int c, float d)", {}, {D, D, I, D}},
        Prototype{"floats_single_with_f", "(float a, double b, int c)", {"-f"}, {F, F, I}},
        Prototype{"floats_in_float_registers_with_fr", "(double a, float b, double c, double d, double e, int x)", {"-fr"},
                  {D, D, D, D, D, I}},
        Prototype{"old_style", "(a, b, c) int a; double b; int c;", {}, {I, D, I}},
        Prototype{"variadic", "(int a, ...)", {}, {I}, true}),
    [](const testing::TestParamInfo<Prototype>& i) { return std::string(i.param.name); });

// Parameters on the stack are read where callers put the arguments: each
// in a slot of its size rounded up to 4 bytes, a 1-byte structure too (a
// char or short promoted to int is read at its low end, big-endian).
class StackParameters : public testing::TestWithParam<Shape> {};

TEST_P(StackParameters, AtTheCallersSlots) {
    // The prefix declares structures of 1, 3 and 6 bytes for the cases.
    checkshape(GetParam(), "struct tiny { char c; }; struct three { char a, b, c; }; struct six { short s[3]; };\n");
}

// two_one_byte_structures: x, y and l take 4-byte slots at 0, 4 and 8, for 12 bytes in all. In
// three_bytes_then_scalars, t fills 0..3 and t.b is at 1. The char c is promoted into 4..7 and
// read at its low end, 7. u is at 8, and the short s lies in 12..15 and is read at 14, for a total
// of 16. In six_bytes_between_ints, s is 6 bytes rounded to 8 at 4..11, so s.s[2] is at 4 + 4 = 8,
// b is at 12, and the total is 16.
INSTANTIATE_TEST_SUITE_P(
    Table, StackParameters,
    testing::Values(
        Shape{"two_one_byte_structures", "int f(struct tiny x, struct tiny y, int l) { return x.c + y.c + l; }", {},
              {"218 12\n", "(leaf char [0] 0 3 1)", "(leaf char [0] 4 3 1)", "(leaf int [0] 8 3 1)"}, {}},
        Shape{"three_bytes_then_scalars",
              "int f(struct three t, char c, struct tiny u, short s) { return t.b + c + u.c + s; }", {},
              {"218 16\n", "(leaf char [0] 1 3 1)", "(leaf char [0] 7 3 1)", "(leaf char [0] 8 3 1)",
               "(leaf short [0] 14 3 1)"},
              {}},
        Shape{"six_bytes_between_ints", "int f(int a, struct six s, int b) { return a + s.s[2] + b; }", {},
              {"218 16\n", "(leaf short [0] 8 3 1)", "(leaf int [0] 12 3 1)"}, {}}),
    [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

TEST(DataFlowWarnings, UsedBeforeSetAtWarningLevelOne) {
    const char* source =
        "int g(int);\n"
        "int f(int p, int c) {\n"
        "  int u, w = 0;\n"
        "  if (c) u = g(p); else w = g(c);\n"
        "  return u + w + p;\n"
        "}\n";
    // u is set only on the if branch and read after the if, so only u is reported. w is
    // initialized and p is a parameter.
    Compiled r = compile(source, {"-w1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("u used before set"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("w used before set"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("p used before set"), std::string::npos) << r.err;
    // no warnings asked for, or no data flow: silent
    EXPECT_EQ(compile(source).err.find("used before set"), std::string::npos);
    // With -ns there is no data flow to find the unset read, so the warning is not given.
    EXPECT_EQ(compile(source, {"-w1", "-ns"}).err.find("used before set"), std::string::npos);
}

TEST(DataFlowWarnings, ASetInBothBranchesOrBeforeALoopIsNotReported) {
    // a is set on both branches of the if. b is set before the loop and again inside the while
    // condition. Neither read can reach a point where the variable is unset.
    Compiled r = compile(
        "int g(int);\n"
        "int f(int n) { int a, b, i; if (n) a = 1; else a = 2; b = 0; for (i = 0; i < n; i++) b += a; "
        "while (n > 0 && (b = g(n)) > 3) n--; return a + b; }\n",
        {"-w1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("used before set"), std::string::npos) << r.err;
}

TEST(DataFlowSearch, ManyLocalsWithDisjointLivesAreDoneQuickly) {
    // 40 candidates: 32 tracked, each live in a stretch of its own
    std::string src = "void g(int);\nint f(int n) {\n";
    // Declares v0 to v39 with no initializers.
    for (int k = 0; k < 40; ++k) src += " int v" + std::to_string(k) + ";\n";
    // Each vk is set from n and passed to g right away, and never read again. Its life ends before
    // the next local is set, so all lives are disjoint.
    for (int k = 0; k < 40; ++k) src += " v" + std::to_string(k) + " = n + " + std::to_string(k) + "; g(v" + std::to_string(k) + ");\n";
    src += " return 0;\n}\n";
    // With -a2 these locals stay in the frame, where sharing shows up in the 129 record.
    Compiled r = compile(src, {"-a2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // n and 31 locals are tracked: the 31 share one slot, the 9 others keep their own
    EXPECT_NE(r.text.find("129 -40"), std::string::npos) << r.text.substr(0, 2000);
}

}  // namespace
