/*
 * Tests the program symbol table. Its list keeps ordinary symbols in ascending value, with equal
 * values in definition order, and dot symbols take no part in that order or in symbelow. The tests
 * cover value lookups (symbelow, symat), name lookup (rensym), replacement on redefinition,
 * deletion, batch loading with defsyms, and the .time/.xtime/.nbins/.btime counters and .vle value
 * bound into the table with onbind announcing changes. The randomized tests compare the table's
 * order and every lookup with a plain model after each change.
 */
#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

class Symbols : public VekTest {
protected:
    // Walks the list from head through next, giving the names in list order.
    static std::vector<std::string> order() {
        std::vector<std::string> names;
        for (vek::ProgramSymbol* s = vek::symtab().head; s; s = s->next) names.emplace_back(s->name());
        return names;
    }
};

// symbelow returns the first symbol at exactly the probe ("a", not "b", at 0x100). Otherwise it
// returns the last one below ("b" for 0x180), and null below the lowest value.
TEST_F(Symbols, AscendingOrderEqualValuesInDefinitionOrder) {
    vek::defsym("a", 0x100);
    vek::defsym("b", 0x100);
    vek::defsym("c", 0x80);
    vek::defsym("d", 0x200);
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(vek::symbelow(0x100)->name(), "a");
    EXPECT_EQ(vek::symbelow(0x180)->name(), "b");
    EXPECT_EQ(vek::symbelow(0x7F), nullptr);
    EXPECT_EQ(vek::symbelow(0xFFFFFFFF)->name(), "d");
}

// .time at 5 is skipped: probes 5 and 6 both give y at 4. The loop checks that ordinary symbols
// ascend wherever dot symbols sit.
TEST_F(Symbols, DotSymbolsTakeNoPartInOrderOrLookup) {
    vek::defsym("x", 3);
    vek::defsym(".time", 5);
    vek::defsym("y", 4);
    vek::defsym("z", 9);
    EXPECT_EQ(vek::symbelow(4)->name(), "y");
    EXPECT_EQ(vek::symbelow(6)->name(), "y");
    EXPECT_EQ(vek::symbelow(5)->name(), "y");
    for (vek::ProgramSymbol* s = vek::symtab().head; s; s = s->next) {
        if (s->name()[0] == '.') continue;
        for (vek::ProgramSymbol* t = s->next; t; t = t->next)
            if (t->name()[0] != '.') {
                EXPECT_LE(s->value, t->value) << s->name() << " before " << t->name();
            }
    }
}

// symat returns the first symbol in list order at exactly that value whose name starts with the
// prefix. Unlike symbelow, dot names count here.
TEST_F(Symbols, SymbolAtValueWithPrefix) {
    vek::defsym("main", 0x100);
    vek::defsym(".text", 0x100);
    vek::defsym("_start", 0x100);
    EXPECT_EQ(vek::symat(0x100, "")->name(), "main");
    EXPECT_EQ(vek::symat(0x100, ".")->name(), ".text");
    EXPECT_EQ(vek::symat(0x100, "_")->name(), "_start");
    EXPECT_EQ(vek::symat(0x104, ""), nullptr);
}

