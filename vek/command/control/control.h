// Run control of the debugger: the step engine with its call frames, the
// events (breakpoints, watchpoints and the stop points of go and step), the
// command interpreter with its run loop, and command files.
//
// The one idea that keeps a run fast: everything the step engine must look
// at between instructions happens at a few addresses only (statements, the
// addresses of events). Those become the executor's code points, and the
// executor runs its decoded blocks freely between them; the per-address
// work (frames, events) is done when the run reaches a point. The line
// profile is the executor's: it counts how often each instruction ran and
// its cycles, and those counts are charged to the lines as the literal path
// charges single instructions, whenever anyone may look (an event, a
// stop, the windows). In a free run with no event there, a line that only
// moves the frame's position is not even a point: the executor notes the
// last such line it ran, and the frame takes it at the next point. The
// literal path (`Debugger::literal`, and whatever needs single
// instructions: traces, cycle callbacks, the time point) does the same work
// after every instruction; the two give the same results.
//
// All of it lives in one Debugger: a test starts from a fresh one.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "vek/command/control/srcpath.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/session/session.h"

namespace vek {

// The running flag and the stop request, shared with signal handlers,
// windows and the extension exports.
struct RunFlags {
    std::atomic<int> running{0};
    std::atomic<int> stop{0};
};

// The steps a step command takes towards its place (or a body's step
// in a free run) when no count is given.
constexpr uint32_t StepLimit = 32000;

struct RunMode {
    bool stepping = true;       // step commands; 0 for free runs
    bool countfree = false;     // free runs do not consume the step count
    bool instrstep = false;     // steps are single instructions
    bool over = false;          // steps inside calls do not count
    int32_t depth = 0;          // call depth while over is set (a recursion may pass 32767)
    bool tracelines = false, traceinsns = false;
    bool animate = false;       // steps repeat until a stop: the count is not consumed
    uint32_t stepsleft = 0;
    int level = 0;              // 0 idle, 1 the outermost run, more: nested
    LineRecord* enteredpending = nullptr;  // a just-entered function's line
    uint32_t startcycles = 0;
    uint32_t stepnumber = 0, initialcount = 0;
    // steps left is the step limit, not a count that was asked for; the
    // place the step goes to ("" none), named when the limit ends it first
    bool steplimit = false;
    std::string place;
};

struct FuncStats;
struct ExprValue;

struct CallFrame {
    FunctionRecord* func = nullptr;
    FuncStats* stats = nullptr;     // the function's statistics
    LineRecord* linerec = nullptr;  // last line record reached in this frame
    bool setup = false;             // the frame record has been passed
    uint8_t locals = 0;             // bit 0: frame base taken from the frame record
    uint32_t line = 0, column = 0, lastline = 0, endcolumn = 0;
    uint32_t base = 0, sp = 0;
    uint32_t serial = 0;            // this call's number among all calls pushed
    std::string entry;              // the Stack window's line as at the call (windows only)
};

// Call statistics of one function.
struct FuncStats {
    uint32_t calls = 0;
    int32_t total = 0;           // cycles spent in the function itself
    uint32_t minown = 0, maxown = 0, minincl = 0, maxincl = 0;
    struct Open {
        uint32_t own = 0, incl = 0;
        uint32_t mark = 0;       // weighted when this call last became the innermost open one
    };
    std::vector<Open> open;      // one per active call, innermost last
    // Every cycle charged while frames of the function are on the stack
    // counts once for each of them (the innermost open call's inclusive
    // count grows by that much): their sum up to the debugger's charged
    // count at since, with depth frames of the function on the stack now.
    uint32_t depth = 0, weighted = 0, since = 0;
};

struct EventRecord {
    bool enabled = true;
    char kind = 'a';             // 'a' address, 's' symbol, 'l' label, 't' lines, 'd' data
    char cls = 'C';
    bool watch = false;
    uint16_t number = 0;
    uint32_t address = 0;
    uint32_t count = 1, countdown = 1;
    int32_t hits = 0;
    std::string body;
    int user = 1;
    std::string text;            // symbol name ('s'), expression text ('l', 'd')
    FileRecord* file = nullptr;  // 't'
    FunctionRecord* func = nullptr;
    uint32_t first = 0, last = 0;
    std::vector<uint8_t> watched;  // 'd': the bytes last seen
    // 'd' on a bit-field (or a _Bool bit) in memory: its value in the
    // watched bytes, (bytes >> fieldshift) & fieldmask, is what changes;
    // a store to another field of the word is none. 0: every byte counts.
    uint32_t fieldshift = 0, fieldmask = 0;
    // 'd' on a variable that lives in a register at some time of its call
    // (a register local, a parameter that comes in one): the value is read
    // in that call's frame, by the frame's serial, while the call lasts.
    const VarRecord* var = nullptr;
    uint32_t frameserial = 0;
    // 'd' and data breakpoints on a term that a call's variable names (a
    // local, a parameter, also a pointer one of them holds): it lasts while
    // that call (the frame of serial frameserial) runs, and, for a variable
    // of a block, while the call's position lies in that block.
    const VarRecord* scope = nullptr;
    // 'd', 'l' and data breakpoints: the variable their expression starts
    // from (null: none, as for "*(int *)0x4000"); what a session or a
    // written file must name so that the text means the same from anywhere.
    const VarRecord* named = nullptr;
    // 'd' and data breakpoints: the address came from the program's
    // values (a pointer followed, an index the program holds): no text
    // gives it back once the program changes them.
    bool placedbyprogram = false;
    // 'd' on what is no memory (a machine register, a counter, a debugger
    // variable): its value, evaluated again at each test.
    bool byvalue = false;
    uint32_t length = 0;         // data breakpoints: bytes watched from address
    bool removed = false;        // removal waits until no walk holds it
    bool confined = false;       // made or given its body by a session file
    // 't' of a function's entry only (/E): it matches at the function's
    // start record, once per call, not at the statements of its first line.
    bool entry = false;
    // the order of making: a walk of the list leaves alone the events made
    // while it runs (by a body), which are tested from the next stop on
    uint64_t made = 0;
    // its body's last run gave a go or step: the run goes on past it (a
    // breakpoint does not stop there)
    bool resumed = false;
};

// One monitor: an expression (or a memory location) that the data views
// show after every stop and data change.
struct MonitorRecord {
    int32_t number = 0;          // the smallest free number from 1
    int32_t active = 1;
    uint32_t address = 0;        // memory monitors
    char size = 0;               // 'b', 'w', 'l' for memory monitors, else 0
    char format = 0;             // display format letter, blank or 0: the default
    uint8_t kind = 0;            // term kind of the last value shown
    int32_t error = 0;           // the last evaluation's error
    std::string extra;           // the item text last shown by a window
    std::string text;
};

// The command line that makes the monitor again.
std::string monitcommand(const MonitorRecord& m);

// What the step engine needs to know of one address, found once and kept
// (like decoded instructions) until the debug information changes.
struct PointInfo {
    uint32_t address = 1;           // 1: empty slot
    LineRecord* own = nullptr;      // the statement starting here
    LineRecord* start = nullptr;    // records of each kind among them
    LineRecord* line = nullptr;
    LineRecord* exit = nullptr;
    LineRecord* frame = nullptr;    // the owner's frame record here
    LineRecord* mark = nullptr;     // tables mark of the function starting here
    LineRecord* hit = nullptr;      // profiling: charged for an instruction here
    LineRecord* hitalso = nullptr;  // profiling: a function start's hit
    LineRecord* mid = nullptr;      // profiling: charged for the addresses after
    bool hitcounts = false;         // an instruction here counts a hit
};

// Numbers of the message table used by run control.
namespace msgid {
constexpr int Read = 8, Syntax = 13, LogOpen = 36, NoAddress = 53, MonNotFound = 66, InFrame = 86, Unknown = 11, Illegal = 17, Breakpoint = 18, Redirect = 22, Argument = 32, Create = 37,
              NoName = 44, NoSource = 45, NoFrame = 46, BadBreak = 59, FirstLine = 62, Modified = 70,
              NotFound = 73, NoneSet = 74, NoFile = 75, NoFunc = 76, NoLine = 77, Broken = 83, NoCode = 85;
}

// Where a command ended; the empty text when it used the whole line.
using Cursor = const char*;

struct Debugger;
using Handler = Cursor (*)(Debugger& d, Cursor text, int user);

struct CommandEntry {
    const char* word;
    uint8_t length;
    uint16_t flags;
    Handler handler;             // nullptr: not built yet
};
namespace cmdflag {
constexpr uint16_t NoRefresh = 0x04, NeedLines = 0x10, NeedFrame = 0x20, Internal = 0x100;
// Reaches the host or its file system (runs a program, reads or writes a
// file, loads a program or a session): never run from a session file.
constexpr uint16_t Host = 0x200;
// Needs no line records when its term is a machine register, a counter or
// a dot variable ("u $time = 0" passes the time point in any program).
constexpr uint16_t RegisterFree = 0x400;
}
const CommandEntry* commandtable();
// Term kinds of variables that live in registers or frames (message 53 on
// them is no error for monitors).
inline bool isvarterm(uint8_t k) { return k == 4 || k == 5 || k == 7 || k == 23; }
// An expression evaluated at text (blanks skipped): its value (also on
// error), the error, its text as typed less trailing blanks, where it
// started and where it ended.
struct ExprAt {
    ExprPtr value;
    int error = 0;
    std::string text;
    Cursor start = nullptr, end = nullptr;
    // Monitors take a register variable (message 53 on a variable term).
    bool monitorable() const { return !error || (error == 53 && value && isvarterm(value->kind)); }
};
ExprAt evalat(Cursor text, int mode);
// One monitor of a command at text (blanks skipped): a memory monitor as
// the popups make it, "[" name "]" and ".b", ".w" or ".l" (size letter and
// name set), else an expression (expr evaluated, mode 0). text is the
// monitor's text; end where it ended.
struct MonitorAt {
    std::string text, name;
    char size = 0;
    ExprAt expr;
    Cursor start = nullptr, end = nullptr;
};
MonitorAt monitorat(Cursor text);
// The same for a monitor kept as a text (a session's, a reload's): an
// expression that cannot be evaluated now (a local of a function not
// entered yet) is its whole statement.
MonitorAt monitorat(Cursor text, bool kept);
// Options: groups of '/' and letters. Letters in `known` are accepted,
// those in `valued` take ":value". readoptions returns the text after the
// options, or nullptr after reporting an unknown or malformed option
// ("Unknown Option ", "Wrong option ", with a blank in front when asked).
// With filename an absolute path is not read as options.
struct Options {
    std::string letters;            // upper-case, in order
    std::string value[26];
    bool has(char c) const { return letters.find(c) != std::string::npos; }
};
Cursor readoptions(Cursor text, const char* known, const char* valued, Options& o, bool leadingblank = false,
                   bool filename = false);
// An absolute path ("/tmp/prog.o") after a command that takes a file name
// is the name, not options: a word with a second '/' or a '.' in it.
bool isabsolutepath(Cursor p);

// Gives a row of the table its handler (the command libraries built on run
// control install theirs at start-up); false when no row has that word.
bool sethandler(const char* word, Handler handler);
// The /C:n count of the event commands: a 16-bit number; false (reported
// as "Wrong option ") when it is not one.
bool readcount(const Options& o, uint32_t& count);
// Installs the program, session, monitor and frame commands (every
// Debugger does at its start).
void addprogramcommands();

struct Debugger {
    Session& s;
    RunFlags flags;
    RunMode mode;

