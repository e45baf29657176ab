// The rewrites of coppc: a table of functions before and after, each change
// run through the rewrite checker; the cases where a rewrite must not
// happen; the statistics and switches; and generated functions by the
// hundred, every change checked.
#include <random>
#include <sstream>

#include "harness.h"
#include "tools/optcheck/checker.h"

namespace {

using opttest::ScratchTest;
using opttest::unit;

// "li r3,5|L1:|blr" as the generator writes it: one line each, a tab
// between mnemonic and operands, labels as they stand.
std::string lines(const std::string& compact) {
    std::string out;
    std::stringstream in(compact);
    std::string item;
    while (std::getline(in, item, '|')) {
        size_t b = item.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        item = item.substr(b);
        if (item.back() == ':') {
            out += item + "\n";
            continue;
        }
        size_t sp = item.find(' ');
        out += "\t" + (sp == std::string::npos ? item : item.substr(0, sp) + "\t" + item.substr(sp + 1)) + "\n";
    }
    return out;
}

struct Optimized {
    std::string out;     // the function's lines as written, without "_f:"
    std::vector<optcheck::Change> changes;
    optcheck::Verdict verdict;
    opttest::Result result;
};

optcheck::Settings quickhandlers() {
    optcheck::Settings s;
    s.states = 3;
    return s;
}

class Rewrites : public ScratchTest {
protected:
    Optimized optimize(const std::string& text, std::vector<std::string> args = {},
                       const optcheck::Settings& settings = quickhandlers()) {
        Optimized r;
        write("in.s", text);
        args.insert(args.end(), {"-o", "out.s", "in.s"});
        r.result = coppc(args, [&](std::string_view pass, const std::string& t) {
            r.changes.push_back({std::string(pass), t});
        });
        r.out = read("out.s");
        if (r.out.starts_with("_f:\n")) r.out.erase(0, 4);
        r.verdict = optcheck::checkchanges(r.changes, settings);
        return r;
    }
};

struct Case {
    const char* name;
    const char* before;
    const char* after;
};

// Each row: the function body before, and as coppc writes it.
const Case kCases[] = {
    {"dead li", "li r3,5|li r3,6|use (r3)|blr", "li r3,6|blr"},
    {"mr to itself", "mr r3,r3|use (r3)|blr", "blr"},
    {"writer of the source writes the target",
     "add r5,r3,r4|mr r3,r5|use (r3)|blr", "add r3,r4|blr"},
    {"constants added up", "addi r3,r3,4|addi r3,8|use (r3)|blr", "addi r3,12|blr"},
    {"addition of zero", "addi r3,0|use (r3)|blr", "blr"},
    {"three-operand addition of zero", "addi r3,r4,0|use (r3)|blr", "mr r3,r4|blr"},
    {"negative addition", "addi r3,-4|use (r3)|blr", "subi r3,4|blr"},
    {"an addition and its inverse", "addi r3,8|subi r3,8|use (r3)|blr", "blr"},
    {"addition folded into the next access",
     "addi r3,4|lwz r4,0(r3)|use (r3,r4)|blr", "lwz r4,4(r3)|addi r3,4|blr"},
    {"two-operand form after a move", "mr r3,r4|addi r3,5|use (r3)|blr", "addi r3,r4,5|blr"},
    {"or with zero", "ori r3,0|use (r3)|blr", "blr"},
    {"or with zero into another register", "ori r3,r4,0|use (r3)|blr", "mr r3,r4|blr"},
    {"xor with zero", "xori r3,r4,0|use (r3)|blr", "mr r3,r4|blr"},
    {"and with zero", "andi r3,r4,0|use (r3)|blr", "li r3,0|blr"},
    {"two ands", "andi r3,1|andi r3,3|use (r3)|blr", "andi r3,1|blr"},
    {"two ors", "ori r3,1|ori r3,6|use (r3)|blr", "ori r3,7|blr"},
    {"two xors", "xori r3,5120|xori r3,1024|use (r3)|blr", "xori r3,4096|blr"},
    {"two ors of a 16-bit sum", "ori r3,5120|ori r3,4|use (r3)|blr", "ori r3,5124|blr"},
    {"and with 255", "andi r3,255|use (r3)|blr", "extzb r3|blr"},
    {"and with 255 into a register", "andi r3,r4,255|use (r3)|blr", "extzb r3,r4|blr"},
    {"byte load needs no zero extension", "lbz r3,0(r4)|extzb r3|use (r3)|blr", "lbz r3,0(r4)|blr"},
    {"extension of itself", "extzb r3,r3|use (r3)|blr", "extzb r3|blr"},
    {"halfword load then sign extension", "lha r3,0(r4)|extsh r3|use (r3)|blr", "lha r3,0(r4)|blr"},
    {"zero extension before a sign extension of its width", "add r3,r4|extzb r3|extsb r3|use (r3)|blr",
     "add r3,r4|extsb r3|blr"},
    {"sign extension of a copy extends the source", "mr r3,r31|extsh r3|use (r3)|blr", "extsh r3,r31|blr"},
    {"two-operand zero extension of a copy", "mr r3,r4|extzh r5,r3|use (r3,r5)|blr", "mr r3,r4|extzh r5,r4|blr"},
    {"halfword sign extension before a byte one", "add r3,r4|extsh r3|extsb r3|use (r3)|blr", "add r3,r4|extsb r3|blr"},
    {"lhz and extsh make lha", "lhz r3,0(r4)|extsh r3|use (r3)|blr", "lha r3,0(r4)|blr"},
    {"small constant is extended", "li r3,100|extsb r3|use (r3)|blr", "li r3,100|blr"},
    {"extension before a byte store", "extsb r3|stb r3,0(r4)|blr", "stb r3,0(r4)|blr"},
    {"load after a store of the value", "stw r3,0(r4)|lwz r5,0(r4)|add r3,r5,r6|use (r3)|blr",
     "stw r3,0(r4)|add r3,r6|blr"},
    {"reader of a move reads its source", "mr r5,r4|add r3,r5,r6|use (r3)|blr", "add r3,r4,r6|blr"},
    {"a move and its way back", "mr r5,r3|mr r3,r5|use (r3)|blr", "blr"},
    {"repeated load", "lwz r5,8(r4)|stw r5,_x(r13)|lwz r5,8(r4)|mr r3,r5|use (r3)|blr",
     "lwz r5,8(r4)|stw r5,_x(r13)|lwz r3,8(r4)|blr"},
    {"repeated load, nothing stored between", "lwz r5,8(r4)|lwz r6,0(r4)|lwz r5,8(r4)|add r3,r5,r6|use (r3)|blr",
     "lwz r6,0(r4)|lwz r5,8(r4)|add r3,r5,r6|blr"},
    {"overwritten store", "stw r3,_x(r13)|stw r4,_x(r13)|blr", "stw r4,_x(r13)|blr"},
    {"repeated compare", "cmpwi r3,0|cmpwi r3,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "cmpwi r3,0|beq L1|li r3,1|L1:|blr"},
    {"compare every way in already made",
     "cmpwi r3,0|beq L1|li r4,1|L1:|cmpwi r3,0|bne L2|li r5,2|L2:|use (r4,r5)|blr",
     "cmpwi r3,0|beq L1|li r4,1|L1:|bne L2|li r5,2|L2:|blr"},
    {"unused compare", "cmpwi r3,0|li r3,1|use (r3)|blr", "li r3,1|blr"},
    {"branch to the next line", "cmpwi r3,0|beq L1|L1:|use (r3)|blr", "blr"},
    {"unreachable code", "b L1|li r3,1|L1:|use (r3)|blr", "blr"},
    {"branch to a branch", "cmpwi r3,0|beq L1|li r3,1|L2:|use (r3)|blr|L1:|b L2",
     "cmpwi r3,0|beq L2|li r3,1|L2:|blr"},
    {"conditional branch over a jump", "cmpwi r3,0|beq L1|b L2|L1:|li r3,1|L2:|use (r3)|blr",
     "cmpwi r3,0|bne L2|li r3,1|L2:|blr"},
    {"compare with 0 becomes a record form", "add r3,r4,r5|cmpwi r3,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "add. r3,r4,r5|beq L1|li r3,1|L1:|blr"},
    {"three-operand subtraction and compare become addi.",
     "subi r3,r22,17|cmpwi r3,0|beq L1|li r3,1|L1:|use (r3)|blr", "addi. r3,r22,-17|beq L1|li r3,1|L1:|blr"},
    {"move and compare become or.", "mr r3,r4|cmpwi r4,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "or. r3,r4,r4|beq L1|li r3,1|L1:|blr"},
    {"branch over one move", "cmpwi r4,0|beq L1|mr r3,r5|L1:|use (r3)|blr", "cmpwi r4,0|iseleq r3,r3,r5|blr"},
    {"branch over one move, inverted", "cmpwi r4,0|bge L1|mr r3,r5|L1:|use (r3)|blr",
     "cmpwi r4,0|isellt r3,r5,r3|blr"},
    {"la folded into the load", "la r3,_x(r13)|lwz r4,0(r3)|mr r3,r4|use (r3)|blr", "lwz r3,_x(r13)|blr"},
    {"not and and make andc", "not r5,r4|and r3,r5|use (r3)|blr", "andc r3,r4|blr"},
    {"not and three-operand or make orc", "not r5,r4|or r3,r6,r5|use (r3)|blr", "orc r3,r6,r4|blr"},
    {"extension of a copy", "mr r5,r3|extsb r3,r5|use (r3)|blr", "extsb r3|blr"},
    {"move back at a label only the branches after the move reach",
     "mr r5,r3|cmpwi r4,0|blt L1|cmpwi r4,32|bge L1|slw r3,r5,r4|b L2|L1:|mr r3,r5|L2:|use (r3)|blr",
     "cmpwi r4,0|blt L1|cmpwi r4,32|bge L1|slw r3,r4|L1:|blr"},
    {"move back past a directive line", "mr r5,r3|cmpwi r4,0|.dline 7|mr r3,r5|use (r3,r5)|blr",
     "mr r5,r3|.dline 7|blr"},
    {"reader of a move past a branch where the move is dead",
     "mr r5,r3|cmpwi r4,0|blt L1|sraw r3,r5,r4|L1:|use (r3)|blr", "cmpwi r4,0|blt L1|sraw r3,r4|L1:|blr"},
    {"load through a copy into the copy", "mr r3,r4|lwz r3,8(r3)|use (r3,r4)|blr", "lwz r3,8(r4)|blr"},
    {"two constants in a diamond", "cmpwi r4,0|beq L2|li r3,7|b L3|L2:|li r3,0|L3:|use (r3)|blr",
     "cmpwi r4,0|li r3,7|iseleq r3,r0,r3|blr"},
    {"invariant addition out of a counted loop",
     "li r11,3|mtctr r11|L2:|add r5,r6,r7|stwx r5,r8,r9|addi r9,4|bdnz L2|mr r3,r9|use (r3)|blr",
     "li r11,3|mtctr r11|add r5,r6,r7|L2:|stwx r5,r8,r9|addi r9,4|bdnz L2|mr r3,r9|blr"},
    {"invariant addition out of a loop entered at its test",
     "li r11,3|b L3|L2:|add r5,r6,r7|stwx r5,r8,r9|addi r9,4|L3:|subi r11,1|cmpwi r11,0|bge L2|mr r3,r9|use (r3)|blr",
     "li r11,3|add r5,r6,r7|b L3|L2:|stwx r5,r8,r9|addi r9,4|L3:|subi. r11,1|bge L2|mr r3,r9|blr"},
    {"invariant load out of a loop entered at its test",
     "li r11,3|b L3|L2:|lwz r5,_k(r13)|add r9,r5|L3:|subi r11,1|cmpwi r11,0|bge L2|mr r3,r9|use (r3)|blr",
     "li r11,3|lwz r5,_k(r13)|b L3|L2:|add r9,r5|L3:|subi. r11,1|bge L2|mr r3,r9|blr"},
    {"small-data variable used often",
     "lwz r8,_s(r13)|lwz r9,_s+4(r13)|add r8,r9|stw r8,_s+8(r13)|stw r9,_s+12(r13)|use ()|blr",
     "la r3,_s(r13)|lwz r8,0(r3)|lwz r9,4(r3)|add r8,r9|stw r8,8(r3)|stw r9,12(r3)|blr"},
    {"shift of a zero extension", "extzb r3|slwi r3,2|use (r3)|blr", "rlwinm r3,r3,2,22,29|blr"},
    {"right shift of an extracted field", "extzh r3,r4|srwi r3,4|use (r3)|blr", "extrwi r3,r4,12,16|blr"},
    {"right shift past the field", "extzb r3|srwi r3,8|use (r3)|blr", "li r3,0|blr"},
    {"right shift then zero extension", "srwi r3,r4,3|extzb r3|use (r3)|blr", "extrwi r3,r4,8,21|blr"},
    {"two bit sets", "bseti r3,30|bseti r3,31|use (r3)|blr", "ori r3,3|blr"},
    {"zero extension and an and", "extzb r3,r4|andi r3,0x1F|use (r3)|blr", "andi r3,r4,31|blr"},
    {"run of accesses rebased",
     "la r3,_s(r13)|lwz r4,64(r3)|lwz r5,68(r3)|lwz r6,72(r3)|add r4,r5|add r4,r6|mr r3,r4|use (r3)|blr",
     "la r3,_s+64(r13)|lwz r4,0(r3)|lwz r5,4(r3)|lwz r6,8(r3)|add r4,r5|add r3,r4,r6|blr"},
    {"pointer and value loaded again",
     "lwz r3,_p(r13)|lwz r3,0(r3)|add r4,r3,r5|lwz r3,_p(r13)|lwz r3,0(r3)|add r3,r4|use (r3)|blr",
     "lwz r3,_p(r13)|lwz r3,0(r3)|add r4,r3,r5|add r3,r4|blr"},
    {"same last instruction on both ways into a join",
     "cmpwi r4,0|beq L2|li r5,1|stw r5,_x(r13)|b L3|L2:|li r5,2|stw r5,_x(r13)|L3:|mr r3,r4|use (r3)|blr",
     "cmpwi r4,0|beq L2|li r5,1|b L3|L2:|li r5,2|L3:|stw r5,_x(r13)|mr r3,r4|blr"},
    // a conditional branch is a third way in: the line stays before the
    // label, and the jumps whose line is the same go to a new label in
    // front of it
    {"same last line on two of three ways into a join",
     "cmpi r3,0|blt L3|cmpi r3,10|bgt L4|li r4,3|addi r3,r3,100|b L5|L4:|li r4,4|addi r3,r3,100|b L5|L3:|li r4,5|"
     "cmpi r3,-5|beq L5|addi r3,r3,100|L5:|add r3,r3,r4|use (r3)|blr",
     "cmpi r3,0|blt L3|cmpi r3,10|bgt L4|li r4,3|b LC001|L4:|li r4,4|b LC001|L3:|li r4,5|cmpi r3,-5|beq L5|LC001:|"
     "addi r3,100|L5:|add r3,r4|blr"},
    // nothing falls into the label: the line before the last jump is the
    // candidate, the first jump's line differs
    {"same line before two of three jumps to a label",
     "cmpwi r3,0|beq L1|cmpwi r3,1|beq L2|li r4,1|stw r4,_y(r13)|b L9|L1:|li r4,8|stw r4,_x(r13)|b L9|L2:|li r4,9|"
     "stw r4,_x(r13)|b L9|L8:|li r3,0|use (r3)|blr|L9:|addi r3,1|use (r3)|blr",
     "cmpwi r3,0|beq L1|cmpwi r3,1|beq L2|li r4,1|stw r4,_y(r13)|b L9|L1:|li r4,8|b LC001|L2:|li r4,9|LC001:|"
     "stw r4,_x(r13)|L9:|addi r3,1|blr"},
    {"store out of a loop closed by a compare",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|use (r3)|blr",
     "li r6,0|lwz r5,_k(r13)|L2:|add r6,r5|addi r9,4|cmpw r9,r10|blt L2|stw r6,_y(r13)|mr r3,r6|blr"},
    // a branch out of the loop to the line after it goes through the store
    {"store out of a loop with a second way out",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|cmpwi r5,0|beq L3|addi r9,4|cmpw r9,r10|blt L2|L3:|"
     "mr r3,r6|use (r3)|blr",
     "li r6,0|lwz r5,_k(r13)|L2:|add r6,r5|cmpwi r5,0|beq LC001|addi r9,4|cmpw r9,r10|blt L2|LC001:|stw r6,_y(r13)|"
     "mr r3,r6|blr"},
    {"addition and access make the update form", "addi r3,64|lwz r4,0(r3)|add r3,r4|use (r3)|blr",
     "lwzu r4,64(r3)|add r3,r4|blr"},
    {"constant built twice", "lis r3,1|ori r3,r3,2|stw r3,_x(r13)|lis r3,1|ori r3,r3,2|stw r3,_y(r13)|use (r3)|blr",
     "lis r3,1|bseti r3,30|stw r3,_x(r13)|stw r3,_y(r13)|blr"},
    {"load and its use pulled apart",
     "lwz r3,0(r4)|lwz r5,0(r3)|addi r6,r6,1|stw r6,_y(r13)|stw r5,_x(r13)|blr",
     "lwz r3,0(r4)|addi r6,1|lwz r5,0(r3)|stw r6,_y(r13)|stw r5,_x(r13)|blr"},
    {"indexed load and the add of its registers", "lwzx r3,r4,r5|add r4,r5|use (r3,r4)|blr",
     "add r4,r5|lwz r3,0(r4)|blr"},
    {"exchange through r0", "li r5,7|mr r0,r5|mr r5,r3|mr r3,r0|use (r3,r5)|blr", "mr r5,r3|li r3,7|blr"},
    {"insertion into a field inserted again", "insrwi r3,r4,8,16|insrwi r3,r5,8,16|use (r3)|blr",
     "insrwi r3,r5,8,16|blr"},
    {"unsigned compare with 0 tested for equality", "lwz r3,0(r4)|cmplwi r3,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "lwz r3,0(r4)|cmpwi r3,0|beq L1|li r3,1|L1:|blr"},
    {"save and restore of an unchanged register",
     "stwu r1,-16(r1)|stw r31,12(r1)|cmpwi r3,0|beq L1|bl _g|L1:|lwz r31,12(r1)|addi r1,16|use (r3,r31)|blr",
     "stwu r1,-16(r1)|cmpwi r3,0|beq L1|bl _g|L1:|addi r1,16|blr"},
    {"bit test of an extended register", "extzb r3,r4|btsti r3,28|beq L1|li r5,1|L1:|use (r5)|blr",
     "btsti r4,28|beq L1|li r5,1|L1:|blr"},
    {"bit test after a one-operand extension", "extsh r3|btsti r3,20|beq L1|li r5,1|L1:|use (r5)|blr",
     "btsti r3,20|beq L1|li r5,1|L1:|blr"},
    {"jump to a return", "cmpwi r3,0|beq L1|stw r4,_x(r13)|b L2|L1:|stw r5,_x(r13)|L2:|blr",
     "cmpwi r3,0|beq L1|stw r4,_x(r13)|blr|L1:|stw r5,_x(r13)|blr"},
    {"and-immediate compared with its bit", "andi r3,8|cmpwi r3,8|beq L1|li r4,1|L1:|use (r3,r4)|blr",
     "andi. r3,8|bne L1|li r4,1|L1:|blr"},
    {"and of two zero extensions", "extzb r3|extzh r4|and r3,r4|use (r3)|blr", "extzb r3|and r3,r4|blr"},
    {"frame stores nobody reads before the return",
     "subi r1,16|stw r3,8(r1)|stw r4,12(r1)|add r3,r4|use (r3)|addi r1,16|blr", "add r3,r4|blr"},
    {"last call becomes a jump",
     "mflr r0|stwu r0,-8(r1)|addi r3,1|use (r3)|bl _g|use (r3)|lwz r0,0(r1)|mtlr r0|addi r1,8|blr", "addi r3,1|b _g"},
    {"frame push folded into the save of the return address",
     "subi r1,8|mflr r0|stw r0,0(r1)|bl _g|lwz r0,0(r1)|mtlr r0|lwz r3,_x(r13)|use (r3)|addi r1,8|blr",
     "mflr r0|stwu r0,-8(r1)|bl _g|lwz r0,0(r1)|mtlr r0|lwz r3,_x(r13)|addi r1,8|blr"},
    {"extension of a source the result's extension covers", "extsb r4|add r3,r4|extsb r3|use (r3)|blr",
     "add r3,r4|extsb r3|blr"},
    {"both ways out of a branch begin alike",
     "cmpwi r4,0|beq L1|lwz r5,_x(r13)|addi r3,r5,1|b L2|L1:|lwz r5,_x(r13)|addi r3,r5,2|L2:|use (r3)|blr",
     "cmpwi r4,0|lwz r5,_x(r13)|beq L1|addi r3,r5,1|blr|L1:|addi r3,r5,2|blr"},
    {"extracted bit compared with 0", "extrwi r5,r4,1,28|cmpi r5,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "btsti r4,28|beq L1|li r3,1|L1:|blr"},
    {"bit of a copy tested where it stands", "mr r3,r31|andi. r3,1|beq L1|li r4,1|L1:|use (r4)|blr",
     "btsti r31,31|beq L1|li r4,1|L1:|blr"},
    {"bit of another register tested", "andi. r3,r4,16|bne L1|li r5,1|L1:|use (r5)|blr",
     "btsti r4,27|bne L1|li r5,1|L1:|blr"},
    {"mask of a long register tested in r0", "andi. r9,6|beq L1|li r4,1|L1:|use (r4)|blr",
     "andi. r0,r9,6|beq L1|li r4,1|L1:|blr"},
    {"or of one bit of a short register", "li r6,1|ori r3,8|use (r3)|blr", "bseti r3,28|blr"},
    {"and clearing one bit of a high half", "li r6,1|andi r3,0xfffeffff|use (r3)|blr", "bclri r3,15|blr"},
    {"and clearing one bit of a low half", "li r6,1|andi r3,0xfffffeff|use (r3)|blr", "bclri r3,23|blr"},
    {"constant added to an address", "la r4,8(r5)|addi r4,8|ori r3,1|use (r3,r4)|blr", "la r4,16(r5)|bseti r3,31|blr"},
    {"constant taken back from an address", "la r4,8(r5)|subi r4,8|ori r3,1|use (r3,r4)|blr", "mr r4,r5|bseti r3,31|blr"},
    {"constant taken from a symbol's address", "la r4,_x+4|subi r4,4|ori r3,1|use (r3,r4)|blr", "la r4,_x|bseti r3,31|blr"},
    {"constant added to a small-data address", "la r4,_x-8(r13)|addi r4,12|ori r3,1|use (r3,r4)|blr",
     "la r4,_x+4(r13)|bseti r3,31|blr"},
    {"extracted bit into a move's target", "extrwi r5,r4,1,28|mr r3,r5|use (r3)|blr", "extrwi r3,r4,1,28|blr"},
    {"zero extension after a bit set in the low byte", "lbz r3,0(r4)|bseti r3,30|extzb r3|use (r3)|blr",
     "lbz r3,0(r4)|bseti r3,30|blr"},
    {"zero extension after a small or", "lhz r3,0(r4)|ori r3,0x100|extzh r3|use (r3)|blr", "lhz r3,0(r4)|bseti r3,23|blr"},
    {"constant every way in already holds", "li r3,0|L1:|stw r3,0(r4)|addi r4,4|li r3,0|cmpw r4,r5|blt L1|use (r3)|blr",
     "li r3,0|L1:|stw r3,0(r4)|addi r4,4|cmpw r4,r5|blt L1|blr"},
    {"load every way in already made",
     "lwz r3,0(r4)|stw r3,12(r1)|cmpwi r5,0|beq L1|li r6,1|stw r6,8(r1)|L1:|lwz r3,0(r4)|use (r3)|blr",
     "lwz r3,0(r4)|stw r3,12(r1)|cmpwi r5,0|beq L1|li r6,1|stw r6,8(r1)|L1:|blr"},
    {"address built twice", "la r3,_x(r13)|lwz r5,4(r3)|stw r5,_y(r13)|la r4,_x(r13)|stw r6,8(r4)|use (r3,r4)|blr",
     "la r4,_x(r13)|mr r3,r4|lwz r5,4(r4)|stw r5,_y(r13)|stw r6,8(r4)|blr"},
    {"volatile load read once by a store", "lwz r5,0(r4)|VL:|stw r5,_x(r13)|blr", "lwz r0,0(r4)|stw r0,_x(r13)|blr"},
    {"volatile load read once by a compare", "lwz r5,0(r4)|VL:|cmpwi r5,0|beq L1|li r3,1|L1:|use (r3)|blr",
     "lwz r0,0(r4)|cmpwi r0,0|beq L1|li r3,1|L1:|blr"},
    {"invariant load out of a counted loop, and its store after it",
     "li r11,3|mtctr r11|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|bdnz L2|mr r3,r6|use (r3)|blr",
     "li r11,3|mtctr r11|lwz r5,_k(r13)|L2:|add r6,r5|bdnz L2|stw r6,_y(r13)|mr r3,r6|blr"},
    {"small-data variable loaded once at the entry",
     "lwz r8,_v(r13)|cmpwi r3,0|beq L1|add r3,r8|L1:|lwz r9,_v(r13)|add r3,r9|use (r3)|blr",
     "lwz r4,_v(r13)|mr r8,r4|cmpwi r3,0|beq L1|add r3,r8|L1:|add r3,r4|blr"},
    {"selected bit", "andi r3,8|cmpwi r3,8|li r4,1|li r5,0|iseleq r4,r4,r5|use (r4)|blr", "extrwi r4,r3,1,28|blr"},
    {"selected inverse bit", "andi r3,8|cmpwi r3,8|li r4,1|iseleq r4,r0,r4|use (r4)|blr",
     "extrwi r4,r3,1,28|xori r4,1|blr"},
    {"value computed again by the same two lines",
     "lwz r4,8(r8)|slwi r4,3|add r5,r4,r6|lwz r4,8(r8)|slwi r4,3|add r3,r4,r5|use (r3)|blr",
     "lwz r4,8(r8)|slwi r4,3|add r5,r4,r6|add r3,r4,r5|blr"},
    {"address used only to load one word",
     "la r3,_x(r13)|cmpwi r5,0|beq L1|lwz r4,0(r3)|stw r4,_y(r13)|L1:|lwz r6,0(r3)|stw r6,_z(r13)|blr",
     "lwz r3,_x(r13)|cmpwi r5,0|beq L1|stw r3,_y(r13)|L1:|stw r3,_z(r13)|blr"},
    {"load at a label reached by one jump",
     "cmpwi r5,0|beq L2|stw r3,8(r4)|b L1|L2:|li r3,0|stw r3,8(r4)|blr|L1:|lwz r3,8(r4)|add r3,r6|use (r3)|blr",
     "cmpwi r5,0|beq L2|stw r3,8(r4)|b L1|L2:|li r3,0|stw r3,8(r4)|blr|L1:|add r3,r6|blr"},
    {"load after a branch of what was stored before it",
     "sth r3,_h(r13)|cmpwi r4,0|beq L1|lha r5,_h(r13)|add r3,r5|L1:|use (r3)|blr",
     "sth r3,_h(r13)|cmpwi r4,0|beq L1|extsh r5,r3|add r3,r5|L1:|blr"},
    {"two ands with constants", "li r4,12|and r3,r4|li r4,10|and r3,r4|use (r3)|blr", "li r4,8|and r3,r4|blr"},
    {"constant at a join that the branch brings",
     "li r5,7|stw r5,_z(r13)|cmpwi r4,0|beq L1|li r5,1|stw r5,_y(r13)|L1:|li r5,7|add r3,r5|use (r3)|blr",
     "li r5,7|stw r5,_z(r13)|cmpwi r4,0|beq L1|li r5,1|stw r5,_y(r13)|li r5,7|L1:|add r3,r5|blr"},
    {"stored value kept in a free register",
     "lwz r3,0(r9)|stw r3,8(r1)|li r3,1|stw r3,_y(r13)|lwz r3,8(r1)|add r3,r8|use (r3)|blr",
     "lwz r4,0(r9)|stw r4,8(r1)|li r3,1|stw r3,_y(r13)|mr r3,r4|add r3,r8|blr"},
    {"and of a byte load and a zero extension", "lbz r3,0(r5)|extzh r4,r6|and r3,r4|use (r3)|blr",
     "lbz r3,0(r5)|and r3,r6|blr"},
    // the short forms "neg rD" and "not rD" have no record form: the
    // record form names the register twice (return -x < 0; if (~a[i]))
    {"compare after a one-operand neg", "neg r3|cmpwi r3,0|blt L1|li r3,5|L1:|use (r3)|blr",
     "neg. r3,r3|blt L1|li r3,5|L1:|blr"},
    // a halfword load that extends the sign after a store of the place
    // (r = a[i] ^= b; then a[i] read again)
    {"indexed lha after the store", "sthx r5,r3,r4|cmpwi r6,0|beq L1|lhax r6,r3,r4|L1:|use (r6)|blr",
     "sthx r5,r3,r4|cmpwi r6,0|beq L1|extsh r6,r5|L1:|blr"},
    {"compare after a one-operand not", "not r3|cmpwi r3,0|beq L1|li r3,5|L1:|use (r3)|blr",
     "not. r3,r3|beq L1|li r3,5|L1:|blr"},
    // the short forms of three-operand lines, a repeated computation, a
    // copy folded into the three-operand form of its reader or writer
    {"three-operand form with the target first", "add r3,r3,r4|use (r3)|blr", "add r3,r4|blr"},
    {"commutative three-operand form with the target last", "and r3,r4,r3|use (r3)|blr", "and r3,r4|blr"},
    {"shift with the target as source", "srwi r3,r3,2|use (r3)|blr", "srwi r3,2|blr"},
    {"same computation again", "add r5,r3,r4|stw r5,_x(r13)|add r5,r3,r4|use (r5)|blr",
     "add r5,r3,r4|stw r5,_x(r13)|blr"},
    {"same computation again behind a label that one branch enters after an exit",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|li r3,0|stw r3,0(r8)|blr|L1:|add r3,r4,r5|stw r3,4(r6)|blr",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|li r3,0|stw r3,0(r8)|blr|L1:|stw r3,4(r6)|blr"},
    {"shift of a copy", "mr r4,r31|srwi r4,1|use (r4)|blr", "srwi r4,r31,1|blr"},
    {"copy before a branch the shift's register is dead behind",
     "mr r4,r31|cmpwi r5,0|beq L1|srwi r4,1|stw r4,_x(r13)|L1:|blr",
     "cmpwi r5,0|beq L1|srwi r4,r31,1|stw r4,_x(r13)|L1:|blr"},
    {"result copied into another register", "srwi r4,1|mr r31,r4|use (r31)|blr", "srwi r31,r4,1|blr"},
    {"copy of a copy", "mr r3,r4|mr r31,r3|use (r31)|blr", "mr r31,r4|blr"},
    {"address register of an access copied", "mr r5,r4|lwz r3,0(r5)|use (r3)|blr", "lwz r3,0(r4)|blr"},
    {"stored register copied", "mr r5,r4|stw r5,_x(r13)|blr", "stw r4,_x(r13)|blr"},
    {"number added to a register", "la r3,100|add r4,r3,r5|use (r4)|blr", "la r4,100(r5)|blr"},
    {"address loaded again after its register took the value",
     "lwz r3,0(r2)|lwz r3,0(r3)|lwz r5,0(r2)|lwz r5,0(r5)|srwi r3,8|xor r4,r6,r5|use (r3,r4)|blr",
     "lwz r3,0(r2)|lwz r3,0(r3)|mr r5,r3|srwi r3,8|xor r4,r6,r5|blr"},
    {"load through a copy of the base another load used",
     "mr r5,r3|lwz r3,4(r3)|srwi r3,8|lwz r4,4(r5)|xor r4,r5|use (r3,r4)|blr",
     "mr r5,r3|lwz r3,4(r3)|mr r4,r3|srwi r3,8|xor r4,r5|blr"},
};

TEST_F(Rewrites, BeforeAndAfter) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Optimized r = optimize(unit(lines(c.before)));
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.out, lines(c.after));
        EXPECT_TRUE(r.verdict.ok) << r.verdict.message;
        EXPECT_GT(r.changes.size(), 1u);
    }
}

// Code that a literal reading of the rules would break: each must come out
// as it went in (or changed only where the change is right).
const Case kKept[] = {
    // the source of a folded addition changes in between
    {"addi source rewritten", "addi r3,r4,4|li r4,0|addi r3,8|use (r3,r4)|blr",
     "addi r3,r4,4|li r4,0|addi r3,8|blr"},
    // the sum does not fit the immediate
    {"sum too large", "addi r3,r3,0x7000|addi r3,0x1123|use (r3)|blr", "addi r3,0x7000|addi r3,0x1123|blr"},
    // xori has no 16-bit immediate: the combined one would not assemble
    {"xor of no short immediate", "xori r3,5120|xori r3,4|use (r3)|blr", "xori r3,5120|xori r3,4|blr"},
    // the source is stored between the add and the move
    {"target of the move read on the way", "add r5,r3,r4|stw r6,0(r7)|mr r6,r5|use (r6)|blr",
     "add r5,r3,r4|stw r6,0(r7)|mr r6,r5|blr"},
    // the label is also reached from before the move, where r3 differs
    {"move back at a label reached from before the move",
     "cmpwi r6,0|beq L1|mr r5,r3|cmpwi r4,0|blt L1|li r3,0|b L2|L1:|mr r3,r5|L2:|use (r3)|blr",
     "cmpwi r6,0|beq L1|mr r5,r3|cmpwi r4,0|blt L1|li r3,0|blr|L1:|mr r3,r5|blr"},
    // the label is also reached by falling into it, where r3 differs; on
    // the one way into the other label a source of the sum changes
    {"computation again at a label that code falls into",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|li r4,0|L1:|add r3,r4,r5|stw r3,4(r6)|use (r4)|blr",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|li r4,0|L1:|add r3,r4,r5|stw r3,4(r6)|blr"},
    {"computation again behind a branch whose way changes a source",
     "add r3,r4,r5|stw r3,0(r6)|li r5,3|cmpwi r7,0|bne L1|blr|L1:|add r3,r4,r5|stw r3,4(r6)|blr",
     "add r3,r4,r5|stw r3,0(r6)|li r5,3|cmpwi r7,0|bne L1|blr|L1:|add r3,r4,r5|stw r3,4(r6)|blr"},
    {"computation again at a label two branches enter",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|cmpwi r8,0|beq L2|li r4,1|b L1|L2:|li r4,2|b L1|L1:|add r3,r4,r5|"
     "use (r3)|blr",
     "add r3,r4,r5|stw r3,0(r6)|cmpwi r7,0|bne L1|cmpwi r8,0|beq L2|li r4,1|b L1|L2:|li r4,2|L1:|add r3,r4,r5|blr"},
    // the copy's source changes before the extension
    {"extension of a copy whose source changed", "mr r3,r4|li r4,0|extsb r3|use (r3,r4)|blr",
     "mr r3,r4|li r4,0|extsb r3|blr"},
    // one way into the second compare changes the compared register
    {"compare at a join after a change on one way",
     "cmpwi r3,0|beq L1|li r3,1|L1:|cmpwi r3,0|bne L2|li r5,2|L2:|use (r3,r5)|blr",
     "cmpwi r3,0|beq L1|li r3,1|L1:|cmpwi r3,0|bne L2|li r5,2|L2:|blr"},
    // the zero-extended value is stored before the sign extension
    {"zero extension read before the sign extension", "add r3,r4|extzb r3|stw r3,_x(r13)|extsb r3|use (r3)|blr",
     "add r3,r4|extzb r3|stw r3,_x(r13)|extsb r3|blr"},
    // the load's target is the copy's source: the copy is still read
    {"load through a copy into its source", "mr r3,r4|lwz r4,0(r3)|use (r3,r4)|blr", "mr r3,r4|lwz r4,0(r3)|blr"},
    // the extension's register is stored before the extension
    {"lhz read before extsh", "lhz r3,0(r4)|stw r3,_x(r13)|extsh r3|use (r3)|blr",
     "lhz r3,0(r4)|stw r3,_x(r13)|extsh r3|blr"},
    // a store through a pointer may change the place that is loaded again
    {"reload after a store that may alias", "lwz r5,0(r4)|stw r6,0(r7)|lwz r8,0(r4)|add r3,r5,r8|use (r3)|blr",
     "lwz r5,0(r4)|stw r6,0(r7)|lwz r8,0(r4)|add r3,r5,r8|blr"},
    {"x = p->a; p->a = 5; y = p->a", "lwz r5,0(r4)|li r6,5|stw r6,0(r4)|lwz r7,0(r4)|add r3,r5,r7|use (r3)|blr",
     "lwz r5,0(r4)|li r6,5|stw r6,0(r4)|add r3,r5,r6|blr"},
    // a store of the stored register itself must see the new value
    {"store of the register being added to", "addi r3,4|stw r3,0(r3)|use (r3)|blr", "addi r3,4|stw r3,0(r3)|blr"},
    // a record form whose cr0 is read keeps its dot
    {"and of a mask of two bits", "andi r3,0xfffffefe|use (r3)|blr", "andi r3,0xfffffefe|blr"},
    // the place may change between the two loads, or the copy's source before the first
    {"load through a copy after a store",
     "mr r5,r3|lwz r3,0(r3)|stw r6,0(r7)|lwz r5,0(r5)|add r3,r5|use (r3)|blr",
     "mr r5,r3|lwz r3,0(r3)|stw r6,0(r7)|lwz r5,0(r5)|add r3,r5|blr"},
    {"load through a copy whose source moved on",
     "mr r5,r3|addi r3,4|lwz r3,0(r3)|lwz r5,0(r5)|add r3,r5|use (r3)|blr",
     "mr r5,r3|addi r3,4|lwz r3,0(r3)|lwz r5,0(r5)|add r3,r5|blr"},
    {"constant added to an address without a number", "la r4,_x|subi r4,4|use (r4)|blr", "la r4,_x|subi r4,4|blr"},
    {"or of one bit of a long register", "ori r14,8|use (r14)|blr", "ori r14,8|blr"},
    {"record form kept", "andi. r3,255|beq L1|li r4,1|L1:|use (r3,r4)|blr", "andi. r3,255|beq L1|li r4,1|L1:|blr"},
    // a store between two stores may read the first
    {"store read on the way", "stw r3,0(r4)|lwz r5,0(r6)|stw r7,0(r4)|mr r3,r5|use (r3)|blr",
     "stw r3,0(r4)|lwz r5,0(r6)|stw r7,0(r4)|mr r3,r5|blr"},
    // a volatile access is never moved past
    {"load use next to a barrier", "lwz r3,0(r4)|lwz r5,0(r3)|msync|stw r5,_x(r13)|blr",
     "lwz r3,0(r4)|lwz r5,0(r3)|msync|stw r5,_x(r13)|blr"},
    // an unsigned compare with 0 is no signed record form
    {"unsigned compare kept", "add r3,r4,r5|cmplwi r3,0|bgt L1|li r3,1|L1:|use (r3)|blr",
     "add r3,r4,r5|cmplwi r3,0|bgt L1|li r3,1|L1:|blr"},
    // another CR field is named
    {"compare into cr1 kept", "add r3,r4,r5|cmpwi cr1,r3,0|beq cr1,L1|li r3,1|L1:|use (r3)|blr",
     "add r3,r4,r5|cmpwi cr1,r3,0|beq cr1,L1|li r3,1|L1:|blr"},
    // a bare symbol has no displacement form
    {"la of a bare symbol kept", "la r3,_x|lwz r4,0(r3)|mr r3,r4|use (r3)|blr", "la r3,_x|lwz r3,0(r3)|blr"},
    // the record form of not would set cr0 from the wrong value
    {"not. kept", "not. r3,r4|and r3,r5|beq L1|li r3,1|L1:|use (r3)|blr",
     "not. r3,r4|and r3,r5|beq L1|li r3,1|L1:|blr"},
    // a small-data variable used three times, or in a function with calls
    {"three uses", "lwz r8,_s(r13)|lwz r9,_s+4(r13)|add r8,r9|stw r8,_s+8(r13)|use ()|blr",
     "lwz r8,_s(r13)|lwz r9,_s+4(r13)|add r8,r9|stw r8,_s+8(r13)|blr"},
    // a register the function returns is not free
    {"returned register", "lwz r8,_s(r13)|lwz r9,_s+4(r13)|add r8,r9|stw r8,_s+8(r13)|stw r9,_s+12(r13)|use (r3)|blr",
     "la r4,_s(r13)|lwz r8,0(r4)|lwz r9,4(r4)|add r8,r9|stw r8,8(r4)|stw r9,12(r4)|blr"},
    {"function with a call",
     "lwz r8,_s(r13)|lwz r9,_s+4(r13)|stw r8,_s+8(r13)|stw r9,_s+12(r13)|use (r3)|bl _g|use ()|blr",
     "lwz r8,_s(r13)|lwz r9,_s+4(r13)|stw r8,_s+8(r13)|stw r9,_s+12(r13)|bl _g|blr"},
    // the rebased register is returned
    {"returned base register", "la r3,_s(r13)|lwz r4,64(r3)|lwz r5,68(r3)|stw r4,72(r3)|stw r5,76(r3)|use (r3)|blr",
     "la r3,_s(r13)|lwz r4,64(r3)|lwz r5,68(r3)|stw r4,72(r3)|stw r5,76(r3)|blr"},
    // the same volatile store on three ways into a join: each stays
    {"volatile store before the jumps to a join",
     "cmpwi r3,0|blt L3|cmpwi r3,10|bgt L4|li r4,3|stw r4,_x(r13)|VL:|b L5|L4:|li r4,4|stw r4,_x(r13)|VL:|b L5|L3:|"
     "li r4,5|cmpwi r3,-5|beq L5|stw r4,_x(r13)|VL:|L5:|addi r3,1|use (r3)|blr",
     "cmpwi r3,0|blt L3|cmpwi r3,10|bgt L4|li r4,3|stw r4,_x(r13)|b L5|L4:|li r4,4|stw r4,_x(r13)|b L5|L3:|"
     "li r4,5|cmpwi r3,-5|beq L5|stw r4,_x(r13)|L5:|addi r3,1|blr"},
    // a conditional branch is the only other way in: nothing to share
    {"line falling into a label a conditional branch enters",
     "cmpwi r3,0|beq L1|li r4,1|addi r3,r3,100|L1:|add r3,r3,r4|use (r3)|blr",
     "cmpwi r3,0|beq L1|li r4,1|addi r3,100|L1:|add r3,r4|blr"},
    // every way in ends with another line
    {"ways into a join that end differently",
     "cmpwi r3,0|beq L1|cmpwi r3,1|beq L2|addi r3,r3,7|b L9|L2:|addi r3,r3,9|b L9|L1:|addi r3,r3,8|L9:|use (r3)|blr",
     "cmpwi r3,0|beq L1|cmpwi r3,1|beq L2|addi r3,7|blr|L2:|addi r3,9|blr|L1:|addi r3,8|blr"},
    // a loop's store stays: a way out passes no store; the store is
    // volatile; the place is loaded in the loop; a way out leaves for
    // another label; the stored register changes on a way out; an access
    // through a register the loop changes may be the place
    {"store a way out of the loop passes by",
     "li r6,0|L2:|lwz r5,_k(r13)|cmpwi r5,0|beq L3|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|L3:|mr r3,r6|"
     "use (r3)|blr",
     "li r6,0|lwz r5,_k(r13)|L2:|cmpwi r5,0|beq L3|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|L3:|mr r3,r6|"
     "blr"},
    {"volatile store in a loop",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|VL:|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|use (r3)|blr",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|blr"},
    {"place of a loop's store loaded in the loop",
     "li r6,0|L2:|lwz r7,_y(r13)|add r7,r9|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|"
     "mr r3,r6|use (r3,r7)|blr",
     "li r6,0|L2:|lwz r7,_y(r13)|add r7,r9|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|"
     "mr r3,r6|blr"},
    {"loop left for another label",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|cmpwi r5,0|beq L4|addi r9,4|cmpw r9,r10|blt L2|L3:|mr r3,r6|"
     "use (r3)|blr|L4:|li r3,0|use (r3)|blr",
     "li r6,0|lwz r5,_k(r13)|L2:|add r6,r5|stw r6,_y(r13)|cmpwi r5,0|beq L4|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|blr|"
     "L4:|li r3,0|blr"},
    {"stored register changed on a way out of the loop",
     "li r6,0|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,_y(r13)|cmpwi r5,0|beq L3|addi r6,1|addi r9,4|cmpw r9,r10|blt L2|L3:|"
     "mr r3,r6|use (r3)|blr",
     "li r6,0|lwz r5,_k(r13)|L2:|add r6,r5|stw r6,_y(r13)|cmpwi r5,0|beq L3|addi r6,1|addi r9,4|cmpw r9,r10|blt L2|L3:|"
     "mr r3,r6|blr"},
    {"access through a pointer the loop moves",
     "li r6,0|L2:|lwz r5,0(r9)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|use (r3)|blr",
     "li r6,0|L2:|lwz r5,0(r9)|add r6,r5|stw r6,_y(r13)|addi r9,4|cmpw r9,r10|blt L2|mr r3,r6|blr"},
    // x = p->a; p->a = 5; y = p->a through a pointer loaded twice
    {"pointer reload after a store", "lwz r3,_p(r13)|lwz r3,0(r3)|mr r6,r3|lwz r4,_p(r13)|li r5,5|stw r5,0(r4)|"
     "lwz r3,_p(r13)|lwz r3,0(r3)|add r3,r6|use (r3)|blr",
     "lwz r3,_p(r13)|mr r4,r3|lwz r3,0(r3)|mr r6,r3|li r5,5|stw r5,0(r4)|lwz r3,_p(r13)|lwz r3,0(r3)|add r3,r6|"
     "blr"},
    // the copy cannot go back where the old value of its register is read
    {"address loaded again, its register read before",
     "lwz r3,0(r2)|lwz r3,0(r3)|add r6,r5|lwz r5,0(r2)|lwz r5,0(r5)|add r3,r5|use (r3,r6)|blr",
     "lwz r3,0(r2)|add r6,r5|lwz r5,0(r2)|lwz r3,0(r3)|lwz r5,0(r5)|add r3,r5|blr"},
    // the one-operand extension takes short registers only
    {"extension of a long register", "extzb r8,r8|mr r3,r8|use (r3)|blr", "extzb r8,r8|mr r3,r8|blr"},
    // the add's target is stored between the load and the add
    {"indexed load, add target read on the way", "lwzx r3,r4,r5|stw r4,_q(r13)|add r4,r5|use (r3,r4)|blr",
     "lwzx r3,r4,r5|stw r4,_q(r13)|add r4,r5|blr"},
    // the last writer of the exchanged register reads the other one: no
    // exchange, but the sum goes straight into r0
    {"exchange after a writer that reads", "add r5,r3,r5|mr r0,r5|mr r5,r3|mr r3,r0|use (r3,r5)|blr",
     "add r0,r5,r3|mr r5,r3|mr r3,r0|blr"},
    // one reader of an unsigned compare asks for more than equality
    {"unsigned compare with a later ordered test", "lwz r3,0(r4)|cmplwi r3,0|beq L1|bgt L2|li r3,1|L1:|li r3,2|L2:|use (r3)|blr",
     "lwz r3,0(r4)|cmplwi r3,0|beq L1|bgt L2|L1:|li r3,2|L2:|blr"},
    // the slot is written between the save and the restore, or read after it
    {"slot written before the restore", "stw r31,12(r1)|stw r4,12(r1)|lwz r31,12(r1)|use (r31)|blr",
     "stw r4,12(r1)|mr r31,r4|blr"},
    {"slot read after the restore", "stw r31,12(r1)|lwz r31,12(r1)|lwz r3,12(r1)|use (r3,r31)|blr",
     "stw r31,12(r1)|mr r3,r31|blr"},
    // one way into the restore passes no save
    {"restore reached without the save", "cmpwi r3,0|beq L1|stw r31,12(r1)|L1:|lwz r31,12(r1)|use (r31)|blr",
     "cmpwi r3,0|beq L1|stw r31,12(r1)|L1:|lwz r31,12(r1)|blr"},
    // the tested bit is one the extension set
    {"bit test of an extended bit", "extsb r3|btsti r3,20|beq L1|li r5,1|L1:|use (r5)|blr",
     "extsb r3|btsti r3,20|beq L1|li r5,1|L1:|blr"},
    // two bits kept: equal to the mask is not the same as nonzero
    {"and-immediate of two bits compared", "andi r3,12|cmpwi r3,12|beq L1|li r4,1|L1:|use (r3,r4)|blr",
     "andi r3,12|cmpwi r3,12|beq L1|li r4,1|L1:|blr"},
    // the callee reads an argument from the caller's frame
    {"call with an argument on the stack",
     "mflr r0|stwu r0,-16(r1)|li r4,5|stw r4,8(r1)|bl _g|lwz r0,0(r1)|mtlr r0|addi r1,16|blr",
     "mflr r0|stwu r0,-16(r1)|li r4,5|stw r4,8(r1)|bl _g|lwz r0,0(r1)|mtlr r0|addi r1,16|blr"},
    // another way reaches the return through a label after the call
    {"call before a label", "mflr r0|stwu r0,-8(r1)|cmpwi r3,0|beq L1|bl _g|L1:|lwz r0,0(r1)|mtlr r0|addi r1,8|blr",
     "mflr r0|stwu r0,-8(r1)|cmpwi r3,0|beq L1|bl _g|L1:|lwz r0,0(r1)|mtlr r0|addi r1,8|blr"},
    // a store above the frame is the caller's, and one read on a branch stays
    {"store above the frame", "subi r1,16|stw r3,16(r1)|addi r1,16|blr", "stw r3,0(r1)|blr"},
    {"frame store read on one way",
     "subi r1,16|stw r3,8(r1)|li r3,0|cmpwi r4,0|beq L1|lwz r3,8(r1)|L1:|use (r3)|addi r1,16|blr",
     "subi r1,16|stw r3,8(r1)|li r3,0|cmpwi r4,0|beq L1|lwz r3,8(r1)|L1:|addi r1,16|blr"},
    // the whole result is read besides its extension, or the source's extension is narrower
    {"result read unextended", "extsb r4|add r3,r4|extsb r5,r3|use (r3,r5)|blr", "extsb r4|add r3,r4|extsb r5,r3|blr"},
    {"narrower source extension", "extsb r4|add r3,r4|extsh r3|use (r3)|blr", "extsb r4|add r3,r4|extsh r3|blr"},
    // the common first line sets the condition the branch tests
    {"common line sets cr0",
     "cmpwi r4,0|beq L1|andi. r5,r6,1|stw r5,_x(r13)|b L2|L1:|andi. r5,r6,1|stw r5,_y(r13)|L2:|blr",
     "cmpwi r4,0|beq L1|andi. r5,r6,1|stw r5,_x(r13)|blr|L1:|andi. r5,r6,1|stw r5,_y(r13)|blr"},
    // an ordered test of the extracted bit, and bits set above the byte
    {"extracted bit in a signed test", "extrwi r5,r4,1,28|cmpi r5,0|bgt L1|li r3,1|L1:|use (r3)|blr",
     "extrwi r5,r4,1,28|cmpi r5,0|bgt L1|li r3,1|L1:|blr"},
    {"bit set above the byte", "lbz r3,0(r4)|bseti r3,20|extzb r3|use (r3)|blr", "lbz r3,0(r4)|bseti r3,20|extzb r3|blr"},
    {"or above the byte", "lbz r3,0(r4)|ori r3,0x100|extzb r3|use (r3)|blr", "lbz r3,0(r4)|bseti r3,23|extzb r3|blr"},
    // a store on one way may change the place loaded again: only that way loads again
    {"reload after a store on one way",
     "lwz r3,0(r4)|stw r3,12(r1)|cmpwi r5,0|beq L1|li r6,1|stw r6,_x(r13)|L1:|lwz r3,0(r4)|use (r3)|blr",
     "lwz r3,0(r4)|stw r3,12(r1)|cmpwi r5,0|beq L1|li r6,1|stw r6,_x(r13)|lwz r3,0(r4)|L1:|blr"},
    // the test reads the value before the first round
    {"value the test of a loop reads first",
     "b L3|L2:|li r5,40|stwx r5,r8,r9|addi r9,4|L3:|cmpw r9,r5|blt L2|mr r3,r9|use (r3)|blr",
     "b L3|L2:|li r5,40|stwx r5,r8,r9|addi r9,4|L3:|cmpw r9,r5|blt L2|mr r3,r9|blr"},
    // a branch from before the loop enters its body
    {"loop with a second way into its body",
     "cmpwi r4,0|beq L4|li r11,3|b L3|L2:|add r5,r6,r7|L4:|stwx r5,r8,r9|addi r9,4|L3:|subi r11,1|cmpwi r11,0|"
     "bge L2|mr r3,r9|use (r3)|blr",
     "cmpwi r4,0|beq L4|li r11,3|b L3|L2:|add r5,r6,r7|L4:|stwx r5,r8,r9|addi r9,4|L3:|subi. r11,1|bge L2|"
     "mr r3,r9|blr"},
    // a store of the loop may change what the load reads
    {"load in a loop with a store through a pointer",
     "li r11,3|mtctr r11|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,0(r8)|bdnz L2|mr r3,r6|use (r3)|blr",
     "li r11,3|mtctr r11|L2:|lwz r5,_k(r13)|add r6,r5|stw r6,0(r8)|bdnz L2|mr r3,r6|blr"},
    // a load of the loop may read the stored place
    {"store in a loop that reads through a pointer",
     "li r11,3|mtctr r11|L2:|lwzx r5,r8,r9|add r6,r5|stw r6,_y(r13)|addi r9,4|bdnz L2|mr r3,r6|use (r3)|blr",
     "li r11,3|mtctr r11|L2:|lwzx r5,r8,r9|add r6,r5|stw r6,_y(r13)|addi r9,4|bdnz L2|mr r3,r6|blr"},
    // a store through a pointer may change the variable between the loads
    {"small-data variable stored through a pointer",
     "lwz r8,_v(r13)|cmpwi r3,0|beq L1|add r3,r8|L1:|stw r3,0(r6)|lwz r9,_v(r13)|add r3,r9|use (r3)|blr",
     "lwz r8,_v(r13)|cmpwi r3,0|beq L1|add r3,r8|L1:|stw r3,0(r6)|lwz r9,_v(r13)|add r3,r9|blr"},
    // the masked value is also used
    {"selected bit, masked value kept", "andi r3,8|cmpwi r3,8|li r4,1|iseleq r4,r0,r4|use (r3,r4)|blr",
     "andi r3,8|cmpwi r3,8|li r4,1|iseleq r4,r0,r4|blr"},
    // a store between the pairs may change the loaded value
    {"value computed again after a store",
     "lwz r4,8(r8)|slwi r4,3|add r5,r4,r6|stw r6,0(r7)|lwz r4,8(r8)|slwi r4,3|add r3,r4,r5|use (r3)|blr",
     "lwz r4,8(r8)|slwi r4,3|add r5,r4,r6|stw r6,0(r7)|lwz r4,8(r8)|slwi r4,3|add r3,r4,r5|blr"},
    // a store through a pointer may change the word between the loads
    {"address used to load one word, store between",
     "la r3,_x(r13)|lwz r4,0(r3)|stw r4,0(r6)|cmpwi r4,0|beq L1|lwz r5,0(r3)|add r4,r5|L1:|stw r4,_y(r13)|blr",
     "la r3,_x(r13)|lwz r4,0(r3)|stw r4,0(r6)|cmpwi r4,0|beq L1|lwz r5,0(r3)|add r4,r5|L1:|stw r4,_y(r13)|blr"},
    // the label is also fallen into
    {"load at a label also fallen into",
     "cmpwi r5,0|beq L1|stw r3,8(r4)|b L1|L2:|li r3,0|stw r3,8(r4)|L1:|lwz r3,8(r4)|add r3,r6|use (r3)|blr",
     "cmpwi r5,0|beq L1|stw r3,8(r4)|L1:|lwz r3,8(r4)|add r3,r6|blr"},
    // a store through a pointer after the branch
    {"load after a branch and a store through a pointer",
     "sth r3,_h(r13)|cmpwi r4,0|beq L1|stw r6,0(r7)|lha r5,_h(r13)|add r3,r5|L1:|use (r3)|blr",
     "sth r3,_h(r13)|cmpwi r4,0|beq L1|stw r6,0(r7)|lha r5,_h(r13)|add r3,r5|L1:|blr"},
    // the branch to the join does not bring the value
    {"constant at a join the branch does not bring",
     "li r5,6|stw r5,_z(r13)|cmpwi r4,0|beq L1|li r5,1|stw r5,_y(r13)|L1:|li r5,7|add r3,r5|use (r3)|blr",
     "li r5,6|stw r5,_z(r13)|cmpwi r4,0|beq L1|li r5,1|stw r5,_y(r13)|L1:|li r5,7|add r3,r5|blr"},
    // every register that could keep the value is in use
    {"stored value with no free register",
     "lwz r3,0(r9)|stw r3,8(r1)|li r3,1|stw r3,_y(r13)|lwz r3,8(r1)|add r3,r8|use (r3,r4,r5,r6,r7)|blr",
     "lwz r3,0(r9)|stw r3,8(r1)|li r3,1|stw r3,_y(r13)|lwz r3,8(r1)|add r3,r8|blr"},
    // the wider extension is read on the way
    {"and of two extensions, one read between", "extzb r3|extzh r4|stw r4,_x(r13)|and r3,r4|use (r3)|blr",
     "extzb r3|extzh r4|stw r4,_x(r13)|and r3,r4|blr"},
    // the extracted bit is added, not moved: a two-operand add is no move
    {"extracted bit added", "extrwi r3,r0,3,29|extrwi r4,r0,1,23|add r3,r4|use (r3)|blr",
     "extrwi r3,r0,3,29|extrwi r4,r0,1,23|add r3,r4|blr"},
    // a symbol's address added to a register has no one-line form
    {"symbol added to a register", "la r3,_x|add r4,r3,r5|use (r4)|blr", "la r3,_x|add r4,r3,r5|blr"},
    // the copy's target is read on a way out of the block
    {"copy live behind a branch", "mr r4,r31|cmpwi r5,0|beq L1|srwi r4,1|L1:|use (r4)|blr",
     "mr r4,r31|cmpwi r5,0|beq L1|srwi r4,1|L1:|blr"},
    // the sources change between the two computations
    {"computation over a changed source", "add r5,r3,r4|stw r5,_x(r13)|addi r3,1|add r5,r3,r4|use (r3,r5)|blr",
     "add r5,r3,r4|stw r5,_x(r13)|addi r3,1|add r5,r3,r4|blr"},
    // r0 is read after the only reader of the volatile load
    {"volatile load, r0 live after its reader", "lwz r5,0(r4)|VL:|stw r5,_x(r13)|use (r0)|blr",
     "lwz r5,0(r4)|stw r5,_x(r13)|blr"},
    // the copy's source changes before the reader
    {"source written before the reader", "mr r5,r4|li r4,0|lwz r3,0(r5)|use (r3,r4)|blr",
     "mr r5,r4|li r4,0|lwz r3,0(r5)|blr"},
};

TEST_F(Rewrites, FaultCasesStayRight) {
    for (const Case& c : kKept) {
        SCOPED_TRACE(c.name);
        Optimized r = optimize(unit(lines(c.before)));
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.out, lines(c.after));
        EXPECT_TRUE(r.verdict.ok) << r.verdict.message;
    }
}

// A walk gives up past its bound and its handler changes nothing, so that
// a long straight run costs each instruction a bounded walk: an overwritten
// store goes when 100 instructions stand between the two stores, and stays
// when 600 do.
TEST_F(Rewrites, WalksGiveUpPastTheirBound) {
    auto body = [](int between) {
        std::string t = "stw r3,_x(r13)|";
        for (int i = 0; i < between; ++i) t += i % 2 ? "add r5,r6|" : "add r6,r5|";
        return t + "stw r4,_x(r13)|use (r5,r6)|blr";
    };
    Optimized near = optimize(unit(lines(body(100))));
    EXPECT_EQ(near.out.find("\tstw\tr3,_x(r13)\n"), std::string::npos) << near.out.substr(0, 200);
    Optimized far = optimize(unit(lines(body(600))));
    EXPECT_EQ(far.out.find("\tstw\tr3,_x(r13)\n"), 0u) << far.out.substr(0, 200);
    EXPECT_TRUE(near.verdict.ok && far.verdict.ok) << near.verdict.message << far.verdict.message;
}

TEST_F(Rewrites, CommentsStatisticsAndSwitches) {
    std::string text = unit(lines("li r3,5|li r3,6|use (r3)|blr"));
    Optimized r = optimize(text, {"-c", "-v"});
    EXPECT_NE(r.out.find(";***** li r3,5 ***** M0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.result.err.find("opt: 1 destructions, 0 modifications"), std::string::npos)
        << r.result.out << r.result.err;
    r = optimize(text, {"-dm0"});
    EXPECT_EQ(r.out, lines("li r3,5|li r3,6|blr"));

    // without the pairing pass an addition waits behind the load that
    // uses the load before it
    r = optimize(unit(lines("lwz r5,0(r3)|addi r3,r3,4|lwz r6,0(r5)|add r3,r6|use (r3)|blr")), {"-dp2"});
    EXPECT_EQ(r.out, lines("lwz r5,0(r3)|lwz r6,0(r5)|addi r3,4|add r3,r6|blr"));
    EXPECT_TRUE(r.verdict.ok) << r.verdict.message;

    // -x keeps moves into the variable registers of the function
    std::string vars = "_f:\nFL:\n\t.dentry\t_f:0.0.0\n\tmr\tr14,r3\n\tmr\tr14,r4\n\tmr\tr3,r14\n\tuse\t(r3)\n\tblr\nFL:\n";
    r = optimize(vars, {"-x"});
    EXPECT_NE(r.out.find("\tmr\tr14,r4\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.verdict.ok) << r.verdict.message;
}

TEST_F(Rewrites, DeferredWorkWaitsForTheHandlers) {
    // andi r3,255 becomes extzb only once everything else is done: the
    // dead li goes first.
    Optimized r = optimize(unit(lines("li r4,1|andi r3,255|li r4,2|use (r3,r4)|blr")));
    ASSERT_GE(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[1].pass, "M0");
    EXPECT_EQ(r.changes[2].pass, "A0");
    EXPECT_EQ(r.out, lines("extzb r3|li r4,2|blr"));
}

// Cross jumping with misses is a deferred pass and has its -d code.
TEST_F(Rewrites, CrossJumpWithMissesWaitsAndHasItsSwitch) {
    std::string text = unit(lines("cmpwi r3,0|blt L3|li r4,3|addi r3,r3,100|b L5|L3:|li r4,5|cmpwi r3,-5|beq L5|"
                                  "addi r3,r3,100|L5:|add r3,r3,r4|use (r3)|blr"));
    Optimized r = optimize(text);
    EXPECT_EQ(r.out, lines("cmpwi r3,0|blt L3|li r4,3|b LC001|L3:|li r4,5|cmpwi r3,-5|beq L5|LC001:|addi r3,100|L5:|"
                           "add r3,r4|blr"));
    EXPECT_TRUE(r.verdict.ok) << r.verdict.message;
    ASSERT_FALSE(r.changes.empty());
    // every other pass was done first: the three-operand forms are short
    size_t f0 = 0;
    while (f0 < r.changes.size() && r.changes[f0].pass != "F0") ++f0;
    ASSERT_LT(f0, r.changes.size());
    EXPECT_EQ(r.changes[f0].text.find("addi\tr3,r3,100"), std::string::npos);
    for (size_t k = f0 + 1; k < r.changes.size(); ++k) EXPECT_NE(r.changes[k].pass, "T0") << k;
    r = optimize(text, {"-dF0"});
    EXPECT_EQ(r.out, lines("cmpwi r3,0|blt L3|li r4,3|addi r3,100|b L5|L3:|li r4,5|cmpwi r3,-5|beq L5|addi r3,100|L5:|"
                           "add r3,r4|blr"));
}

// ---- generated functions ----

// Generator-style functions: straight blocks, diamonds, counted loops,
// calls and helpers, accesses through r1, r13 and a few pointers,
// extensions and compares.
class UnitMaker {
public:
    explicit UnitMaker(uint32_t draw) : rng_(draw) {}

    std::string make() {
        body_.clear();
        labels_ = 1;
        int blocks = pick(2, 5);
        for (int b = 0; b < blocks; ++b) {
            switch (pick(0, 4)) {
                case 0: diamond(); break;
                case 1: loop(); break;
                case 2:
                    straight(pick(1, 3));
                    call();
                    break;
                default: straight(pick(3, 8)); break;
            }
        }
        emit("mr r3," + reg());
        emit("use (r3)");
        emit("blr");
        return "_f:\nFL:\n" + body_ + "FL:\n";
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string reg() { return "r" + std::to_string(pick(3, 8)); }
    std::string ptr() { return pick(0, 1) ? "r9" : "r10"; }
    std::string label() { return "L" + std::to_string(++labels_); }
    void emit(const std::string& l) { body_ += lines(l); }

    std::string address(int width) {
        int scale = width;
        switch (pick(0, 2)) {
            case 0: return std::to_string(8 + scale * pick(0, 3)) + "(r1)";
            case 1: return pick(0, 1) ? "_x(r13)" : "_y+" + std::to_string(scale * pick(0, 2)) + "(r13)";
            default: return std::to_string(scale * pick(0, 3)) + "(" + ptr() + ")";
        }
    }

    void straight(int n) {
        static const char* const loads[] = {"lwz", "lhz", "lha", "lbz"};
        static const char* const stores[] = {"stw", "sth", "stb"};
        static const char* const ops[] = {"add", "sub", "and", "or", "xor", "mullw"};
        static const char* const exts[] = {"extzb", "extzh", "extsb", "extsh"};
        for (int k = 0; k < n; ++k) {
            std::string r = reg();
            switch (pick(0, 17)) {
                case 0: emit("li " + r + "," + std::to_string(pick(-200, 300))); break;
                case 1: {
                    int i = pick(0, 3);
                    emit(std::string(loads[i]) + " " + r + "," + address(i == 0 ? 4 : i == 3 ? 1 : 2));
                    break;
                }
                case 2: {
                    int i = pick(0, 2);
                    emit(std::string(stores[i]) + " " + r + "," + address(i == 0 ? 4 : i == 1 ? 2 : 1));
                    break;
                }
                case 3: emit(std::string(ops[pick(0, 5)]) + " " + r + "," + reg() + "," + reg()); break;
                case 4: emit(std::string(ops[pick(0, 4)]) + " " + r + "," + reg()); break;
                case 5: emit(std::string(pick(0, 1) ? "addi " : "subi ") + r + "," + std::to_string(pick(-8, 40))); break;
                case 6: emit("addi " + r + "," + reg() + "," + std::to_string(pick(-4, 20))); break;
                case 7: emit("mr " + r + "," + reg()); break;
                case 8:
                    // the one-operand form takes short registers only
                    if (r == "r8")
                        emit(std::string(exts[pick(0, 3)]) + " " + r + "," + reg());
                    else
                        emit(std::string(exts[pick(0, 3)]) + " " + r);
                    break;
                case 9: emit(std::string(pick(0, 1) ? "andi " : "ori ") + r + "," + std::to_string(pick(0, 3) == 0 ? 255 : pick(0, 7))); break;
                case 10: emit("cmpwi " + r + "," + std::to_string(pick(0, 2))); break;
                case 11: emit("addi " + ptr() + "," + std::to_string(4 * pick(1, 3))); break;
                case 12: emit("la " + ptr() + ",_y+" + std::to_string(4 * pick(0, 2)) + "(r13)"); break;
                case 13: emit("not " + r + "," + reg()); break;
                case 14: emit(std::string(pick(0, 1) ? "slwi " : "srwi ") + r + "," + std::to_string(pick(1, 12))); break;
                case 15: emit("bseti " + std::string(pick(0, 1) ? "r3," : "r4,") + std::to_string(pick(0, 31))); break;
                case 16: emit("lis " + r + "," + std::to_string(pick(1, 2)) + "|ori " + r + "," + r + ",5"); break;
                default: emit("lwz " + ptr() + ",_p(r13)"); break;
            }
        }
    }

    void diamond() {
        std::string other = label(), join = label();
        emit("cmpwi " + reg() + "," + std::to_string(pick(0, 3)));
        static const char* const conds[] = {"beq", "bne", "blt", "bge", "bgt", "ble"};
        emit(std::string(conds[pick(0, 5)]) + " " + other);
        straight(pick(1, 3));
        emit("b " + join);
        emit(other + ":");
        straight(pick(0, 3));
        emit(join + ":");
    }

    void loop() {
        std::string top = label();
        if (pick(0, 1)) {
            // entered at its test, as a for loop is laid out; may run no round
            std::string test = label();
            emit("li r11," + std::to_string(pick(0, 4)));
            emit("b " + test);
            emit(top + ":");
            straight(pick(1, 4));
            emit(test + ":");
            emit("subi r11,1");
            emit("cmpwi r11,0");
            emit("bge " + top);
            return;
        }
        emit("li r11," + std::to_string(pick(1, 4)));
        emit("mtctr r11");
        emit(top + ":");
        straight(pick(1, 4));
        emit("bdnz " + top);
    }

    void call() {
        if (pick(0, 1)) {
            emit("use (r3,r4)");
            emit("bl _g");
        } else {
            emit("use (r3,r4)");
            emit("bl c_imul");
        }
    }

    std::mt19937 rng_;
    std::string body_;
    int labels_ = 1;
};

// Forty shards of three functions each, so that the shards run in parallel.
class Generated : public Rewrites, public ::testing::WithParamInterface<int> {};

TEST_P(Generated, FunctionsKeepTheirMeaning) {
    const int units = 3;
    optcheck::Settings two;
    two.states = 2;
    int changed = 0;
    for (int k = 0; k < units; ++k) {
        uint32_t draw = 1000u + static_cast<uint32_t>(GetParam() * units + k);
        std::string text = UnitMaker(draw).make();
        Optimized r = optimize(text, {}, two);
        ASSERT_EQ(r.result.status, 0) << "draw " << draw << ": " << r.result.err;
        EXPECT_EQ(r.result.err.find("too many changes"), std::string::npos) << "draw " << draw;
        ASSERT_TRUE(r.verdict.ok) << "draw " << draw << ": " << r.verdict.message << "\n" << text;
        if (r.changes.size() > 1) ++changed;
    }
    EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, Generated, ::testing::Range(0, 40));

}  // namespace