// Redefining "a" removes the old entry and places it by its new value after "b". Names match
// case-sensitively, and delsym of an ordinary name returns 0 whether or not it was there.
TEST_F(Symbols, RedefiningReplaces) {
    vek::defsym("a", 1);
    vek::defsym("b", 2);
    vek::defsym("a", 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(vek::rensym("a")->value, 3u);
    EXPECT_EQ(vek::rensym("A"), nullptr);
    EXPECT_EQ(vek::delsym("a"), 0);
    EXPECT_EQ(vek::rensym("a"), nullptr);
    EXPECT_EQ(vek::delsym("a"), 0);
}

// A name read from the symbol being replaced or deleted is used correctly. Deleting .time also
// clears the table's time binding.
TEST_F(Symbols, NameMayLieInTheSymbolItReplaces) {
    vek::defsym("abc", 1);
    vek::ProgramSymbol* s = vek::defsym(vek::rensym("abc")->name(), 5);
    EXPECT_EQ(s->name(), "abc");
    EXPECT_EQ(vek::rensym("abc")->value, 5u);
    vek::defsym(".time", 1);
    EXPECT_EQ(vek::delsym(vek::rensym(".time")->name()), 1);
    EXPECT_EQ(vek::symtab().time, nullptr);
}

// Each counter field is null until its dot symbol is defined, then points at that symbol's value,
// so counts written through it show in the symbol. Redefinition rebinds to the new symbol's value
// and deletion returns 1 and nulls the field. countervalue gives 0 for a null binding.
TEST_F(Symbols, CountersBindToTheirSymbols) {
    vek::SymbolTable& t = vek::symtab();
    struct {
        const char* name;
        uint32_t* vek::SymbolTable::*counter;
    } counters[] = {{".time", &vek::SymbolTable::time},
                    {".xtime", &vek::SymbolTable::xtime},
                    {".nbins", &vek::SymbolTable::nbins},
                    {".btime", &vek::SymbolTable::btime}};
    for (const auto& c : counters) {
        EXPECT_EQ(t.*c.counter, nullptr) << c.name;
        vek::ProgramSymbol* s = vek::defsym(c.name, 10);
        ASSERT_EQ(t.*c.counter, &s->value) << c.name;
        *(t.*c.counter) += 5;  // the simulator counts into the symbol
        EXPECT_EQ(vek::rensym(c.name)->value, 15u) << c.name;
        vek::ProgramSymbol* again = vek::defsym(c.name, 2);  // restarts from the new value
        EXPECT_EQ(t.*c.counter, &again->value) << c.name;
        EXPECT_EQ(vek::countervalue(t.*c.counter), 2u) << c.name;
        EXPECT_EQ(vek::delsym(c.name), 1) << c.name;
        EXPECT_EQ(t.*c.counter, nullptr) << c.name;
        EXPECT_EQ(vek::countervalue(t.*c.counter), 0u) << c.name;
    }
}

// .vle is copied as a value, not bound as a pointer, and returns to 0 when deleted.
TEST_F(Symbols, VleBoundary) {
    vek::defsym(".vle", 0x1000);
    EXPECT_EQ(vek::symtab().vle, 0x1000u);
    EXPECT_EQ(vek::delsym(".vle"), 1);
    EXPECT_EQ(vek::symtab().vle, 0u);
}

// onbind runs only when a binding changes. An ordinary symbol gives no call, while .time, .vle,
// deleting .time and freesyms give four.
TEST_F(Symbols, BindingChangesAreAnnounced) {
    struct Follower {
        uint32_t* time = nullptr;
        uint32_t vle = 0;
        int calls = 0;
    } sim;
    vek::symtab().onbind = [&](const vek::SymbolTable& t) {
        sim.time = t.time;
        sim.vle = t.vle;
        ++sim.calls;
    };
    vek::defsym("main", 0x100);
    EXPECT_EQ(sim.calls, 0);
    vek::defsym(".time", 7);
    EXPECT_EQ(sim.time, vek::symtab().time);
    vek::defsym(".vle", 0x800);
    EXPECT_EQ(sim.vle, 0x800u);
    vek::delsym(".time");
    EXPECT_EQ(sim.time, nullptr);
    vek::freesyms();
    EXPECT_EQ(sim.vle, 0u);
    EXPECT_EQ(sim.calls, 4);
}

// clrsyms keeps the dot symbols in their order along with the bindings. freesyms empties the list,
// clears the bindings and resets programfile.
TEST_F(Symbols, ClrsymsKeepsDotSymbolsAndFreesymsEverything) {
    vek::defsym(".time", 0);
    vek::defsym("main", 0x100);
    vek::defsym(".text", 0x100);
    vek::defsym("end", 0x200);
    vek::clrsyms();
    EXPECT_EQ(order(), (std::vector<std::string>{".time", ".text"}));
    EXPECT_NE(vek::symtab().time, nullptr);
    vek::symtab().programfile = "p.o";
    vek::freesyms();
    EXPECT_EQ(vek::symtab().head, nullptr);
    EXPECT_EQ(vek::symtab().time, nullptr);
    EXPECT_EQ(vek::symtab().programfile, "");
}

// The table against a plain list walked as the table's rules say: random
// definitions and deletions (many equal values, dot symbols among them),
// some definitions in batches as the loader makes them (long enough to be
// merged, names repeated in them), then the list order and every lookup
// compared.
TEST_F(Symbols, IndexesAgreeWithWalkingTheList) {
    struct Plain {
        std::string name;
        uint32_t value;
    };
    std::list<Plain> model;
    auto dot = [](const std::string& n) { return n[0] == '.'; };
    auto modeldel = [&](const std::string& n) {
        for (auto it = model.begin(); it != model.end(); ++it)
            if (it->name == n) return (void)model.erase(it);
    };
    // A new symbol goes after every symbol of equal or lower value and past any dot symbol met
    // before the first higher ordinary one. This matches the table's definition order for equal
    // values.
    auto modeldef = [&](const std::string& n, uint32_t v) {
        modeldel(n);
        auto it = model.begin();
        while (it != model.end() && (it->value <= v || dot(it->name))) ++it;
        model.insert(it, {n, v});
    };
    // Fixed seeds make each run repeat the same sequence, so a failing step can be reproduced.
    std::mt19937 rng(11);
    // About one name in five starts with a dot and the others are split between "_" and bare
    // numbers. Only 200 numbers are used, so names repeat often.
    auto randomname = [&] { return (rng() % 5 == 0 ? "." : rng() % 2 ? "_" : "") + std::to_string(rng() % 200); };
    // One value in four is 0xFFFFFFFF and the rest are multiples of 16 below 1024, so many values
    // are equal.
    auto randomvalue = [&] { return uint32_t(rng() % 4 == 0 ? 0xFFFFFFFFu : rng() % 64 * 16); };
    for (int step = 0; step < 3000; ++step) {
        std::string name = randomname();
        uint32_t value = randomvalue();
        if (rng() % 8 == 0) {
            // Names of a range of their own (repeated in the batch only), or
            // names that may replace older symbols.
            std::vector<vek::SymbolDef> batch(rng() % 2 ? rng() % 10 : 60 + rng() % 200);
            std::vector<std::string> names(batch.size());
            // A nonzero range puts a batch's numbered names at 1000 × (step + 1) and up, above
            // every other step's names and randomname's numbers.
            const int range = rng() % 2 ? 1000 * (step + 1) : 0;
            for (size_t k = 0; k < batch.size(); k++) {
                names[k] = rng() % 20 ? "_" + std::to_string(range + rng() % 300) : randomname();
                batch[k] = {names[k], randomvalue(), 0x05, 1, 5};
                // The model takes each entry in batch order, so when a name repeats in a batch the
                // later entry wins.
                modeldef(names[k], batch[k].value);
            }
            vek::defsyms(batch);
            for (const vek::SymbolDef& d : batch) {
                vek::ProgramSymbol* s = vek::rensym(d.name);
                ASSERT_TRUE(s && s->kind == 5 && s->flags == 0x05) << d.name;
            }
        } else if (rng() % 4 == 0) {
            vek::delsym(name);
            modeldel(name);
        } else {
            vek::defsym(name, value);
            modeldef(name, value);
        }
        // Every hundred steps both the table and the model drop all ordinary symbols.
        if (step % 100 == 99) {
            vek::clrsyms();
            model.remove_if([&](const Plain& p) { return !dot(p.name); });
        }
        std::vector<std::string> want;
        for (const Plain& p : model) want.push_back(p.name);
        ASSERT_EQ(order(), want) << "after step " << step;
        // Probes are multiples of 16 plus 0, 8 or 16, so some hit defined values exactly and
        // others fall between them.
        uint32_t probe = rng() % 64 * 16 + rng() % 3 * 8;
        const Plain* below = nullptr;
        for (const Plain& p : model) {
            if (dot(p.name)) continue;
            if (p.value > probe) break;
            if (p.value == probe) {
                below = &p;
                break;
            }
            below = &p;
        }
        vek::ProgramSymbol* got = vek::symbelow(probe);
        ASSERT_EQ(got ? got->name() : "-", below ? std::string_view(below->name) : "-") << "symbelow " << probe << " at step " << step;
        // The "1" prefix matches only bare-number names that start with 1.
        for (const char* prefix : {"", ".", "_", "1"}) {
            const Plain* at = nullptr;
            for (const Plain& p : model)
                if (p.value == probe && p.name.starts_with(prefix)) {
                    at = &p;
                    break;
                }
            got = vek::symat(probe, prefix);
            ASSERT_EQ(got ? got->name() : "-", at ? std::string_view(at->name) : "-") << "symat " << probe << " '" << prefix << "'";
        }
        ASSERT_EQ(vek::rensym(name) != nullptr, std::any_of(model.begin(), model.end(), [&](const Plain& p) {
                      return p.name == name;
                  }));
    }
}

// A symbol keeps its name in its own block, whatever the length: one by
// one and in a batch, found by name and by value, and gone when deleted.
TEST_F(Symbols, NamesOfEveryLength) {
    // Lengths around 8 and 16 and up to 5000 are covered. A name of length L is L - 1 'n'
    // characters then 'x', and length 0 is the empty name.
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(255),
                          size_t(5000)}) {
        const std::string name = length ? std::string(length - 1, 'n') + "x" : "";
        const uint32_t value = uint32_t(0x1000 + length);
        vek::defsym(name, value);
        ASSERT_TRUE(vek::rensym(name)) << length;
        EXPECT_EQ(vek::rensym(name)->name(), name) << length;
        EXPECT_EQ(vek::symbelow(value + 1)->name(), name) << length;
        // make builds a symbol outside the table. named compares the whole name, so a
        // one-character longer name does not match.
        vek::ProgramSymbol::Owned alone = vek::ProgramSymbol::make(name, value);
        EXPECT_EQ(alone->name(), name);
        EXPECT_TRUE(alone->named(name) && !alone->named(name + "y"));
        EXPECT_EQ(vek::delsym(name), 0);
        EXPECT_EQ(vek::rensym(name), nullptr) << length;
        // The same names among many defined together.
        std::vector<std::string> names;
        for (int k = 0; k < 100; k++) names.push_back(name + std::to_string(k));
        std::vector<vek::SymbolDef> batch;
        for (int k = 0; k < 100; k++) batch.push_back({names[size_t(k)], value + uint32_t(k % 7), 0x05, 1, 5});
        vek::defsyms(batch);
        for (int k = 0; k < 100; k++) {
            const vek::ProgramSymbol* s = vek::rensym(names[size_t(k)]);
            ASSERT_TRUE(s) << length << " " << k;
            EXPECT_EQ(s->name(), names[size_t(k)]);
            EXPECT_EQ(s->value, value + uint32_t(k % 7));
        }
        // names[0] is the first of k = 0, 7, 14 … defined at value, so the exact-value lookup
        // returns it.
        EXPECT_EQ(vek::symbelow(value)->name(), names[0]);
        vek::clrsyms();
        EXPECT_EQ(vek::rensym(names[0]), nullptr);
    }
}