    // ---- step engine (core 0)
    std::vector<CallFrame> frames;   // innermost last
    uint32_t frameserial = 0;        // the serial of the last frame pushed
    int current = -1;                // frame selected for display
    bool returnpending = false;
    LineRecord* exitreached = nullptr;
    CallFrame leaving;               // popped at its exit, pc still in its epilogue
    uint32_t leftat = 0, leftsp = 0; // where the leaving frame was last seen in its epilogue
    bool notatline = false, entering = false, insidestep = false;
    // A stop inside a line (a data breakpoint, an interrupt): the line it
    // is in is shown, but the run did not reach it, so no line event fires.
    bool stopinline = false;
    std::map<const FunctionRecord*, FuncStats> stats;
    bool chronology = false;         // call stamps in the function records (ChronoChunk)
    bool literal = false;            // debug switch: one instruction at a time
    bool simreset = false;           // the reset request
    uint32_t polltick = 0;           // literal steps since the windows were looked at

    // ---- events
    std::vector<std::unique_ptr<EventRecord>> events;  // ascending number
    uint16_t lastevent = 0;
    char locerror = 0;
    int walking = 0;                 // chkevents walks in progress
    uint64_t eventsmade = 0;         // events made so far (EventRecord::made)
    // Aggregate windows open on screen; every event test after a step
    // closes or freezes them through dropaggregates.
    int aggregatewins = 0;
    std::function<void()> dropaggregates;
    // The windows' refresh after every outermost command that does not ask
    // otherwise (the stop location, registers), when there are windows.
    std::function<void()> viewrefresh;
    // The pace of what a stepping run shows between its steps, by the
    // run's own clock (milliseconds, steady): Animate takes a step every
    // AnimateStepMs, showing each, the windows working while it waits; a
    // counted step run shows a step only when FrameMs passed since the one
    // shown before (its end always shows). So a long run changes the
    // windows and the caption some tens of times a second at most, and a
    // window system keeps up with it.
    static constexpr int64_t AnimateStepMs = 50, FrameMs = 16;
    std::function<int64_t()> runclock;   // unset: the steady clock
    int64_t stepshown = 0;               // when the run last showed a step
    int64_t clockms() const;
    // After a call was entered (the new frame's index), when there are
    // windows: the Stack window keeps the argument values of the call.
    std::function<void(int frame)> callentered;
    // The window commands (disa, wregs, wstack, cmdwin, maximize, minimize,
    // vars) with their option letters, and "monitors" (a monitor was added:
    // the Monitors window shows); without windows they do nothing.
    std::function<void(const std::string& word, const std::string& letters)> windowcmd;
    bool eventschanged = true;       // the address index must be rebuilt

