// The checks of an intermediate file's invariants beyond its decoding: the
// record and code ranges, the body records inside their functions, the
// statement labels and the targets of jumps and switches, and the labels
// that address cells name. The developer tools print what they find; the
// code generator refuses a file that has any of it.
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "toollib/ir/ir.h"

namespace ir {

// The buffer holds "0x", up to 16 hex digits of a 64-bit size_t and the NUL. For example, 203
// gives "0xcb".
std::string hexoffset(size_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zx", v);
    return buf;
}

// Each of the four bytes is tested on its own, so one header can give up to four faults, in byte
// order. The magic and generation bytes must match exactly; the target and flag bytes are only
// tested against masks of refused bits.
std::vector<HeaderFault> headerfaults(const uint8_t (&bytes)[4]) {
    std::vector<HeaderFault> out;
    if (bytes[0] != kMagic) out.push_back({HB_MAGIC, "bad magic byte " + hexoffset(bytes[0])});
    if (bytes[1] & kTargetBadBits) out.push_back({HB_TARGET, "bad target byte " + hexoffset(bytes[1])});
    if (bytes[2] & kFlagBadBits) out.push_back({HB_FLAGS, "bad flag bits " + hexoffset(bytes[2])});
    if (bytes[3] != kGeneration) out.push_back({HB_GENERATION, "bad parser generation " + hexoffset(bytes[3])});
    return out;
}

namespace {

// Makes one pass over the records in file order and collects problems instead of stopping at the
// first one. The state it keeps covers the open function, the open switch, the labels placed
// anywhere in the file and the address cells that name bare labels.
class Checker {
public:
    std::vector<Problem> problems;

    // The header is checked first, at offset 0. Each record then sets `at` before it is checked,
    // so every fault() inside record() carries that record's offset.
    void file(const File& f) {
        header(f.header);
        for (size_t i = 0; i < f.records.size(); ++i) {
            const Record& r = f.records[i];
            at = r.offset;
            // An end-of-unit record is accepted only as the very last record.
            if (r.code == R_STOP && i + 1 < f.records.size()) fault("end-of-unit byte before the last record");
            record(r);
        }
        // `at` still holds the last record's offset here, or 0 when there are no records, so an
        // unclosed function is reported there.
        if (infunction) fault(kFunctionNotClosed);
        // This runs after every record, because an address cell may name a literal or debug label
        // that is placed later in the file.
        for (const auto& [label, where] : refs)
            if (!placed.count(label)) problems.push_back({where, "address of label " + std::to_string(label) + " never placed"});
    }

private:
    // The offset of the record under check; fault() reports against it.
    size_t at = 0;
    bool infunction = false;
    // Cleared at every 211, so the same label may be placed once in each of several functions.
    std::set<uint32_t> funclabels;                 // placed in the open function
    // Each target label is paired with the offset of the record that uses it, so a missing label
    // is reported at the jump and not at the function's end.
    std::vector<std::pair<uint32_t, size_t>> targets;  // used in the open function
    std::set<uint32_t> placed;                     // placed anywhere (debug and literal labels, statements)
    std::map<uint32_t, size_t> refs;               // label-only address cells

    // Every message is tied to the current record, so `at` must be set before this is called.
    void fault(const std::string& m) { problems.push_back({at, m}); }

    void header(const Header& h) {
        at = 0;
        if (h.bytes.size() == 2) {
            // An analyser header is only its two fixed bytes, with no generation or flag checks.
            if (h.bytes[0] != kAnalyserMagic || h.bytes[1] != kAnalyserSecond) fault("bad analyser header");
            return;
        }
        // A header of any length other than 2 or 5 gets no byte checks. The fifth byte, the
        // revision, is never checked.
        if (h.bytes.size() != 5) return;
        // headerfaults takes a reference to exactly four bytes, so the first four are copied into
        // an array of that size.
        const uint8_t first[4] = {h.bytes[0], h.bytes[1], h.bytes[2], h.bytes[3]};
        for (const HeaderFault& f : headerfaults(first)) fault(f.message);
    }

    void label(uint32_t l, const char* what) {
        // Statement, target, loop and debug labels must all be odd: 7 passes, while 8 gives
        // "target label 8 is even".
        if (!(l & 1)) fault(std::string(what) + " label " + std::to_string(l) + " is even");
    }
    void target(uint32_t l) {
        label(l, "target");
        targets.emplace_back(l, at);
    }
    void place(uint32_t l) {
        label(l, "statement");
        // insert reports a duplicate within the open function. `placed` also keeps the label for
        // the file-wide address-cell check.
        if (!funclabels.insert(l).second) fault("label " + std::to_string(l) + " placed twice in one function");
        placed.insert(l);
    }

    void name(const NameBlock& n) {
        if (n.present && n.kind != 0) {
            // The far and absolute bits are stripped before the kind is compared. For example,
            // 0x89 is 0x81|0x08 and passes as data, while 0x82 fails. Kind 0 is not checked at
            // all.
            uint8_t base = n.kind & ~(NK_FAR | NK_ABSOLUTE);
            if (base != NK_DATA && base != NK_FUNCTION && base != NK_FUNCDOUBLE && base != NK_FUNCSTRUCT)
                fault("bad name kind " + hexoffset(n.kind));
        }
        // Number 0 means no label and is skipped. An absolute symbol's number may be even.
        if (n.number && !(n.number & 1) && !(n.present && (n.kind & NK_ABSOLUTE)))
            fault("label " + std::to_string(n.number) + " is even");
    }