// A name is NUL-ended text: one given with a NUL in it is kept and found
// up to the NUL.
TEST_F(Symbols, NameIsCutAtANul) {
    using namespace std::string_view_literals;
    vek::defsym("ab\0c"sv, 1);
    ASSERT_TRUE(vek::rensym("ab"));
    EXPECT_EQ(vek::rensym("ab")->name(), "ab");
    // The lookup name is cut at its NUL too, so "ab\0zz" finds the same symbol as "ab".
    EXPECT_EQ(vek::rensym("ab\0zz"sv), vek::rensym("ab"));
    std::vector<std::string> names;
    for (int k = 0; k < 100; k++) names.push_back("_n" + std::to_string(k) + std::string(1, '\0') + "tail");
    std::vector<vek::SymbolDef> batch;
    for (const std::string& n : names) batch.push_back({n, 2, 0x05, 1, 5});
    vek::defsyms(batch);
    EXPECT_EQ(vek::rensym("_n7")->name(), "_n7");
    EXPECT_EQ(vek::delsym("ab\0"sv), 0);
    EXPECT_EQ(vek::rensym("ab"), nullptr);
    // Deleting "ab" leaves only the 100 batch symbols.
    EXPECT_EQ(order().size(), 100u);
}

// Thousands of symbols, most at a few values: the address index's runs fill
// and split as symbols come one by one into the middle, and empty as they
// go; order, value and name lookups follow a plain sorted model throughout.
TEST_F(Symbols, ManySymbolsComeAndGoAtFewValues) {
    struct Plain {
        std::string name;
        uint32_t value;
        uint64_t serial;  // definition order
    };
    std::vector<Plain> model;  // by (value, serial)
    uint64_t serial = 0;
    auto modeldel = [&](const std::string& n) {
        auto it = std::find_if(model.begin(), model.end(), [&](const Plain& p) { return p.name == n; });
        if (it != model.end()) model.erase(it);
    };
    auto modeldef = [&](const std::string& n, uint32_t v) {
        modeldel(n);
        Plain p{n, v, ++serial};
        // upper_bound puts a new symbol after every symbol of equal value, which is definition
        // order.
        model.insert(std::upper_bound(model.begin(), model.end(), p,
                                      [](const Plain& a, const Plain& b) { return a.value < b.value; }),
                     p);
    };
    auto check = [&](const char* when) {
        std::vector<std::string> want;
        for (const Plain& p : model) want.push_back(p.name);
        ASSERT_EQ(order(), want) << when;
        for (uint32_t probe = 0; probe <= 0x240; probe += 4) {
            auto above = std::upper_bound(model.begin(), model.end(), probe,
                                          [](uint32_t v, const Plain& p) { return v < p.value; });
            auto at = std::lower_bound(model.begin(), model.end(), probe,
                                       [](const Plain& p, uint32_t v) { return p.value < v; });
            // The expected symbelow is the first symbol at exactly the probe if there is one, else
            // the last symbol below it.
            const Plain* below = at != model.end() && at->value == probe ? &*at
                                 : above == model.begin()               ? nullptr
                                                                        : &*(above - 1);
            const vek::ProgramSymbol* got = vek::symbelow(probe);
            ASSERT_EQ(got ? got->name() : "-", below ? std::string_view(below->name) : "-") << when << " " << probe;
            got = vek::symat(probe, "");
            ASSERT_EQ(got ? got->name() : "-",
                      at != model.end() && at->value == probe ? std::string_view(at->name) : "-")
                << when << " " << probe;
        }
        // Name lookup is sampled at every 37th symbol to keep the check cheap.
        for (size_t k = 0; k < model.size(); k += 37) {
            const vek::ProgramSymbol* s = vek::rensym(model[k].name);
            ASSERT_TRUE(s && s->value == model[k].value) << when << " " << model[k].name;
        }
    };
    std::mt19937 rng(5);
    // A load: names repeated in it (the later stays), values at 16 places.
    std::vector<std::string> names(3000);
    std::vector<vek::SymbolDef> batch(names.size());
    for (size_t k = 0; k < names.size(); k++) {
        // 3000 names drawn from 2500 numbers repeat in the batch, and values fall on multiples of
        // 0x20 from 0 to 0x1E0.
        names[k] = "_s" + std::to_string(rng() % 2500);
        batch[k] = {names[k], uint32_t(rng() % 16 * 0x20), 0x05, 1, 5};
        modeldef(names[k], batch[k].value);
    }
    vek::defsyms(batch);
    check("after the load");
    // One by one, most of them at one value among the others.
    for (int k = 0; k < 2000; k++) {
        const std::string name = "_t" + std::to_string(k);
        // Three of four land at 0x100. The rest take any value below 0x240, not only the multiples
        // of 4 that are probed.
        const uint32_t value = k % 4 ? 0x100 : uint32_t(rng() % 0x240);
        vek::defsym(name, value);
        modeldef(name, value);
    }
    check("after the definitions");
    // Redefined and deleted, from both kinds.
    for (int k = 0; k < 4000; k++) {
        // Only _t0 to _t1999 exist, so some deletions of _t names find nothing.
        const std::string name = (k % 2 ? "_s" : "_t") + std::to_string(rng() % 2500);
        if (k % 5 == 0) {
            vek::defsym(name, 0x100);
            modeldef(name, 0x100);
        } else {
            vek::delsym(name);
            modeldel(name);
        }
    }
    check("after the deletions");
    // Every symbol of the lowest values: the runs that held them empty.
    std::vector<std::string> low;
    for (const Plain& p : model)
        if (p.value < 0x80) low.push_back(p.name);
    for (const std::string& name : low) {
        vek::delsym(name);
        modeldel(name);
    }
    check("after the lowest values went");
    vek::clrsyms();
    model.clear();
    check("after clrsyms");
}