    // ---- interpreter
    // A stop asked for in the windows (Escape, Stop) sets the stop flag,
    // which ends a run, and breakline, which ends the statement language's
    // loops of the line (`while (1) {}`); a command line begun outside any
    // other starts without either.
    bool breakline = false;
    int lines = 0;                   // command lines running (docmd nesting)
    // `pumpmsgs` where a run or a loop looks for a stop: the windows work,
    // and a stop asked for there sets the stop flag and breakline. True then.
    bool pumpstop();
    // Stop is usable in the windows while a command line or command file
    // that lets them work goes on (set at its first pumpstop); the end of
    // the outermost one takes it back.
    bool stoppable = false;
    void endstoppable();
    // Where a long command (a listing, a dump) looks for a stop: pumpstop,
    // then whether the stop flag is set.
    bool stopasked() {
        pumpstop();
        return flags.stop != 0;
    }
    std::FILE* journal = nullptr;
    bool replaying = false, norefresh = false, internals = false, cleanup = true, quitting = false;
    uint16_t refreshing = 0;
    bool quiet = false;
    bool mute = false;               // re-creations of the reload print nothing
    // A session loaded now keeps the program loaded (the one named on
    // vek's command line) in place of loading its own.
    bool keepprogram = false;
    // The options of the load command that loaded the program ("/O:main ",
    // "/S "), which a session, keeping the file's name alone, does not give
    // back.
    std::string loadoptions;
    int cmdfiles = 0;                // nested command files running
    // Above 0 while a session file's entry, or the body of an event such an
    // entry made, runs: dispatchcmd refuses every command that reaches the
    // host (flag Host) and offers no line to the extensions, and the events
    // made meanwhile are confined too. The interpreter's own split of the
    // text decides what a command is, so no quoting can hide one.
    int confined = 0;
    LocationState loc;
    std::string recordpath;
    // Source-line reading state.
    struct SrcReader {
        std::string name;
        std::FILE* file = nullptr;
        uint32_t line = 0;
        bool failed = false;
        std::string text;
    } src;
    SourcePath srcpath;              // the source search path ('|'-separated)
    // Offered every command line before the command table: non-zero when
    // an extension took it.
    int (*extcmd)(Cursor line) = nullptr;

