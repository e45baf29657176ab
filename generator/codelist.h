// The code list of a function: label records, each starting a block of
// code-list nodes (code text, branches, returns). A function's code is
// collected here while its body is read and written only when the body is
// complete, after the blocks have been placed and the branch forms chosen.
//
// Records and nodes of one function are recycled through free lists when the
// next function starts; their storage lives as long as the generator.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "toollib/ir/ir.h"

namespace cg {

struct InsnNode;

// Label record flags.
enum LabelFlag : uint8_t {
    LB_KEPT = 0x01,      // a label definition that stays (130) or the function's entry
    LB_VISITED = 0x02,   // visited by the block chaining
    LB_INLINE = 0x04,    // its block was moved behind a jump
    LB_BLOCK = 0x08,     // laid out as a block of its own
    LB_NEW = 0x20,       // made by a reference before its definition
};

// A label number: the parser's odd ones (16 bits in the intermediate file)
// and the generator's own even ones, counted through the whole file, which
// a large file takes past 16 bits.
using LabelNo = uint32_t;

struct LabelRecord {
    LabelRecord* next = nullptr;
    LabelRecord* prev = nullptr;  // in the label list, so that a label moves in constant time
    InsnNode* nodes = nullptr;
    int32_t offset = 0;        // in 16-bit units, from the layout
    LabelNo number = 0;
    int16_t refs = 0;
    uint8_t flags = 0;
    int32_t line = 0;
};

// Code-list node kinds. A conditional branch node carries its condition:
// the long signed forms are the branch record codes of the intermediate file,
// the generator adds the unsigned ones and a short (8-bit displacement) form
// of each. "Always" is a jump and "never" a deleted node.
enum InsnKind : uint8_t {
    IK_CODE = 160,
    IK_JUMP = ir::R_JUMP,     // long
    IK_JUMPSHORT = 158,
    IK_RETURN = ir::R_RETURN,
    IK_DELETED = 161,
    IK_FALLTHROUGH = 162,
    // conditional branches, long, signed
    IK_BLT = ir::R_BLT, IK_BLE = ir::R_BLE, IK_BGT = ir::R_BGT, IK_BGE = ir::R_BGE,
    IK_BEQ = ir::R_BEQ, IK_BNE = ir::R_BNE,
    // long, unsigned
    IK_BLTU = 168, IK_BLEU = 169, IK_BGTU = 170, IK_BGEU = 171,
    // short, signed and unsigned
    IK_BLTS = 152, IK_BLES = 153, IK_BGTS = 154, IK_BGES = 155, IK_BEQS = 156, IK_BNES = 157,
    IK_BLTUS = 172, IK_BLEUS = 173, IK_BGTUS = 174, IK_BGEUS = 175,
    // the conditions of a comparison that need no branch
    IK_ALWAYS = IK_JUMP,
    IK_NEVER = IK_DELETED,
};

struct InsnNode {
    InsnNode* next = nullptr;
    uint16_t size = 0;         // in 16-bit units
    uint8_t kind = 0;
    int32_t firstline = 0, lastline = 0;
    std::shared_ptr<const std::string> file;  // with -l: the source file
    LabelRecord* label = nullptr;
    uint32_t text = 0;         // position in the code-line store, 0 none
    bool keepline = false;     // a jump that is its statement's whole code (debug output)
};

// Where the next node of the function goes: the link to fill, or nullptr
// while the code is unreachable.
using InsertPoint = InsnNode**;

struct CodeList {
    LabelRecord* labels = nullptr;   // the function's label list in definition order
    LabelRecord* lastlabel = nullptr;
    LabelRecord* freelabels = nullptr;
    InsnNode* freeinsns = nullptr;
    std::deque<LabelRecord> labelstore;
    std::deque<InsnNode> insnstore;
    LabelNo nextlabel = 0;           // the last generator label number handed out
    LabelNo labelfloor = 0;          // the highest generator number given to a label record
    // The records of the label list by number: a switch of thousands of
    // cases finds its case labels without walking the list each time.
    std::unordered_map<LabelNo, LabelRecord*> bynumber;

    LabelRecord* newlabelrecord();
    InsnNode* newnode();
};

// Appends a node at an insertion point; returns the insertion point after it.
InsertPoint appendinsn(InsertPoint ip, InsnNode* n);
// The link after the last node of a label's block.
InsertPoint blockend(LabelRecord* l);

}  // namespace cg