// A program's worth of symbols, freed and loaded again under other names
// and values: the second table is made from what the first one gave back,
// and the name index grows through large tables on the way.
TEST_F(Symbols, ManySymbolsFreedAndMadeAgain) {
    constexpr uint32_t Count = 100000;
    for (int round = 0; round < 2; round++) {
        std::vector<vek::SymbolDef> defs(Count);
        std::vector<std::string> names(Count);
        for (uint32_t k = 0; k < Count; k++) {
            // 7919 shares no factor with 100000, so n runs through every number from 0 to 99999
            // once, in a scattered order.
            const uint32_t n = (k * 7919u) % Count;  // a shuffled order
            names[k] = (round ? "_b" : "_a") + std::to_string(n);
            // Round 1 gives values that run opposite to round 0, from 100000 down to 1.
            defs[k] = {names[k], round ? Count - n : n, 0x05, 1, 5};
        }
        vek::defsyms(defs);
        uint32_t seen = 0, last = 0;
        for (vek::ProgramSymbol* s = vek::symtab().head; s; s = s->next, seen++) {
            ASSERT_GE(s->value, last);
            last = s->value;
        }
        ASSERT_EQ(seen, Count);
        for (uint32_t n = 0; n < Count; n += 97) {
            vek::ProgramSymbol* s = vek::rensym((round ? "_b" : "_a") + std::to_string(n));
            ASSERT_TRUE(s) << n;
            EXPECT_EQ(s->value, round ? Count - n : n);
            // A name from the other round must not be found, so nothing from the freed table
            // remains.
            EXPECT_EQ(vek::rensym((round ? "_a" : "_b") + std::to_string(n)), nullptr);
        }
        vek::freesyms();
        EXPECT_EQ(vek::symtab().head, nullptr);
    }
}

}  // namespace