    explicit Debugger(Session& session);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    DebugInfo& di() { return s.prog.debug; }
    uint32_t now() const;            // core 0's cycle counter
    uint32_t pc() { return s.target.regs.getpc(); }

    // ---- engine.cpp
    LineRecord* stepsrc();
    LineRecord* stepinsn();
    int setposition(LineRecord* rec);
    int pushframe(LineRecord* key, LineRecord* rec);
    int popframe();
    int popwhenpending();
    void setframebase(uint32_t base);
    void setframeline(LineRecord* rec);
    void clearframes();
    void resetsteps();
    CallFrame* innermost() { return frames.empty() ? nullptr : &frames.back(); }
    // Marks a frame set up once its prologue has run: at a line of its
    // function after its frame record, or (at nullptr) when it calls.
    void frameready(CallFrame& f, const LineRecord* at);
    // Frames that returned without passing their exit record, before a
    // position in g (a function's start when start): the frames above the
    // innermost frame of g; at a start, the leaves on top.
    static bool frameless(const FunctionRecord* f);
    void dropreturned(const FunctionRecord* g, bool start);
    void dropinnermost();
    // An instruction step that left a leaf's code: the leaf has returned.
    void leftleaf();
    CallFrame* currentframe() { return current >= 0 && current < int(frames.size()) ? &frames[current] : nullptr; }
    // The load command's load: reads the program, binds the target,
    // clears the frames and positions at pc; runs to the first source line
    // unless norun. False when the file did not load.
    bool loadprogram(const std::string& path, const char* entry, bool norun, bool symbolsonly);
    // The load command: refused while the target runs; a file that cannot
    // be opened is said and leaves the program as it is; otherwise the events and monitors go and the file
    // is loaded, and a failed load leaves no program. True when it loaded.
    bool loadcommand(const std::string& path, const char* entry, bool symbolsonly);
    // Positions at the statement at pc (load, zero).
    void positionatpc();
    // Positions at stmt, the statement at a pc changed by hand (atline: the
    // pc lies in a function's code; where no statement begins there, at the
    // function's line, the last line before the pc or its opening line);
    // the current frame becomes the innermost.
    void trackposition(LineRecord* stmt, bool atline);
    // The body of every go and step command (RunMode already set).
    Cursor runloop(Cursor text, int user);
    void notelimit(Cursor from, Cursor to, bool counted);
    void setrunstate(int running);
    // Function stepping states: 1 active, 0 deactivated, 2 deactivated and
    // entered by a step.
    static int funcstate(const FunctionRecord* f);
    static void setfuncstate(FunctionRecord* f, int state);

