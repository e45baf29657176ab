// What vek's side of the extension interface needs besides the manager:
// the thread that owns the debugger, and the screen's answers (the shell
// fills ExportHost; without a screen every window is null).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vek {

struct ExportHost {
    void* mainwindow = nullptr;
    void* mdiwindow = nullptr;
    void* toolbar = nullptr;
    void* font = nullptr;
    // Colour table entry (index already reduced to 0-18); null: entry 0.
    uint32_t (*color)(int index) = nullptr;
    // The windows that a Show menu item toggles (300 Command, 310
    // Registers, 320 Disassembly, 330 Stack): whether one is open, and
    // opening or closing it.
    bool (*viewshown)(int id) = nullptr;
    void (*showview)(int id, bool show) = nullptr;
    // A system command (0xF020 minimise, 0xF030 maximise, 0xF060 close,
    // 0xF120 restore) to the main window (null) or to the window hosting
    // a content window; 0 when there is no such window.
    int (*syscommand)(void* window, int command) = nullptr;
    // The content window of a Show menu item's window, or null.
    void* (*viewwindow)(int id) = nullptr;
    // Whether a handle is one of the screen's windows (null: the main
    // window), one of its menus, and whether a function key (112 to 123,
    // no shift or control) is bound: what a call that another thread runs
    // with the screen set aside may still ask.
    bool (*iswindow)(void* window) = nullptr;
    bool (*ismenu)(void* menu) = nullptr;
    bool (*keybound)(int key) = nullptr;
    // The number of items of a main-menu popup (by position).
    int (*menucount)(int position) = nullptr;
    // Inserts an item with a command id into a menu; adds a check-style
    // tool-bar button (id 1000) with an XPM picture.
    int (*insertmenuitem)(void* menu, int position, const char* text, int id) = nullptr;
    int (*addbutton)(const std::vector<std::string>& xpm) = nullptr;
    // Arranges the frame's windows (1 free, 2 cascade, 3 and 4 tiled).
    void (*arrange)(int code) = nullptr;
    // The key binding of F1 to F12 (virtual keys 112 to 123) sent as a
    // menu command: what that returns, or 0 when unbound.
    int (*functionkey)(int key) = nullptr;
    // Prints the lines that lines gives (0: cancelled).
    int (*printfile)(const char* title, const char* (*lines)(int first, void* arg, void* user), void* arg,
                     void* user) = nullptr;
    // Rebuilds (flag non-zero) or repaints the code or data memory windows.
    int (*memupdate)(bool code, int flag) = nullptr;
    // Shows or hides the project pane.
    int (*projectpane)(int show) = nullptr;
    // The path editor on the source path; its result.
    int (*editpath)() = nullptr;
    // Tiles the windows again when the arrangement is tiled.
    int (*mdiupdate)() = nullptr;
    // The status bar's gauge: on or off with its total, then progress.
    void (*gauge)(bool on, uint32_t total) = nullptr;
    void (*gaugeadd)(uint32_t n) = nullptr;
    // The interrupt dialog; its result.
    int (*showinterrupts)() = nullptr;
    // Loads a program file as the File menu's load does (menu command 102).
    void (*loadprogram)(const char* path) = nullptr;
    // The views' windows: a source window of a file (at a line, 0: none;
    // null when the file already has one), a function in its file's
    // window, the file and function lists, a memory window (code, or data
    // with its layout), closing one of them, and the selection dialogs
    // (null when cancelled) and the source windows' selection.
    void* (*opensource)(const char* file, int line, bool create) = nullptr;
    void* (*openfunction)(const char* function, const char* file, int line) = nullptr;
    void* (*openlist)(bool functions) = nullptr;
    void* (*openmemory)(bool code, const char* title, uint32_t start, int perline, int size, int format,
                        int ascii) = nullptr;
    void (*closewindow)(void* window) = nullptr;
    const char* (*selectname)(bool functions) = nullptr;
    int (*selection)(const char** expression, const char** text) = nullptr;
    // The popup menus of functions and of variables.
    void* (*popupmenu)(bool variable) = nullptr;
    // Fills the combo box of a dialog with names and selects one (or none).
    void (*fillcombo)(void* dialog, int combo, const std::vector<std::string>& names, const char* select) = nullptr;
};

// The counters and stand-ins of the interface; resetexports starts them
// fresh and makes the calling thread the debugger's own.
struct ExportState {
    ExportHost host;
    uint32_t nextmenuid = 30000, nextmessage = 1124;
    int nextinsertpos = 9;
    int windowsstyle = 0;
    void (*menucommand)(int id) = nullptr;  // RegisterMenuCommandFunction
    std::string inifile;                    // full path of the settings file
    // The C copies of the debug records handed to extensions (records.cpp).
    std::shared_ptr<struct RecordCopies> records;
    // The rest of the services' state (services.cpp).
    std::shared_ptr<struct ServiceState> services;
};
ExportState& exportstate();
void resetexports();

// Runs queued exports of other threads (the debugger's thread calls it
// between commands, while it waits for input and while a run lets the
// windows work). Returns how many ran.
int pumpexports();
// Whether the calling thread is the debugger's own.
bool ondebuggerthread();
// Whether the calling thread may touch vek's state as it is: the debugger's
// thread in vek's own code, or a thread that holds the state lock.
bool ownsstate();
// Runs job where vek's state is the caller's alone and waits for it; false
// when it did not run (the extensions close, see shutexports, or vek ends:
// from quit on). A call of another thread is queued for the debugger's
// thread, which serves the queue between commands and while a run lets the
// windows work, never while a load builds the state anew (the call waits
// for the whole program); while that thread is in extension code (a command
// word, a callback, InitExtension ...; see CallOut), which may wait for the
// caller, the job runs on the calling thread under the state lock, as do the
// extension's own calls meanwhile. Such a job leaves the windows to the
// debugger's thread: the window program's screen is set aside meanwhile,
// and what the job does to it is done by the debugger's thread once it is
// back out of the extension.
bool rundebugger(const std::function<void()>& job);
// Whether the calling thread runs a call with the screen set aside (its
// window work goes to the debugger's thread, see rundebugger), and handing
// it work for the screen, done in order once that thread is back.
bool awayfromscreen();
void screenlater(std::function<void()> work);
// Why the calling thread's last rundebugger did not run its job ("an
// extension closes", "vek ends"), or null.
const char* notcarriedout();
// Called, on the calling thread, when a call of another thread is queued:
// the window program posts its event loop a call of pumpexports, so that
// the call is served at once, idle or running. Null:
// the debugger's thread looks at the queue on its own (the batch loop).
void setexportwaker(void (*wake)());
// While extensions close (CloseExtension may wait for a thread of its own
// that waits for the debugger), the calls of other threads are not served:
// a waiting one and every one made meanwhile return at once with 0 or null
// and change nothing. shutexports(true) and (false) nest; for good at the
// program's end (closeextensions), and from the quit that asks for it on,
// after which the run flags are no longer read or written for other threads
// either.
void shutexports(bool shut);
void endexports();
// Runs job on the calling thread, which may be any: for the state that
// other threads may touch themselves (the run flags, pending interrupts).
// False, and job not run, once the program's end has begun (quit,
// endexports) for a thread other than the debugger's.
bool onanythread(const std::function<void()>& job);

}  // namespace vek