    // What a record defines or names needs a label number or a name.
    void named(const NameBlock& n) {
        if (!n.number && !n.present) fault("name block with neither number nor name");
    }

    void type(const TypeDescriptor& t) {
        // The type code must be 1 to 14, so T_NONE is refused. Bits 4-6 must be clear, while bit 7
        // (attribute word) is allowed: 0x86 passes and 0x26 fails.
        if (t.typecode() < T_CHAR || t.typecode() > T_STRUCT || (t.code & 0x70)) fault("bad type code " + hexoffset(t.code));
    }

    void tree(const Tree& t) {
        type(t.type);
        if (t.isleaf()) {
            name(t.name);
            // The storage code must be at most 40, the last register code.
            if (t.storage > S_REGLAST) fault("bad storage code " + std::to_string(t.storage));
            if (t.flag > 1) fault("bad contents flag " + std::to_string(t.flag));
            return;
        }
        // Any operator code that opname does not name is refused. Subtrees are visited only where
        // the pointers are set.
        if (!opname(t.op)) fault("bad operator code " + std::to_string(t.op));
        if (t.left) tree(*t.left);
        if (t.middle) tree(*t.middle);
        if (t.right) tree(*t.right);
    }

    void endfunction() {
        // Targets are checked only here, at 211, because a jump may go forward to a label placed
        // later in the same function.
        for (const auto& [l, where] : targets)
            if (!funclabels.count(l))
                problems.push_back({where, "target label " + std::to_string(l) + " not placed in its function"});
        // Only the per-function sets are cleared; `placed` keeps the labels for the address-cell
        // check.
        targets.clear();
        funclabels.clear();
        infunction = false;
    }

    // Codes allowed only between a 134 and its 211. Because 211 is one of them, a stray
    // end-of-function record is also reported.
    static bool isbody(uint8_t code) {
        switch (code) {
        case R_PARAM: case R_PARAMSIZE: case R_FRAMELOW: case R_REGMASKS: case R_LABEL: case R_KEPTLABEL:
        case R_JUMP: case R_BLT: case R_BGE: case R_BGT: case R_BLE: case R_BEQ: case R_BNE: case R_EXPR:
        case R_RETURN: case R_SWITCH1: case R_SWITCH2: case R_SWITCH4: case R_SWITCHTABLES: case R_JUMPTABLE:
        case R_RANGE: case R_CASES: case R_TABLESEND: case R_SRCRANGE: case R_LOOP: case R_ENDFUNC:
        case R_IGNORED1: case R_IGNORED2: return true;
        default: return false;
        }
    }

    // The open switch: its case count and the cases its tables hold so far.
    // A jump table's entry that goes to the default label is a gap or a
    // case that shares the default's statement, which no one can tell
    // apart: such entries count only towards the most the tables may hold.
    struct Cases {
        // `stated` is the 185 record's case count. For example, if stated is 5 and a four-entry
        // jump table has one default entry, least is 3 and most is 4; a range of 2 then makes them
        // 5 and 6, and 5 passes.
        uint64_t stated = 0, least = 0, most = 0;
        void add(uint64_t n) {
            least += n;
            most += n;
        }
    };
    // This is set from a 185 record until its 151, or until any other record interrupts the
    // tables.
    std::optional<Cases> cases;
    uint32_t defaultlabel = 0;