    // ---- events.cpp
    Cursor newaddrevent(Cursor text, uint32_t address, uint32_t count, int user, bool watch, bool enabled);
    Cursor newsevent(Cursor text, const std::string& name, uint32_t address, uint32_t count, int user,
                     bool watch, bool enabled);
    Cursor newlineevents(Cursor text, const LocationSpec& loc, uint32_t count, int user, bool whole,
                         bool watch, bool enabled);
    // Tests the events after a step (frame and line) or, with neither,
    // after an instruction. Returns the triggered event that stops a run
    // (a breakpoint) first, else a triggered watchpoint, else none.
    EventRecord* chkevents(CallFrame* frame, LineRecord* line, bool afterstep = true);
    int rmevent(int number, int user);
    void setevents(char letter, int number);
    // The events of one watch flag; dataonly: the data breakpoints alone
    // (what dbreak and dwatch list).
    void listevents(bool watch, bool dataonly = false);
    std::string eventline(const EventRecord& e) const;
    void writeevents(std::FILE* file);
    // The command line that makes the event again (as `write` writes it).
    std::string eventcommand(const EventRecord& e) const;
    // Its location and body (what follows the options).
    std::string eventlocation(const EventRecord& e) const;
    // The location and body that name the event again from anywhere, with
    // no frame and in a fresh vek (a session, a written file, a reload): a
    // function's static or label with its function, a file's static that
    // other files' names hide with its file, a line of a function whose
    // name another file's function has by its file and line. False, with
    // why, when no text does (a variable of a call, an address read
    // through a pointer).
    bool keptlocation(const EventRecord& e, std::string& text, std::string& why);
    // How a kept command is written: as the write command writes events,
    // or as a session keeps them (every access kind named, /T:A too, and
    // a blank of its own before the location: "break  main.c:12").
    enum class KeptForm { Write, Session };
    // The whole command that makes the event again so (switched off, its
    // count, its access kind); false as keptlocation.
    bool keptcommand(const EventRecord& e, std::string& text, std::string& why, KeptForm form);
    // Those of every user event in number order; what none makes again is
    // added to lost, a line for each.
    std::vector<std::string> keptcommands(std::string& lost, KeptForm form);
    // The options of an event's command as written ("/T:W ", "/C:3 ", "/E ").
    static std::string eventoptions(const EventRecord& e);
    void dropinternalevents();
    bool hasdataevents() const;
    // Events tested only at a step's end ('t', 'd'): a free run without
    // them needs no step ends at plain lines.
    bool hasstepevents() const;
    // Whether a line event ('t') takes a position at a line record whose
    // line number (or its frame's, for a frame record) is n; whether any
    // line event takes a line record of its own line.
    bool linematches(const EventRecord& e, const LineRecord& line, uint32_t n) const;
    bool haslineevent(const LineRecord& line) const;
    // Addresses the run must stop at for the events ('a', 's', 'l').
    std::vector<uint32_t> eventaddresses() const;
    bool hasaddrevent(uint32_t address);
    std::vector<uint32_t> addrindex;  // sorted addresses of 'a', 's', 'l' events
    bool addrdirty = true;
    void eventchange() { addrdirty = eventschanged = true; }
    EventRecord* newevent(int user, bool watch, bool enabled, uint32_t count, char kind);
    EventRecord* findnumber(int number);
    void purgeevents();              // frees the events marked removed

