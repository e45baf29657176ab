// Declarations through the parser dump: specifiers and their combinations,
// declarators, prototypes, struct, union and enum layouts, placements and
// aliases, redeclarations, the end-of-unit pass, and the messages of bad
// declarations with their positions.
#include "harness.h"

namespace cpppctest {
namespace {

// One symbol's type line for a declaration, with options.
struct TypeCase {
    // Shown by PrintTo as the case's name in the test's failure output, in place of the whole
    // struct.
    std::string title;
    std::string source;
    // Command-line options passed to parsedump ahead of the source, such as -f, -u or -m0x3030.
    std::vector<std::string> options;
    // Symbol whose entry in the "symbols" section of the dump is looked up.
    std::string name;
    std::string type;  // the "type ..." line of the symbol
};

// GoogleTest calls this overload to print a parameter, so a failing case is named by its title
// alone.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.title; }

// Parameterized fixture: each TypeCase listed in the instantiation below runs the Dump test once.
class DeclaredType : public testing::TestWithParam<TypeCase> {};

TEST_P(DeclaredType, Dump) {
    Scratch s;
    const TypeCase& c = GetParam();
    // Runs the parser on the source in a scratch directory; status 0 means no error was reported,
    // and err holds any messages, shown when the check fails.
    RunResult r = parsedump(s, c.source, c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    // Asks entry for index 1 of the symbol's entry, the line holding its type, and compares it
    // with "type " plus the expected text; the source is printed on mismatch.
    EXPECT_EQ(entry(r.out, "symbols", c.name, 1), "type " + c.type) << c.source;
}

// Worked sizes: int a[2][3] is 2*3*4 = 24; int *a[4] holds four near pointers of 2 bytes, 8; S
// list[3] is 3*2 = 6; "abc" counts its terminating null, 4. In the cast bound, (unsigned char)-1
// is 255 and (char)300 keeps the low byte 44, so 255+44 = 299 and 299*4 = 1196. For the sizeof
// sum, R is 3 chars, one pad byte and a short, 6; so 6+2+2+4+2 = 16. Prototype lists end with a
// void entry unless they are empty or end in an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredType,
    testing::Values(
        TypeCase{"long long is long", "long long a;", {}, "a", "long (size 4, align 4)"},
        TypeCase{"unsigned long long", "unsigned long long a;", {}, "a", "unsigned long (size 4, align 4)"},
        TypeCase{"long double", "long double d;", {}, "d", "double (size 8, align 4)"},
        TypeCase{"double with -f", "double d;", {"-f"}, "d", "float (size 4, align 4)"},
        TypeCase{"plain char with -u", "char c;", {"-u"}, "c", "unsigned char (size 1, align 1)"},
        TypeCase{"signed char with -u", "signed char c;", {"-u"}, "c", "char (size 1, align 1)"},
        TypeCase{"short int", "unsigned short int s;", {}, "s", "unsigned short (size 2, align 2)"},
        TypeCase{"near pointer by default", "int *p;", {}, "p", "pointer 0x0000 to int (size 2, align 2)"},
        TypeCase{"tiny pointer", "char @tiny *p;", {}, "p", "pointer 0x1000 to char (size 1, align 1)"},
        TypeCase{"far pointer", "char @far *p;", {}, "p", "pointer 0x3000 to char (size 4, align 4)"},
        TypeCase{"model makes pointers far", "int *p;", {"-m0x3030"}, "p", "pointer 0x3000 to int (size 4, align 4)"},
        TypeCase{"const after the star", "const char * const p;", {}, "p", "pointer 0x8000 to char (size 2, align 2)"},
        TypeCase{"array of arrays", "int a[2][3];", {}, "a", "array[2] of array[3] of int (size 24, align 4)"},
        TypeCase{"array of pointers", "int *a[4];", {}, "a", "array[4] of pointer 0x0000 to int (size 8, align 2)"},
        TypeCase{"pointer to array", "int (*a)[5];", {}, "a", "pointer 0x0000 to array[5] of int (size 2, align 2)"},
        TypeCase{"pointer to function", "int (*f)(char);", {}, "f",
                 "pointer 0x0800 to function(char, void) returning int (size 2, align 2)"},
        TypeCase{"function returning pointer to array", "char (*(*f)(void))[5];", {}, "f",
                 "pointer 0x0800 to function(void, void) returning pointer 0x0000 to array[5] of char (size 2, align 2)"},
        TypeCase{"void prototype", "int f(void);", {}, "f", "function(void, void) returning int (size 0, align 4)"},
        TypeCase{"prototype end entry", "int f(int a, char *);", {}, "f",
                 "function(int a, pointer 0x0000 to char, void) returning int (size 0, align 4)"},
        TypeCase{"variadic prototype", "int f(int a, ...);", {}, "f", "function(int a) returning int (size 0, align 4)"},
        TypeCase{"empty list", "int f();", {}, "f", "function() returning int (size 0, align 4)"},
        TypeCase{"only an ellipsis", "int f(...);", {}, "f", "function() returning int (size 0, align 4)"},
        TypeCase{"array and function parameters", "void f(int a[], int g(void));", {}, "f",
                 "function(pointer 0x0000 to int a, pointer 0x0800 to function(void, void) returning int g, void) "
                 "returning void (size 0, align 4)"},
        TypeCase{"typedef of a pointer", "typedef char *S; S list[3];", {}, "list",
                 "array[3] of pointer 0x0000 to char (size 6, align 2)"},
        TypeCase{"extern array completed", "extern int a[]; int a[10];", {}, "a", "array[10] of int (size 40, align 4)"},
        TypeCase{"count from a brace initializer", "int a[] = { 1, 2, 3, };", {}, "a", "array[3] of int (size 12, align 4)"},
        TypeCase{"count from a string", "char s[] = \"abc\";", {}, "s", "array[4] of char (size 4, align 1)"},
        TypeCase{"prototype completes a declaration", "int f(); int f(int a);", {}, "f",
                 "function(int a, void) returning int (size 0, align 4)"},
        TypeCase{"layout check in C", "struct S { char a; int b : 3, c : 5; char d; };\n"
                                      "char k[sizeof(struct S) == 12 ? 1 : -1];", {}, "k",
                 "array[1] of char (size 1, align 1)"},
        TypeCase{"sizeof of objects and types",
                 "typedef struct { char c[3]; short s; } R; R r;\n"
                 "int n[sizeof r + sizeof r.s + sizeof(R *) + sizeof \"abc\" + sizeof(int (*)(void))];", {}, "n",
                 "array[16] of int (size 64, align 4)"},
        TypeCase{"casts in a bound", "int n[(unsigned char)-1 + (char)300];", {}, "n",
                 "array[299] of int (size 1196, align 4)"},
        TypeCase{"enumeration constant in a bound", "enum { N = 7 }; int n[N];", {}, "n", "array[7] of int (size 28, align 4)"}));

// The same source is parsed twice, so the branch chosen by sizeof(int *) shows which pointer size
// the #if evaluation used.
TEST(Conditionals, SeeDeclarations) {
    // #if takes the value of a file-level enumeration constant and sizes
    // types with the target's pointers.
    const char* source =
        "enum { NEG = -5, BIG = 70000 };\ntypedef struct { char c; short s; } R;\n"
        "#if NEG == -5 && NEG < 0 && BIG == 70000 && sizeof(R) == 4\nint constants;\n#endif\n"
        "#if sizeof(int *) == 2\nint nearpointers;\n#elif sizeof(int *) == 4\nint farpointers;\n#endif\n"
        "#if UNKNOWN == 0 && !defined UNKNOWN\nint names;\n#endif\n";
    Scratch s;
    // With default options pointers are 2 bytes, so nearpointers is declared, and R (char, one pad
    // byte, short) is 4; UNKNOWN is not a macro, so it counts as 0 and the third block is kept
    // too.
    RunResult r = parsedump(s, source);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(entry(r.out, "symbols", "constants"), "<constants not found>");
    EXPECT_NE(entry(r.out, "symbols", "nearpointers"), "<nearpointers not found>");
    EXPECT_NE(entry(r.out, "symbols", "names"), "<names not found>");
    // -m0x3030 makes pointers 4 bytes, as the "model makes pointers far" type case shows, so only
    // the #elif branch declares its symbol.
    r = parsedump(s, source, {"-m0x3030"});
    EXPECT_NE(entry(r.out, "symbols", "farpointers"), "<farpointers not found>");
    EXPECT_EQ(entry(r.out, "symbols", "nearpointers"), "<nearpointers not found>");
}

// Each enum's underlying type is the smallest one that holds its range: 0..200 fits unsigned char,
// -1..100 char, -1..200 needs short, 70000 unsigned long and -40000 long.
TEST(Enums, UnderlyingType) {
    const char* source =
        "enum A { A0, A1 = 200 };\nenum B { B0 = -1, B1 = 100 };\nenum C { C0 = -1, C1 = 200 };\n"
        "enum D { D0 = 70000 };\nenum E { E0 = -40000 };\nenum F { F0 = 65535 } f;\n";
    Scratch s;
    RunResult r = parsedump(s, source);
    EXPECT_EQ(r.status, 0) << r.err;
    // Lines of the "tags" section; each enum writes a header line naming its underlying type and
    // indented lines for its constants.
    std::vector<std::string> tags = section(r.out, "tags");
    // Captures tags by reference, so after tags is reassigned below the same lambda searches the
    // new section.
    auto has = [&](const std::string& l) { return std::find(tags.begin(), tags.end(), l) != tags.end(); };
    EXPECT_TRUE(has("enum A underlying unsigned char")) << r.out;
    EXPECT_TRUE(has("enum B underlying char"));
    EXPECT_TRUE(has("enum C underlying short"));
    EXPECT_TRUE(has("enum D underlying unsigned long"));
    EXPECT_TRUE(has("enum E underlying long"));
    EXPECT_TRUE(has("  C0 = -1"));
    // F's only constant is 65535, so the variable f of that enum takes 2 bytes.
    EXPECT_EQ(entry(r.out, "symbols", "f", 1), "type enum F (size 2, align 2)");
    EXPECT_EQ(entry(r.out, "symbols", "C1"), "C1 class 132 enum-constant flags 0x00000e attributes 0x0000 value 200 label 0")
        << "the last constant of its enum carries 0x8";

    // -ne gives every enum the underlying type int whatever its range; tags is refilled from this
    // run's dump before has is used again.
    r = parsedump(s, source, {"-ne"});
    tags = section(r.out, "tags");
    for (const char* e : {"A", "B", "C", "D", "E"})
        EXPECT_TRUE(has(std::string("enum ") + e + " underlying int")) << r.out;
}

// A struct's members: "name offset O [bits P width W] ...: type".
std::string membersof(const std::string& dump, const std::string& tag) {
    // Tag headers start at column 0 and their members are indented two spaces.
    std::vector<std::string> tags = section(dump, "tags");
    std::string out;
    bool inside = false;
    for (const std::string& l : tags) {
        // A header line decides whether the following members belong to the wanted tag; matching
        // on the tag plus a space keeps "struct S" from matching a tag such as "struct SS".
        if (l[0] != ' ') {
            inside = l.rfind(tag + " ", 0) == 0;
            if (inside) out += l + "\n";
            continue;
        }
        if (!inside) continue;
        // Drops the two-space indent of a member line.
        std::string m = l.substr(2);
        // Cuts the middle of the line from " flags " up to ": ", so "f offset 0 flags 0x100004
        // attributes 0x0000: float" becomes "f offset 0: float"; a bit-field's "bits P width W"
        // comes before flags and is kept.
        size_t flags = m.find(" flags ");
        size_t colon = m.find(": ", flags);
        out += m.substr(0, flags) + m.substr(colon) + "\n";
    }
    return out;
}

// One struct or union layout case; the expected layout is the tag's header line followed by its
// members as membersof shortens them.
struct LayoutCase {
    std::string title;
    std::string source;
    std::vector<std::string> options;
    // Tag header to pick out of the dump, such as "struct S" or "union U".
    std::string tag;
    std::string layout;
};

// Names the case by its title in GoogleTest output, as for TypeCase.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.title; }

class Layouts : public testing::TestWithParam<LayoutCase> {};

// Runs each LayoutCase and compares the shortened member list of its tag.
TEST_P(Layouts, Members) {
    Scratch s;
    const LayoutCase& c = GetParam();
    RunResult r = parsedump(s, c.source, c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(membersof(r.out, c.tag), c.layout) << c.source;
}

// Shared by the default and -rb cases so the two bit orders are checked on the same struct.
const char* const kBitStruct = "struct S { char a; int b : 3; int c : 5; char d; };";
// Its union has no member name, so i and f are listed directly among S's members.
const char* const kAnonUnion = "struct S { union { int i; float f; }; int k; };";

// Worked layouts: b fills bits 0..2 and c bits 3..7 of one int at offset 4; with -rb they count
// from the top, 32-3 = 29 and 29-5 = 24. In struct C, b needs 6 bits but only 5 remain after a's
// 3, so it starts a new char at offset 1. Q is 1+1 pad+2+1 = 5, rounded to 6 by align 2. The
// union's 5-byte array rounds up to 6. Packed P is 1+4+2 = 7 with no padding. In O, i (size 4,
// align 2) sits at 2 and b at 6, rounded to 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    testing::Values(
        LayoutCase{"bit-fields share an int unit", kBitStruct, {}, "struct S",
                   "struct S size 12 align 4\na offset 0: char\nb offset 4 bits 0 width 3: bit-field of int unit at 0 width 3\n"
                   "c offset 4 bits 3 width 5: bit-field of int unit at 3 width 5\nd offset 8: char\n"},
        LayoutCase{"reversed bit-fields", kBitStruct, {"-rb"}, "struct S",
                   "struct S size 12 align 4\na offset 0: char\nb offset 4 bits 29 width 3: bit-field of int unit at 29 width 3\n"
                   "c offset 4 bits 24 width 5: bit-field of int unit at 24 width 5\nd offset 8: char\n"},
        LayoutCase{"zero width starts a new unit", "struct Z { int a : 3; int : 0; int b : 2; };", {}, "struct Z",
                   "struct Z size 8 align 4\na offset 0 bits 0 width 3: bit-field of int unit at 0 width 3\n"
                   "b offset 4 bits 0 width 2: bit-field of int unit at 0 width 2\n"},
        LayoutCase{"char and short units", "struct C { char a : 3; char b : 6; short c : 9; long d : 1; };", {}, "struct C",
                   "struct C size 8 align 4\na offset 0 bits 0 width 3: bit-field of char unit at 0 width 3\n"
                   "b offset 1 bits 0 width 6: bit-field of char unit at 0 width 6\n"
                   "c offset 2 bits 0 width 9: bit-field of short unit at 0 width 9\n"
                   "d offset 4 bits 0 width 1: bit-field of int unit at 0 width 1\n"},
        LayoutCase{"packed struct", "@packed struct P { char c; int i; short s; };", {}, "struct P",
                   "struct P size 7 align 4\nc offset 0: char\ni offset 1: int\ns offset 5: short\n"},
        LayoutCase{"padding and rounding", "struct Q { char c; short s; char d; };", {}, "struct Q",
                   "struct Q size 6 align 2\nc offset 0: char\ns offset 2: short\nd offset 4: char\n"},
        LayoutCase{"union takes the largest member", "union U { char c[5]; short s; };", {}, "union U",
                   "union U size 6 align 2\nc offset 0: array[5] of char\ns offset 0: short\n"},
        LayoutCase{"anonymous union", kAnonUnion, {}, "struct S",
                   "struct S size 8 align 4\ni offset 0: int\nf offset 0: float\nk offset 4: int\n"},
        LayoutCase{"anonymous union with -sa", std::string(kAnonUnion) + " int d;", {"-sa"}, "struct S", "struct S size 4 align 4\nk offset 0: int\n"},
        LayoutCase{"nested struct", "struct I { char c; short s; }; struct O { char a; struct I i; char b; };", {}, "struct O",
                   "struct O size 8 align 2\na offset 0: char\ni offset 2: struct I\nb offset 6: char\n"}));

// Both members of the anonymous union sit at offset 0; the later one, f, differs from i only by
// the 0x100000 bit of its flags.
TEST(Layouts, SharedStorageFlag) {
    Scratch s;
    RunResult r = parsedump(s, kAnonUnion);
    EXPECT_EQ(entry(r.out, "tags", "f"), "f offset 0 flags 0x100004 attributes 0x0000: float");
    EXPECT_EQ(entry(r.out, "tags", "i"), "i offset 0 flags 0x000004 attributes 0x0000: int");
}

// With -c99 a trailing array without a size takes no room: F is just its int, 4 bytes, and data
// starts at offset 4.
TEST(Layouts, FlexibleArrayMember) {
    Scratch s;
    RunResult r = parsedump(s, "struct F { int n; char data[]; };", {"-c99"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(membersof(r.out, "struct F"), "struct F size 4 align 4\nn offset 0: int\ndata offset 4: array[] of char\n");
    // A struct whose only member is the flexible array, and one whose flexible array is followed
    // by another member, are each refused at the array's declarator.
    r = parsedump(s, "struct F { char data[]; };\nstruct G { int n; char d[]; int m; };", {"-c99"});
    EXPECT_EQ(r.err, "#error cpppc t.c:1(21) invalid flexible array usage\n#error cpppc t.c:2(32) invalid flexible array usage\n");
}

// A placement gives a symbol a fixed address, either a constant or an expression over another
// placed symbol.
TEST(Placements, AddressesAndAliases) {
    Scratch s;
    RunResult r = parsedump(s,
                            "int x @ 0x1000;\nint y @ x;\nint z @ (char *) 0x2000;\nchar buf[16] @ 0x3000;\n"
                            "char w @ buf + 4;\nint v @ &x + 2;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Pulls the number between " value " (7 characters) and " label" out of the symbol's dump
    // line.
    auto value = [&](const std::string& n) {
        std::string l = entry(r.out, "symbols", n);
        return l.substr(l.find(" value ") + 7, l.find(" label") - l.find(" value ") - 7);
    };
    EXPECT_EQ(value("x"), "4096");
    EXPECT_EQ(value("y"), "4096");
    EXPECT_EQ(value("z"), "8192");
    // buf is placed at 0x3000 = 12288, and w at buf + 4 is 12288 + 4 = 12292.
    EXPECT_EQ(value("w"), "12292") << "the offset after the placed symbol counts";
    // &x + 2 steps two ints of 4 bytes from 4096, giving 4104.
    EXPECT_EQ(value("v"), "4104") << "an address steps by its element size";
    // The placed symbol's line shows the class with its name, "class 5 placed".
    EXPECT_NE(entry(r.out, "symbols", "w").find("class 5 placed"), std::string::npos);
    // Each placed symbol gets only a data label, in source order, and the list ends with the
    // literals.
    std::vector<std::string> w = section(r.out, "writer");
    std::vector<std::string> want = {"putdatalabel x", "putdatalabel y", "putdatalabel z", "putdatalabel buf",
                                     "putdatalabel w", "putdatalabel v", "putliterals"};
    EXPECT_EQ(w, want) << "placements are written at once and get no definition record";
}

// A placement is a conditional expression: an '=' after it starts an
// initializer, which a placed object cannot have (it has no storage of its
// own); a conditional is read whole.
TEST(Placements, AnInitializerAfterThePlacement) {
    // Message columns count from 0; a "+N" suffix gives the length of the marked text, here
    // absent.
    Scratch s;
    // Inside a function the initializer of a placed local is refused.
    RunResult r = parsedump(s, "int f(void) { int x @ 0x100 = 1; return x; }\n");
    EXPECT_EQ(r.err, "#error cpppc t.c:1(28) invalid local initialization\n");
    // At file level the placement 0x100 is read and the '=' after it is taken as a missing ';';
    // the conditional on the next line is read whole.
    r = parsedump(s, "int x @ 0x100 = 1;\nint y @ 1 ? 0x200 : 0x300;\nint z;\n");
    // Column 8 with length 5 marks the placement text 0x100.
    EXPECT_EQ(r.err, "#error cpppc t.c:1(8+5) missing ;\n");
    std::string y = entry(r.out, "symbols", "y");
    // 1 ? 0x200 : 0x300 picks 0x200, which is 512.
    EXPECT_NE(y.find(" value 512 "), std::string::npos) << y;
    // Parsing goes on after the missing ';', so z still gets an entry.
    EXPECT_NE(entry(r.out, "symbols", "z"), "") << "the declarations after it are read";
}

// The end of the unit: tentative definitions newest first with the odd byte
// filled, statics only when used (or with -ku), definitions and references.
TEST(EndUnit, OddBytesAreFilled) {
    // Each tentative definition here is written at the end with a label, a reserve, the end of
    // data and a definition record.
    Scratch s;
    // Three bytes of three leave an odd offset, so the one-byte char one follows it before the
    // four-byte int four.
    RunResult r = parsedump(s, "char one;\nint four;\nchar three[3];\n");
    std::vector<std::string> want = {"putdatalabel three", "putreserve 3", "putenddata", "putdef three 1",
                                     "putdatalabel one",   "putreserve 1", "putenddata", "putdef one 1",
                                     "putdatalabel four",  "putreserve 4", "putenddata", "putdef four 1",
                                     "putliterals"};
    EXPECT_EQ(section(r.out, "writer"), want);
}

// Only what the unit uses or defines reaches the writer: the unused static and the extern nobody
// reads get nothing, and the undefined prototype f gets nothing.
TEST(EndUnit, UnusedStaticsAndReferences) {
    Scratch s;
    const char* source =
        "static int unused;\nstatic int used;\nextern int ext;\nextern int extused;\nint f(void);\n"
        "int g(void) { return used + extused; }\n";
    // g's body reads used and extused; used is written out as a static object of 4 bytes, extused
    // only as a reference record.
    RunResult r = parsedump(s, source);
    EXPECT_EQ(r.status, 0) << r.err;
    // the function's own record (134) comes first, with its body
    std::vector<std::string> want = {"putdef g 2048", "putdef g 1", "putdef extused 0", "putdatalabel used", "putreserve 4", "putenddata",
                                     "putliterals"};
    // Compares the writer lines in order.
    EXPECT_EQ(section(r.out, "writer"), want);
    // -ku keeps unused statics, so unused gets a data label too.
    r = parsedump(s, source, {"-ku"});
    std::vector<std::string> w = section(r.out, "writer");
    EXPECT_NE(std::find(w.begin(), w.end(), "putdatalabel unused"), w.end()) << r.out;
}

TEST(EndUnit, Messages) {
    Scratch s;
    // f is declared static, used through p and never defined, so it draws an error; g is declared
    // static but unused, so it draws none; a[] never gets a size.
    RunResult r = parsedump(s, "static void f(void);\nvoid (*p)(void) = f;\nstatic void g(void);\nint a[];\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:4 array size unknown a\n#error cpppc t.c:4 static function f undefined\n");
    // m has no declaration, so the bound is not constant, the array has no size, and m is reported
    // as undefined after the other two messages.
    r = parsedump(s, "int n[m + 1];\n");
    EXPECT_EQ(r.err,
              "#error cpppc t.c:1(10) invalid constant expression\n#error cpppc t.c:1 array size unknown n\n"
              "#error cpppc t.c:1(6) m undefined\n");
    // names used and never declared: a block's at its end, the heaviest
    // first (a loop's use weighs more), of equal weight the newest first;
    // the file's at the unit's end, newest first
    r = parsedump(s, "int *p1 = &u1;\nint *p2 = &u2;\nint f(int k) { if (k) return a3; while (k--) b3++; return c3; }\n");
    // b3 is used in the loop and weighs most, so it comes first; a3 and c3 weigh the same and the
    // newer c3 comes first; then the file's u2 before u1.
    EXPECT_EQ(r.err,
              "#error cpppc t.c:3(45+2) b3 undefined\n#error cpppc t.c:3(58+2) c3 undefined\n"
              "#error cpppc t.c:3(29+2) a3 undefined\n#error cpppc t.c:2(11+2) u2 undefined\n"
              "#error cpppc t.c:1(11+2) u1 undefined\n");
    // an address taken before any declaration names an external object: a
    // static defined later is not it (declared static first, it is)
    r = parsedump(s, "int *p = &g;\nstatic int g = 1;\n");
    // The address of g is taken before any declaration, so it names an external g, which the later
    // static does not define.
    EXPECT_EQ(r.err, "#error cpppc t.c:1(10) g undefined\n");
    // With static int g declared first, &g names that static and the later definition completes
    // it.
    r = parsedump(s, "static int g;\nint *p = &g;\nstatic int g = 1;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // a block's extern of a name whose static is in sight names the static
    r = parsedump(s, "static float g;\nint f(void) { extern float g; return g > 0; }\nstatic float g = 1;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // An extern in a block and an implicit call to h, both defined later with external linkage,
    // are accepted.
    r = parsedump(s, "int f(void) { extern double g; return h() + (g > 0); }\ndouble g = 1;\nint h(void) { return 2; }\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Under -sa a unit with one object declaration passes.
    r = parsedump(s, "int x;\n", {"-sa"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The same option refuses a unit that declares no object, only an extern, a prototype and a
    // typedef, reporting at its last line.
    r = parsedump(s, "extern int x;\nint f(void);\ntypedef int t;\n", {"-sa"});
    EXPECT_EQ(r.err, "#error cpppc t.c:3 missing object declaration\n");
}

// Bad declarations: the message at its place, status 1, no output file.
struct BadCase {
    // Text written to t.c before the run.
    std::string source;
    // The whole expected error output, every message ending in a newline.
    std::string err;
    // Options placed before the output arguments; most cases use none.
    std::vector<std::string> options = {};
};

// Names the case by its source in GoogleTest output.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.source; }

// Parameterized fixture running each BadCase through the full command, not through parsedump.
class BadDeclarations : public testing::TestWithParam<BadCase> {};

TEST_P(BadDeclarations, Reported) {
    Scratch s;
    const BadCase& c = GetParam();
    // The file name t.c appears in each expected message.
    s.write("t.c", c.source);
    std::vector<std::string> args = c.options;
    // Appends the output path and the source file after any options, so an option such as -csb
    // still precedes them.
    args.insert(args.end(), {"-o", "t.ir", "t.c"});
    // Runs the compiler itself, so the check below can see whether an output file was made.
    RunResult r = runcpppc(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err) << c.source;
    // The intermediate file is checked by name inside the scratch directory.
    EXPECT_FALSE(s.exists("t.ir")) << "a run with errors leaves no intermediate file";
}

// Worked sizes: int a[65536][65536] is 2^16*2^16*4 = 2^34 bytes, past 32 bits; int x[1073741824]
// alone is 2^32. With x[1073741823] (2^32-4 bytes) y ends exactly at 2^32, so z is refused.
// Positions count from column 0, so in "int int x;" the second int is 4+3. A block that first
// declares a name external makes a later file-level static of it a redeclaration.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDeclarations,
    testing::Values(
        BadCase{"int int x;", "#error cpppc t.c:1(4+3) repeated type specifier\n"},
        BadCase{"short long x;", "#error cpppc t.c:1(6+4) illegal combination of type specifiers\n"},
        BadCase{"long long long x;", "#error cpppc t.c:1(10+4) illegal combination of type specifiers\n"},
        // a block that names a function or object external before any
        // file-level declaration: a static of the name later is no
        // declaration of it (gcc refuses these too)
        BadCase{"int f(void) { return h(); }\nstatic int h(void) { return 7; }", "#error cpppc t.c:2(11) redeclared external h\n"},
        BadCase{"int f(void) { int (*p)() = 0; if (p) return h(1); return 0; }\nstatic int h(int x) { return x; }",
                "#error cpppc t.c:2(11) redeclared external h\n"},
        BadCase{"int f(void) { extern int g; return g; }\nstatic int g = 5;", "#error cpppc t.c:2(11) redeclared external g\n"},
        BadCase{"int f(void) { extern float g[]; return g[1] > 0; }\nstatic float g[2];", "#error cpppc t.c:2(13) redeclared external g\n"},
        BadCase{"int f(void) { extern double g; double *p = &g; return *p > 1; }\nstatic double g = 2;",
                "#error cpppc t.c:2(14) redeclared external g\n"},
        BadCase{"int f(void) { int h(void); int (*p)(void) = h; return p(); }\nstatic int h(void) { return 7; }",
                "#error cpppc t.c:2(11) redeclared external h\n"},
        BadCase{"int f(void) { extern int h(void); return h(); }\nstatic int h(void);\nstatic int h(void) { return 7; }",
                "#error cpppc t.c:2(11) redeclared external h\n"},
        BadCase{"int f(void) { extern int g; return g; }\nint g;\nstatic int g;", "#error cpppc t.c:3(11) redeclared external g\n"},
        // a local of the name hides the file's static: the block's extern
        // would be external (gcc refuses it too)
        BadCase{"static int g;\nint f(void) { int g = 1; { extern int g; return g; } }",
                "#error cpppc t.c:2(38) redeclared external g\n"},
        // a function the same: one message, the call not refused again (gcc
        // takes the file's function unoptimized and an external one
        // optimized: C leaves it undefined)
        BadCase{"static int h(void) { return 7; }\nint f(void) { int h = 1; { extern int h(void); return h(); } }",
                "#error cpppc t.c:2(44) redeclared external h\n"},
        BadCase{"static int h(void);\nint f(int h) { { extern int h(void); return h(); } }\nstatic int h(void) { return 7; }",
                "#error cpppc t.c:2(34) redeclared external h\n"},
        BadCase{"extern static int x;", "#error cpppc t.c:1(7+6) invalid storage class\n"},
        BadCase{"auto int x;", "#error cpppc t.c:1(0+4) illegal storage class\n"},
        BadCase{"const const int x;", "#error cpppc t.c:1(6+5) repeated type qualifier\n"},
        BadCase{"int * const const p;", "#error cpppc t.c:1(12+5) repeated type qualifier\n"},
        BadCase{"typedef const int C;\nconst C x;", "#error cpppc t.c:2(6) repeated type qualifier\n"},
        BadCase{"struct S { int a; };\nstruct S { int b; };", "#error cpppc t.c:2(7) redefined tag name S\n"},
        BadCase{"struct S { int a; };\nunion S u;",
                "#error cpppc t.c:2(6) redefined tag type S\n#error cpppc t.c:2 struct/union size unknown\n"},
        BadCase{"struct;", "#error cpppc t.c:1(0+6) incomplete type\n"},
        BadCase{"int x;\nchar x;", "#error cpppc t.c:2(5) redeclared external x\n"},
        BadCase{"int x;\nstatic int x;", "#error cpppc t.c:2(11) redeclared external x\n"},
        BadCase{"int f();\nint f(char c);", "#error cpppc t.c:2(4) redeclared external f\n"},
        BadCase{"extern struct { int a; } v;\nextern struct { int a; } v;", "#error cpppc t.c:2(25) redeclared external v\n"},
        BadCase{"typedef int T;\nint T;", "#error cpppc t.c:2(4) redeclared typedef T\n"},
        BadCase{"int y @ 16;\nint y;", "#error cpppc t.c:2(4) redeclared localized y\n"},
        BadCase{"int a;\nint b @ a;", "#error cpppc t.c:2(8) bad alias expression\n"},
        BadCase{"int a @ 16;\nint b @ a * 2;", "#error cpppc t.c:2(12) bad alias expression\n"},
        BadCase{"int a @;", "#error cpppc t.c:1(6) bad alias expression\n"},
        BadCase{"int a[0];", "#error cpppc t.c:1(6) invalid array dimension\n#error cpppc t.c:1 array size unknown a\n"},
        BadCase{"int f(void)[3];", "#error cpppc t.c:1(13) invalid function return type\n"},
        BadCase{"int a[3](void);", "#error cpppc t.c:1(13) invalid array type\n#error cpppc t.c:1 size unknown\n"},
        BadCase{"int f(int, void);", "#error cpppc t.c:1(11+4) bad void argument\n"},
        BadCase{"int f(int a, int a);", "#error cpppc t.c:1(17) redeclared proto argument a\n"},
        BadCase{"int f(int a, b);", "#error cpppc t.c:1(11) bad proto argument type\n"},
        BadCase{"int g(a, b);", "#error cpppc t.c:1(10) useless argument list\n"},
        BadCase{"enum E { A, A };", "#error cpppc t.c:1(12) redeclared enum member A\n"},
        BadCase{"enum E { A, };", "#error cpppc t.c:1(10) missing enumeration member\n"},
        BadCase{"enum E { A B };", "#error cpppc t.c:1(9) missing } in enum definition\n#error cpppc t.c:1(11) missing ;\n"},
        BadCase{"enum E e;", "#error cpppc t.c:1(5) undefined enum type\n#error cpppc t.c:1 enum size unknown\n"},
        BadCase{"struct T { int a; struct T t; };", "#error cpppc t.c:1(27) embedded usage of tag name T\n"},
        BadCase{"struct T { int a; int a; };", "#error cpppc t.c:1(22) redefined member a\n"},
        BadCase{"struct T { static int a; };", "#error cpppc t.c:1(11+6) unexpected storage class\n"},
        BadCase{"struct T { int a : 33; };", "#error cpppc t.c:1(19+2) invalid bitfield size\n#error cpppc t.c:1(23) missing member declaration\n"},
        BadCase{"struct T { float a : 3; };", "#error cpppc t.c:1(21) invalid bitfield type\n#error cpppc t.c:1(24) missing member declaration\n"},
        BadCase{"struct T { signed a : 3; };", "#error cpppc t.c:1(11+6) signed bitfield not supported\n", {"-csb"}},
        BadCase{"struct T { int a };", "#error cpppc t.c:1(15) missing ; in member definition\n"},
        BadCase{"struct T { };", "#error cpppc t.c:1(11) missing member declaration\n"},
        BadCase{"void v;", "#error cpppc t.c:1(5) invalid void declaration\n"},
        BadCase{"int;", "#error cpppc t.c:1(0+3) incomplete declaration\n"},
        BadCase{"int x = 1;\nint x = 2;", "#error cpppc t.c:2(6) redeclared external x\n"},
        BadCase{"int x int y;", "#error cpppc t.c:1(4) missing ;\n"},
        BadCase{"typedef int F(void);\nF f { }", "#error cpppc t.c:2(6) invalid function declaration\n"},
        BadCase{"int f(void) { }\nint f(void) { }", "#error cpppc t.c:2(12) redeclared function f\n"},
        // a body for the tag inside its own definition
        BadCase{"struct B { struct B { int b; } s; };", "#error cpppc t.c:1(18) redefined tag name B\n"},
        BadCase{"struct B { int a; struct C { struct B { int b; } s; } c; };",
                "#error cpppc t.c:1(36) redefined tag name B\n"},
        // sizes and offsets past the target's 32 bits
        BadCase{"struct S { int x[1073741824]; int y; } s;", "#error cpppc t.c:1(27) array too large\n"},
        BadCase{"int a[65536][65536];", "#error cpppc t.c:1(18) array too large\n"},
        BadCase{"typedef int T[65536];\nT a[65536];", "#error cpppc t.c:2(9) array too large\n"},
        BadCase{"struct S { int x[1073741823]; int y; int z; } s;", "#error cpppc t.c:1(34) structure too large\n"},
        BadCase{"struct S { char x[0x7FFFFFFF]; char y[0x7FFFFFFE]; int w; } s;",
                "#error cpppc t.c:1(55) structure too large\n"},
        BadCase{"struct S { char x[0x7FFFFFFF]; char y[0x7FFFFFFF]; char z; int w : 3; } s;",
                "#error cpppc t.c:1(67) structure too large\n"},
        BadCase{"struct S { int w; char x[0x7FFFFFFF]; char y[0x7FFFFFFA]; } s;",
                "#error cpppc t.c:1(58) structure too large\n"},
        // (the stored array is read: an array that nothing reads takes no room)
        BadCase{"char f(void) { char a[0x7FFFFFFF]; char b[0x7FFFFFFF]; a[0] = b[0]; return a[1]; }",
                "#error cpppc t.c:1(81) frame too large\n"},
        BadCase{"struct S { char x[0x7FFFFFFF]; };\nvoid f(struct S a, struct S b) { }",
                "#error cpppc t.c:2(31) frame too large\n"},
        BadCase{"@far @near int x;", "#error cpppc t.c:1(6+4) ambiguous space modifier\n"},
        BadCase{"int @ 3 x;", "#error cpppc t.c:1(4) bad space modifier\n"},
        BadCase{"@far int x;\n@near int x;", "#error cpppc t.c:2(10) space attribute conflict\n"}));

// -w1 turns on the warnings for a declaration with no type specifier, one for a file-level object
// and one for a struct member.
TEST(Warnings, ImplicitInt) {
    Scratch s;
    // Warnings leave the status at 0.
    RunResult r = parsedump(s, "x;\nstruct S { y; } s;\n", {"-w1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "#warning cpppc t.c:1(0) implicit int type in global declaration\n"
              "#warning cpppc t.c:2(11) implicit int type in struct/union declaration\n");
}

// Bit-fields are unsigned: "signed" written on one is shown at every
// warning level, also when warnings are off (an error with -csb); on other
// members it says nothing.
TEST(Warnings, SignedBitfieldAtEveryLevel) {
    // Each run below uses a fresh parse of the same source.
    Scratch s;
    // Only a and f are signed bit-fields: one "signed" covers both a and b, so one warning is
    // given for it, c and e have no "signed", and d is not a bit-field.
    const char* source = "struct S { signed a : 3, b : 4; int c : 2; signed char d; unsigned e : 1; signed int f : 7; } s;\n";
    // Column 11 is the "signed" before a, column 74 the one before int f; each is 6 characters
    // long.
    const char* want = "#warning cpppc t.c:1(11+6) signed bitfield taken as unsigned\n"
                       "#warning cpppc t.c:1(74+6) signed bitfield taken as unsigned\n";
    // No options, -w1 and -w7 must all give the same two warnings.
    for (std::vector<std::string> options : {std::vector<std::string>{}, {"-w1"}, {"-w7"}}) {
        RunResult r = parsedump(s, source, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, want) << (options.empty() ? "" : options[0]);
        // a's member line matches that of an unsigned 3-bit field declared in a separate parse.
        EXPECT_EQ(entry(r.out, "tags", "a"), entry(parsedump(s, "struct S { unsigned a : 3; } s;\n").out, "tags", "a"));
    }
    // With -csb, a source with no signed bit-field draws no message at all.
    RunResult r = parsedump(s, "struct S { signed char d; int e : 2; } s;\n", {"-csb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A block's declaration without parameters of a function defined old
// style takes the definition's names without having written them.
TEST(Declarations, BlockRedeclarationOfAnOldStyleFunction) {
    // g is defined old style with a parameter named a.
    Scratch s;
    // The block's parameterless redeclaration of g is accepted and the call g(1) passes.
    RunResult r = parsedump(s, "int g(a) int a; { return a; }\nint main(void) { int g(); return g(1); }\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // A block declaration that writes its own parameter names without types is refused at the
    // list.
    r = parsedump(s, "int g(a) int a; { return a; }\nint main(void) { int g(b); return g(1); }\n");
    EXPECT_EQ(r.err, "#error cpppc t.c:2(24) useless argument list\n");
}

// With -c99 inline is accepted on a static function but refused on an object.
TEST(Declarations, InlineWithC99) {
    Scratch s;
    // The error does not stop the dump, so f's entry is still checked after it.
    RunResult r = parsedump(s, "static inline int f(int a) { return a; }\ninline int g;\n", {"-c99"});
    EXPECT_EQ(r.err, "#error cpppc t.c:2(11) invalid inline specifier\n");
    EXPECT_EQ(entry(r.out, "symbols", "f"), "f class 0 none flags 0x000824 attributes 0x0a00 value 0 label 0");
}

// Declarators and nested structs deep past the parser's bound are refused, and parsing goes on
// with the next declaration.
TEST(Declarations, DeepNestingIsBounded) {
    Scratch s;
    // 150 parentheses around x; the message's column 103 is the hundredth '(' since the first is
    // at column 4.
    std::string source = "int " + std::string(150, '(') + "x" + std::string(150, ')') + ";\nint after;\n";
    source += "struct A { ";
    for (int i = 0; i < 150; ++i) source += "struct { ";
    source += "int a; ";
    for (int i = 0; i < 150; ++i) source += "} m; ";
    source += "};\nint last;\n";
    RunResult r = parsedump(s, source);
    EXPECT_EQ(r.status, 1);
    // The first message must be this one, found at position 0 of the error output.
    EXPECT_EQ(r.err.rfind("#error cpppc t.c:1(103) declaration too complex\n", 0), 0u) << r.err;
    // The struct's message is searched anywhere in the output, since other messages may come
    // between.
    EXPECT_NE(r.err.find("t.c:3(909) declaration too complex"), std::string::npos) << r.err;
    // after and last are declared after each refused declaration, so both still appear in the
    // symbols.
    EXPECT_NE(entry(r.out, "symbols", "after"), "<after not found>");
    EXPECT_NE(entry(r.out, "symbols", "last"), "<last not found>");
}

// Offsets stop at the target's 32 bits: what passes them is refused.
TEST(Declarations, OffsetsPast32BitsRefused) {
    // c fills 2^31-1 bytes and i is aligned up to 2^31; d then ends at 2147483652 + 2147483647,
    // past 2^32.
    Scratch s;
    // Column 55 is the ']' closing d's bound.
    RunResult r = parsedump(s, "struct W { char c[2147483647]; int i; char d[2147483647]; int j; } w;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:1(55) structure too large\n");
    // i's offset 2147483648 is still recorded before d is refused.
    EXPECT_EQ(entry(r.out, "tags", "i"), "i offset 2147483648 flags 0x000004 attributes 0x0000: int");
}

// The check runs inside the front end through a callback, not by reading a dump.
TEST(Declarations, FileList) {
    // Definitions, placements and bodies are listed for the file's debug
    // records, once each; declarations are not.
    Scratch s;
    // The header declares one object so the list shows a file other than t.c.
    s.write("h.h", "int inheader;\n");
    // e is only declared and d is defined twice; the expected list has one d and no e.
    s.write("t.c", "#include \"h.h\"\nextern int e;\nint d;\nint d;\nint p @ 4;\nint f(void) { return 0; }\n");
    std::vector<std::string> listed;
    // nooutput keeps the run from writing any output file.
    cpppc::RunHooks hooks;
    hooks.nooutput = true;
    // Called with the parser once the unit is done; it walks each source file's symbol chain with
    // nextfilesym until null and records "file:name".
    hooks.atend = [&](cpppc::Parser& P) {
        for (const cpppc::SourceFile& f : P.src.files)
            for (cpppc::Symbol* x = f.syms; x; x = cpppc::nextfilesym(x))
                listed.push_back(f.name + ":" + std::string(cpppc::nametext(x->name), cpppc::namelength(x->name)));
    };
    std::string a0 = "cpppc", a1 = "t.c";
    // argv ends in a null pointer after its two arguments, and argc is given as 2.
    char* argv[] = {a0.data(), a1.data(), nullptr};
    // Clears the shared tool state before running the front end in this process.
    tl::resettoolcontext();
    // runmain wraps the call, and the front end must return 0.
    EXPECT_EQ(tl::runmain([&] { return cpppc::runfront(2, argv, hooks); }), 0);
    // t.c's symbols come first, in declaration order, then the header's.
    std::vector<std::string> want = {"t.c:d", "t.c:p", "t.c:f", "h.h:inheader"};
    EXPECT_EQ(listed, want);
}

}  // namespace
}  // namespace cpppctest