    void record(const Record& r) {
        const auto& v = r.fields;
        // The body check comes first, so a body record outside a function is still checked by code
        // below.
        if (isbody(r.code) && !infunction) fault("body record " + std::to_string(r.code) + " outside a function");
        // Only the four table records may follow a 185 before its 151. The switch is dropped here,
        // so a later 151 is reported as having no 185.
        if (cases && r.code != R_JUMPTABLE && r.code != R_RANGE && r.code != R_CASES && r.code != R_TABLESEND) {
            fault("switch tables not ended by 151");
            cases.reset();
        }
        // Tree fields are checked whatever the record code.
        for (const FieldValue& f : v) {
            if (f.tree) tree(*f.tree);
        }
        switch (r.code) {
        case R_FUNCTION:
            if (infunction) fault("function started inside a function");
            name(v[0].name);
            named(v[0].name);
            infunction = true;
            break;
        case R_ENDFUNC: endfunction(); break;
        case R_LABEL:
        case R_KEPTLABEL:
            place(static_cast<uint32_t>(v[0].num));
            // The mark exists only when the line field is not 0, and it must then be 0 or 1.
            if (v[2].present && v[2].num > 1) fault("bad label mark " + std::to_string(v[2].num));
            break;
        case R_JUMP: case R_BLT: case R_BGE: case R_BGT: case R_BLE: case R_BEQ: case R_BNE:
        case R_SWITCH1: case R_SWITCH2: case R_SWITCH4:
            // Jumps, branches and switch statements all name their target in field 0.
            target(static_cast<uint32_t>(v[0].num));
            break;
        case R_LOOP:
            // A loop label must be odd, but it is neither placed nor a target.
            label(static_cast<uint32_t>(v[0].num), "loop");
            if (v[1].num > 1) fault("bad loop flag " + std::to_string(v[1].num));
            break;
        case R_SWITCHTABLES:
            if (v[0].num != 0) fault("switch tables byte not 0");
            // The label of the tables themselves counts as a statement label. The default label,
            // which is the third field, becomes a target and is kept for the jump-table count.
            place(static_cast<uint32_t>(v[1].num));
            target(static_cast<uint32_t>(v[2].num));
            defaultlabel = static_cast<uint32_t>(v[2].num);
            if (v[4].num != 1 && v[4].num != 2 && v[4].num != 4) fault("bad switch value size " + std::to_string(v[4].num));
            // Opens the switch with the stated count; least and most start at 0.
            cases = Cases{v[3].num, 0, 0};
            break;
        case R_JUMPTABLE:
            if (!cases) fault("jump table outside switch tables");
            // Entries are targets even outside a switch, so they still face the end-of-function
            // check.
            for (uint32_t l : v[2].list) {
                target(l);
                if (!cases) continue;
                ++cases->most;
                // An entry that goes to the default label raises only the upper bound.
                if (l != defaultlabel) ++cases->least;
            }
            break;
        case R_RANGE:
            if (!cases) fault("case range outside switch tables");
            target(static_cast<uint32_t>(v[2].num));
            if (cases) cases->add(v[1].num);
            break;
        case R_CASES:
            if (!cases) fault("single cases outside switch tables");
            // The list alternates value and label, so odd indices are the labels. The pair count
            // is in field 0.
            for (size_t k = 1; k < v[1].list.size(); k += 2) target(v[1].list[k]);
            if (cases) cases->add(v[0].num);
            break;
        case R_TABLESEND:
            if (!cases) {
                fault("end of switch tables without 185");
            } else if (cases->stated < cases->least || cases->stated > cases->most) {
                std::string held = std::to_string(cases->least);
                if (cases->most != cases->least) held += " to " + std::to_string(cases->most);
                // For example: "switch has 5 cases, its tables 3 to 4".
                fault("switch has " + std::to_string(cases->stated) + " cases, its tables " + held);
            }
            // Reset in both cases, so each 151 closes whatever switch is open.
            cases.reset();
            break;
        case R_REGMASKS:
            // Each mask may use at most 18 bits.
            if (v[0].num > 0x3FFFF || v[1].num > 0x3FFFF) fault("register mask beyond 0x3FFFF");
            if (v[2].num > 1) fault("bad calls byte " + std::to_string(v[2].num));
            break;
        case R_PARAM:
            type(v[0].type);
            // The register field uses the same bound as a leaf's storage code.
            if (v[2].num > S_REGLAST) fault("bad register " + std::to_string(v[2].num));
            break;
        case R_VALUE:
            if (v[0].num != 1 && v[0].num != 2 && v[0].num != 4) fault("bad value size " + std::to_string(v[0].num));
            break;
        case R_DOUBLE:
            if (v[0].num != 4 && v[0].num != 8) fault("bad floating size " + std::to_string(v[0].num));
            break;
        case R_DATA: case R_DATAATTR: case R_LITERAL:
            if (v[0].num > 15) fault("bad alignment " + std::to_string(v[0].num));
            // The name block is the last field in all three layouts, whether or not an attribute
            // word comes before it.
            name(v.back().name);
            named(v.back().name);
            // A literal's number is placed file-wide so that address cells may name it.
            if (r.code == R_LITERAL) placed.insert(v.back().name.number);
            break;
        case R_DLABEL:
            if (v[1].name.present) fault("debug label with a name");
            label(v[1].name.number, "debug");
            named(v[1].name);
            // Unlike statement labels, a debug label may be placed only once in the whole file.
            if (!placed.insert(v[1].name.number).second) fault("debug label " + std::to_string(v[1].name.number) + " placed twice");
            break;
        case R_DFILE: case R_DFUNC: case R_ABSOLUTE:
            if (v[0].num != 0) fault("leading byte not 0");
            name(v[1].name);
            named(v[1].name);
            break;
        case R_ADDR8: case R_ADDR16: case R_ADDR32:
            name(v[0].name);
            // Only number-only cells are recorded, and only the first offset for each label is
            // kept. Named cells are not checked against placed labels.
            if (!v[0].name.present && v[0].name.number) refs.emplace(v[0].name.number, r.offset);
            break;
        case R_PUBLIC: case R_EXTERN: case R_SPACE:
            name(v[0].name);
            named(v[0].name);
            break;
        // A file name block is checked for form but need not carry a number or a name.
        case R_FILE: name(v[0].name); break;
        default: break;
        }
    }
};

}  // namespace

std::vector<Problem> checkfile(const File& f) {
    // Each call uses a fresh Checker, so no label or function state carries over between files.
    Checker c;
    c.file(f);
    return c.problems;
}

}  // namespace ir