    // Data-change events and data breakpoints of an evaluated expression
    // (value.text), and label events.
    Cursor newdataevent(Cursor text, const ExprValue& value, uint32_t count, int user, bool watch, bool enabled);
    // Whether a data event (a data-change event or a data breakpoint)
    // watches the object the value is, however either names it: the same
    // bytes, of a call's variable in the same call; a call's variable in a
    // register in the same call; a register, counter or debugger variable
    // by its text. A name means the variable C's scope gives it at the
    // current frame: cnt in two files, r at two depths of a recursion are
    // two objects.
    bool watchesvalue(const EventRecord& e, const ExprValue& value) const;
    // The variable of a term that is a frame's variable which lives in a
    // register at some time of its call (null for any other term); the
    // value of a 'd' event's such variable in its call's frame, false when
    // that call has returned.
    const VarRecord* framevarterm(const ExprValue& value) const;
    bool framevarvalue(const EventRecord& e, uint64_t& bits);
    // Why a 'd' event's variable is gone ("its function has returned",
    // "its block has ended"), or null while it lasts.
    const char* scopegone(const EventRecord& e) const;
    // The call (and block) a data event's term needs, when it starts from
    // a call's variable.
    void scopeto(EventRecord& e, const ExprValue& value) const;
    // Tested at each step's end: data-change events, and data breakpoints
    // that end with a call.
    static bool steptested(const EventRecord& e);
    // Removes the 'd' events whose variable is gone, each said (the end of
    // a run: no later stop would test them); with a call's serial, those of
    // that call too (one that has returned, its frame not yet taken away).
    // Whether a breakpoint was among them (where a run goes on, it stops).
    bool dropgoneevents(uint32_t returned = 0);
    Cursor newdatabkpt(Cursor text, const ExprValue& value, uint32_t count, char access, bool watch, bool enabled);
    Cursor newlevent(Cursor text, const ExprValue& value, uint32_t count, int user, bool watch, bool enabled);
    // Data breakpoints during a run: their ranges become memory points,
    // accesses to them are queued by the access check, and the run looks
    // at the queue after the instruction (databkpt.cpp).
    struct ArmedRange {
        uint32_t address = 0, length = 0;
        uint16_t number = 0;
        char access = 'A';
    };
    struct DataHit {
        uint16_t number = 0;
        int access = 0;
    };
    std::vector<ArmedRange> armed;
    std::vector<DataHit> datahits;
    std::function<uint32_t(uint32_t, int)> savedcheck;
    void armdata();
    void disarmdata();
    // Reports, counts and runs the bodies of the queued hits; true when a
    // data breakpoint (not a watch) stops the run.
    bool takedatahits();
    // Runs an event's body; a go or step in it resumes the run from this
    // event alone (e->resumed), and any place it names becomes a stop point
    // of the run.
    void runbody(EventRecord* e);
    // The time point ended the run at an instruction (engine.cpp).
    void timepointstop(uint32_t at);
    // Prints the current frame's source lines (the frame command).
    void listframesrc();
    // The event for an expression location at text (evaluated from there,
    // mode 1): a symbol, label or data-change event. Reports an error as
    // the message, ": " and the text, and returns nullptr then; with
    // silent nothing is reported (the reload).
    Cursor exprevent(Cursor text, uint32_t count, int user, bool watch, bool enabled, bool silent = false);

    // ---- monitors.cpp
    std::vector<MonitorRecord> monitors;   // ascending number
    std::function<void()> monitorview;     // refreshes the Monitors window, when there is one
    // Saves (load false) or loads a session (kind 1) or layout (0) file.
    std::function<void(const std::string& name, int kind, bool load)> sessionio;
    void addmonit(const std::string& text, char letter);
    void addmemmonit(const std::string& name, uint32_t address, int id);
    // The monitor at m (from monitorat) added, or its letter changed when
    // one of its text is there; a memory monitor is made again at the
    // address its name stands for now (a program symbol, a label, a
    // variable in memory). False after an error, which is reported unless
    // silent. kept: an expression that reads as one but cannot be evaluated
    // now (a local of a function not entered yet) is a monitor all the same
    // (what a session file keeps).
    bool monitor(const MonitorAt& m, char letter, bool silent = false, bool kept = false);
    void rmmonit(int number);              // -1: all
    bool rmmonittext(const std::string& text);
    void writemonits(std::FILE* file);
    // Refreshes the data views after a run or a data change; while held
    // (a session making its monitors one by one), once when let go.
    void refreshdata();
    int refreshheld = 0;
    bool refreshdue = false;
    // The reload that keeps the user's events and monitors (as texts).
    struct KeptEvent {
        char cls = 'C', access = 'A';
        bool enabled = true, watch = false, confined = false, entry = false;
        uint32_t count = 1;
        std::string text;
    };
    struct KeptMonitor {
        int32_t active = 1;
        char format = 0;
        std::string text;
    };
    std::vector<KeptEvent> keptevents;
    std::vector<KeptMonitor> keptmonitors;
    void saveevents();
    void savemonits();
    void restoreevents();
    void restoremonits();
    // Reloads the program at path keeping events and monitors; only while
    // stopped. False when nothing was done or the load failed.
    bool reload(const std::string& path);
    // Animation (the Animate menu, AnimateTargetCode): source steps one
    // after another, the windows shown between them, until an event or
    // the program's end stops them or a stop is requested. Nothing while a
    // run is going on.
    void animate();
    // Zero and reset: counters, position and (by the letters) events,
    // monitors and registers.
    void zero(bool events, bool monitors, bool reset);

    // ---- interp.cpp
    Cursor docmd(Cursor line, int user);
    Cursor dispatchcmd(Cursor text, int user);
    const CommandEntry* findcmd(Cursor text) const;
    // A command that reaches the host (flag Host) written anywhere in the
    // text where some reading of it could start a statement, quotes or not;
    // none when there is none. It errs towards finding one.
    const CommandEntry* hostcommand(Cursor text) const;
    void doblock(Cursor text, int user);

    // ---- cmdfile.cpp
    int runcmdfile(const char* path);
    // The end command file (ENDFILE, as the main window closes): it runs
    // whole also after the quit that began the end; a quit inside it ends it.
    int runendfile(const char* path);
    void writecmds(const char* letters, const char* path);
    const char* readsrcline(const char* name, uint32_t n);

    // Per-step plumbing shared by the fast and the literal paths.
    bool fastok() const;
    void setpoints();
    int afterinsn(uint32_t pc, LineRecord*& pos);
    bool stepend(LineRecord* pos);
    bool passstart();
    bool onpoint(uint32_t pc);
    // A fast run's counts into the line profile, and the last plain line
    // it passed into the innermost frame (nothing when none since).
    void takeprofile();
    void takemark();
    void settle();
    void chargeframes(uint32_t cycles);
    void stepinstruction();          // the literal path's one instruction
    void settlestats(const FunctionRecord* f);
    void opencall(FuncStats& st);
    // The statements where a fast run stops to look, and the plain lines
    // (a line alone at its address, in a function that is not
    // deactivated), which a free run with no event to test there only
    // notes (marks), while lazylines.
    std::vector<uint32_t> statementpoints, plainlines;
    bool lazylines = false;
    uint64_t pointstates = 0;        // funcstates when they were found
    static inline uint64_t funcstates = 0;  // changes of function states
    std::vector<PointInfo> infocache;
    const PointInfo& info(uint32_t address);
    PointInfo makeinfo(LineRecord* rec, uint32_t address);
    int setposition(LineRecord* rec, const PointInfo& pi);
    bool pointsdirty = true;
    uint32_t framemark = 0;
    uint32_t charged = 0;        // the cycles charged to frames (wraps)
    bool plainrun = false;           // a free run with no event: lines only move the frame
    bool runstop = false;            // the run loop must end after this pass
    bool illegal = false;            // the last instruction was illegal
    bool countended = false;         // the run ended as its steps ran out

    // Where outer frames' register variables are: the prologue of each
    // function stores the registers it will use (found in its code, from
    // its start record to its entry record), so a caller's value of such a
    // register is in the save slot of the first call inside the caller
    // that has stored it.
    struct RegSave {
        uint8_t reg = 0;
        int32_t offset = 0;   // from the stack pointer at the function's entry
        uint32_t at = 0;      // the store's address
    };
    const std::vector<RegSave>& prologuesaves(const FunctionRecord* f);
    std::array<uint32_t, 32> savedslots(size_t frame);   // index into frames
    // Every frame's slots, found at once and kept while the chain, the pc
    // and the saves known stay as they were.
    struct SlotKey {
        size_t depth = 0;
        uint32_t serial = 0, pc = 0;
        const FunctionRecord* leaving = nullptr;
        uint32_t leavingserial = 0;
        bool returning = false, setup = false;
        uint64_t generation = 0;
        bool operator==(const SlotKey&) const = default;
    };
    SlotKey slotkey;
    std::vector<std::array<uint32_t, 32>> slotcache;
    bool inepilogue(const FunctionRecord* f, uint32_t at);
    bool stillleaving();             // the leaving frame has not returned yet
    void leftepilogue();             // forgets the leaving frame once pc is past it
    std::unordered_map<const FunctionRecord*, std::vector<RegSave>> saves;
    uint64_t savesgeneration = 0;
};

// While it lives, the commands run are confined (Debugger::confined) when
// on is true.
struct Confinement {
    Debugger& d;
    const bool on;
    Confinement(Debugger& debugger, bool confine) : d(debugger), on(confine) { d.confined += on ? 1 : 0; }
    ~Confinement() { d.confined -= on ? 1 : 0; }
    Confinement(const Confinement&) = delete;
    Confinement& operator=(const Confinement&) = delete;
};

// Holds the data refresh while it lives: the refreshes asked for meanwhile
// become one at its end (the outermost hold's).
class RefreshHold {
public:
    explicit RefreshHold(Debugger& d);
    ~RefreshHold();
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

private:
    Debugger& d_;
};

// One whole line of any length, its line feed and a carriage return before
// it removed; false at the end of the file.
bool readwholeline(std::FILE* f, std::string& line);

// Whether a command file opens as input and the command files open it:
// by its name, else in the directories of the path ("dir|dir").
bool cmdfilereadable(const std::string& path, const std::string& name);

}  // namespace vek
