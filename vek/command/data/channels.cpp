// Host-file channels of the command language: fopen, fclose, rewind,
// remove, fwrite (printf-style output of target expressions), fread
// (scanf-style input stored through "updat" commands), and pause.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/window.h"
#include "vek/command/data/data.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/output.h"
#include "vek/core/support/text.h"

namespace vek {

namespace {

using namespace datacmd;

constexpr uint32_t MaxField = 4096;      // width and precision
constexpr uint32_t MaxFloatField = 128;  // width of fread's e, E, f, g, G

// The host's printf of one conversion, whole however long.
template <class... A>
std::string hosttext(const char* format, A... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}


Channel* findchannel(int32_t number) {
    for (Channel& c : datastate().channels)
        if (c.number == number) return &c;
    return nullptr;
}

enum class Number { None, Read, Refused };

// A decimal channel number: None when there are no digits; one that no
// 32-bit number holds is refused (said here), not taken as another.
Number readnumber(Cursor& p, int32_t& n) {
    Cursor q = p;
    bool minus = *q == '-';
    if (minus) ++q;
    if (!std::isdigit(uint8_t(*q))) return Number::None;
    int64_t v = 0;
    bool over = false;
    while (std::isdigit(uint8_t(*q))) {
        v = v * 10 + (*q++ - '0');
        if (v > int64_t(0x7FFFFFFF) + minus) {
            over = true;
            v = 0;
        }
    }
    if (over) {
        puterror({"Channel number out of range: ", std::string(p, size_t(q - p)), "\n"});
        return Number::Refused;
    }
    n = int32_t(minus ? -v : v);
    p = q;
    return Number::Read;
}

// The path: the rest of the statement without trailing blanks.
std::string pathof(Cursor& p) {
    p = skipblanks(p);
    Cursor start = p;
    while (*p && *p != ';' && *p != '}') ++p;
    return unquotedname(std::string_view(start, size_t(p - start)));
}

}  // namespace

Cursor cmdfopen(Debugger&, Cursor text, int) {
    Cursor p = skipblanks(text);
    bool append = false;
    int32_t number = 0;
    // an absolute file name is not options; "/c:n" and "/a/c:n" are, and
    // so is a word of fopen's letters alone ("/a"); the statement's last
    // word is the path that fopen needs ("/tmp", "/log")
    auto isname = [](Cursor w) {
        Cursor q = w;
        bool letters = true;
        for (; *q && uint8_t(*q) > ' ' && *q != ';' && *q != '}'; ++q) {
            if (*q == ':') return false;
            if (q > w && !std::strchr("aAcC", *q)) letters = false;
        }
        q = skipblanks(q);
        const bool last = !*q || *q == ';' || *q == '}';
        return isabsolutepath(w) || (last && !letters);
    };
    while (*p == '/' && !isname(p)) {
        ++p;
        while (*p && uint8_t(*p) > ' ') {
            const char c = char(std::toupper(uint8_t(*p)));
            if (c == 'A') {
                append = true;
                ++p;
            } else if (c == 'C') {
                if (p[1] != ':') {
                    puterror({"Wrong option ", p, "\n"});
                    return lineend(text);
                }
                Cursor q = p + 2;
                if (const Number r = readnumber(q, number); r != Number::Read) {
                    if (r == Number::None) puterror({"Wrong option ", p, "\n"});
                    return lineend(text);
                }
                p = q;
            } else {
                puterror({"Unknown Option ", p, "\n"});
                return lineend(text);
            }
        }
        p = skipblanks(p);
    }
    if (findchannel(number)) {
        puterror({"Channel ", std::to_string(number), " already used", "\n"});
        return lineend(text);
    }
    const std::string path = pathof(p);
    std::FILE* f = nullptr;
    // A command file that writes into itself would never end, and two
    // writers of one file (another channel, the output, the journal) lose
    // each other's text.
    if (const std::string held = heldreason(path); !held.empty()) {
        puterror({"Can't Open:", path, ": ", held, "\n"});
        return lineend(text);
    }
    // A channel is a host text file: a FIFO would hold the probe until a
    // writer came, a device never end a read.
    std::string why;
    if (!path.empty()) {
        std::FILE* probe = platform::openregular(path, &why);
        const bool exists = probe != nullptr;
        if (probe) std::fclose(probe);
        if (why.empty()) f = std::fopen(path.c_str(), append ? "a+" : exists ? "r+" : "w+");
    }
    if (!f) {
        puterror({"Can't Open:", path, why.empty() ? "" : ": ", why, "\n"});
        return lineend(text);
    }
    holdfile(f, f, FileUse::Channel, "channel " + std::to_string(number));
    datastate().channels.push_front({number, f, path});
    return p;
}

namespace {

// The channel number of fclose and rewind: an optional "/C:", then digits.
bool channelarg(Cursor& p, int32_t& number) {
    p = skipblanks(p);
    if (*p == '/') {
        if (std::toupper(uint8_t(p[1])) != 'C' || p[2] != ':') {
            puterror({"Wrong option ", p + 1, "\n"});
            return false;
        }
        p += 3;
    }
    number = 0;
    return readnumber(p, number) != Number::Refused;
}

}  // namespace

Cursor cmdfclose(Debugger&, Cursor text, int) {
    Cursor p = text;
    int32_t number;
    if (!channelarg(p, number)) return lineend(text);
    auto& list = datastate().channels;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->number == number) {
            // the channel's buffered writes reach the file now
            const bool ok = !std::ferror(it->file);
            releasefile(it->file);
            if (std::fclose(it->file) != 0 || !ok) puterror({"Can't write ", it->path, "\n"});
            list.erase(it);
            return p;
        }
    puterror({"Unknown Channel:", std::to_string(number), "\n"});
    return p;
}

Cursor cmdrewind(Debugger&, Cursor text, int) {
    Cursor p = text;
    int32_t number;
    if (!channelarg(p, number)) return lineend(text);
    if (Channel* c = findchannel(number))
        std::rewind(c->file);
    else
        puterror({"Unknown Channel:", std::to_string(number), "\n"});
    return p;
}

Cursor cmdremove(Debugger&, Cursor text, int) {
    Cursor p = text;
    const std::string path = pathof(p);
    // a file the debugger writes or reads would lose what comes after
    const std::string held = heldreason(path);
    if (path.empty() || !held.empty() || std::remove(path.c_str()) != 0)
        puterror({"Can't remove file: ", path, held.empty() ? "" : ": ", held, "\n"});
    return p;
}

Cursor cmdpause(Debugger& d, Cursor text, int) {
    Cursor p = skipblanks(text);
    uint32_t ms = 0;
    Cursor start = p;
    while (*p && uint8_t(*p) > ' ' && *p != ';' && *p != '}') ++p;
    // Without a number the wait is for a key; without a screen there is none.
    if (p == start) return p;
    // "-1" would read as 49 days, a number beyond 32 bits as what is left
    // of it.
    if (*start == '-' || !isnumber(start, size_t(p - start), ms) || isbignumber(start, size_t(p - start))) {
        puterror({"pause: ", msgtext(MsgArgument), ": ", std::string(start, size_t(p - start)), "\n"});
        return lineend(text);
    }
    platform::windowhost().setcursor(platform::Cursor::Wait);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!d.stopasked() && !platform::interrupted()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    platform::windowhost().setcursor(platform::Cursor::Arrow);
    return p;
}

namespace {

// What fwrite and fread share: the channel, the format and the arguments.
struct FormatLine {
    Channel* channel = nullptr;
    std::string format;     // between the quotes, escapes not decoded
    Cursor args = nullptr;  // the argument list
};

bool readformatline(Cursor text, FormatLine& fl) {
    Cursor p = skipblanks(text);
    int32_t number = 0;
    if (!(p[0] == '/' && std::toupper(uint8_t(p[1])) == 'C' && p[2] == ':')) {
        puterror({" Missing channel ", "\n"});
        return false;
    }
    p += 3;
    if (readnumber(p, number) == Number::Refused) return false;
    fl.channel = findchannel(number);
    if (!fl.channel) {
        puterror({" Unknown Channel: ", std::to_string(number), "\n"});
        return false;
    }
    p = skipblanks(p);
    if (*p != '"') {
        puterror({"Missing Format ", p, "\n"});
        return false;
    }
    Cursor start = ++p;
    while (*p && !(*p == '"' && p[-1] != '\\')) ++p;
    if (!*p) {
        puterror({"Invalid Format: ", start, "\n"});
        return false;
    }
    fl.format.assign(start, size_t(p - start));
    p = skipblanks(p + 1);
    if (*p == ',') ++p;
    fl.args = p;
    return true;
}

// Where the argument list ends (its ';', or the end).
Cursor argsend(Cursor p) {
    while (*p && *p != ';') ++p;
    return p;
}

// Reports format text left over or arguments left over; returns where the
// interpreter goes on.
Cursor finishformat(const FormatLine& fl, size_t left, Cursor args, bool* clean = nullptr) {
    args = skipblanks(args);
    if (clean) *clean = false;
    if (left < fl.format.size()) {
        puterror({"Format Error (or missing args) at: ", std::string_view(fl.format).substr(left), "\n"});
        return argsend(args);
    }
    if (*args == ',') args = skipblanks(args + 1);
    if (*args && *args != ';') {
        puterror({"Too many arguments: ", std::string_view(args, size_t(argsend(args) - args)), "\n"});
        return argsend(args);
    }
    if (clean) *clean = true;
    return args;
}

struct Directive {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int64_t width = -1, precision = -1;
    char conv = 0;
};

// The next argument: false at the end of the list or after an error
// (reported; error set).
bool nextarg(Cursor& args, ExprPtr& value, bool& error) {
    args = skipblanks(args);
    if (*args == ',') args = skipblanks(args + 1);
    if (!*args || *args == ';') return false;
    int e = 0;
    Cursor start = args;
    value.reset(xexpr(args, e, 1));
    if (e) {
        Cursor end = args;
        while (*end && *end != ',' && *end != ';') ++end;
        puterror({msgtext(e), ": ", std::string_view(start, size_t(end - start)), "\n"});
        error = true;
        return false;
    }
    return true;
}

double asdouble(const ExprValue& v) {
    if (v.isfloat()) return v.dbl();
    if (!v.derived() && (v.base() == tc::LLong)) return double(int64_t(v.bits));
    if (!v.derived() && (v.base() == tc::ULLong)) return double(v.bits);
    return inttodbl(v.u32(), v.derived() ? tc::ULong : v.base());
}

// One conversion field put together from its flags, width, precision and text.
std::string field(const Directive& s, std::string text, bool signedconv) {
    std::string sign, prefix;
    if (signedconv) {
        if (!text.empty() && text[0] == '-') {
            sign = "-";
            text.erase(0, 1);
        } else if (s.plus) {
            sign = "+";
        } else if (s.space) {
            sign = " ";
        }
    }
    const bool integer = std::strchr("diuoxXp", s.conv) != nullptr;
    if (s.alt) {
        if (s.conv == 'o' && (text.empty() || text[0] != '0')) prefix = "0";
        if ((s.conv == 'x' || s.conv == 'X') && !text.empty() && text != "0") prefix = s.conv == 'x' ? "0x" : "0X";
        if (s.conv == 'p') prefix = "0x";
    }
    size_t body = text.size();
    if (integer && s.precision > int64_t(body)) body = size_t(s.precision);
    const size_t used = sign.size() + prefix.size() + body;
    const size_t pad = s.width > int64_t(used) ? size_t(s.width) - used : 0;
    const bool zeros = s.zero && !s.left && !(integer && s.precision >= 0 && s.conv != 'p');
    std::string out;
    if (!s.left) {
        if (zeros) {
            out += sign;
            sign.clear();
        }
        out.append(pad, zeros ? '0' : ' ');
    }
    out += sign + prefix;
    if (body > text.size()) out.append(body - text.size(), '0');
    out += text;
    if (s.left) out.append(pad, ' ');
    return out;
}

// Formats the whole line into out; false after an error was reported.
// `used` is how much of the format was consumed.
bool formatline(const FormatLine& fl, std::string& out, size_t& used, Cursor& args) {
    const std::string& f = fl.format;
    size_t i = 0;
    auto bad = [&](size_t at) {
        used = at;
        return true;
    };
    while (i < f.size()) {
        if (f[i] == '\\') {
            const char* c = f.c_str() + i;
            out += char(escchar(c));
            i = size_t(c - f.c_str()) + 1;
            continue;
        }
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        const size_t at = i++;
        Directive s;
        for (; i < f.size() && std::strchr("-+ #", f[i]); ++i)
            (f[i] == '-' ? s.left : f[i] == '+' ? s.plus : f[i] == ' ' ? s.space : s.alt) = true;
        ExprPtr v;
        bool error = false;
        bool star = false;
        auto number = [&](int64_t& into) -> bool {
            star = false;
            if (i < f.size() && f[i] == '*') {
                ++i;
                star = true;
                if (!nextarg(args, v, error)) return false;
                into = int64_t(v->i32());
                return true;
            }
            if (i < f.size() && std::isdigit(uint8_t(f[i]))) {
                into = 0;
                while (i < f.size() && std::isdigit(uint8_t(f[i]))) {
                    into = into * 10 + (f[i++] - '0');
                    if (into > int64_t(MaxField) + 1) into = int64_t(MaxField) + 1;
                }
            }
            return true;
        };
        if (i < f.size() && f[i] == '0') s.zero = true;
        if (!number(s.width)) return error ? false : bad(at);
        if (star && s.width < 0) {
            s.left = true;
            s.width = -s.width;
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            s.precision = 0;
            if (!number(s.precision)) return error ? false : bad(at);
            if (s.precision < 0) s.precision = -1;
        }
        if (s.width > int64_t(MaxField) || s.precision > int64_t(MaxField)) return bad(at);
        while (i < f.size() && (f[i] == 'l' || f[i] == 'L' || f[i] == 'h')) ++i;
        if (i >= f.size()) return bad(at);
        s.conv = f[i++];
        if (!std::strchr("diuoxXpceEfgG", s.conv)) {
            out += s.conv;
            continue;
        }
        if (!nextarg(args, v, error)) return error ? false : bad(at);
        const uint32_t u = v->isfloat() ? dbltoint(v->dbl(), tc::ULong) : v->u32();
        const bool zero = u == 0 && s.precision == 0;
        switch (s.conv) {
        case 'd': case 'i':
            out += field(s, zero ? "" : hosttext("%d", int(int32_t(u))), true);
            break;
        case 'u':
            out += field(s, zero ? "" : hosttext("%u", unsigned(u)), false);
            break;
        case 'o':
            out += field(s, zero ? "" : hosttext("%o", unsigned(u)), false);
            break;
        case 'x': case 'X':
            out += field(s, zero ? "" : hosttext(s.conv == 'x' ? "%x" : "%X", unsigned(u)), false);
            break;
        case 'p':
            out += field(s, hosttext(s.alt ? "%x" : "%u", unsigned(u)), false);
            break;
        case 'c': {
            Directive c = s;
            c.precision = -1;
            out += field(c, std::string(1, char(u & 0xFF)), false);
            break;
        }
        default: {
            // every digit the value and the precision ask for, as the
            // host's printf gives them (DBL_MAX has 309 integer digits)
            const int prec = s.precision < 0 ? 6 : int(s.precision);
            const char plain[] = {'%', '.', '*', s.conv, 0}, alt[] = {'%', '#', '.', '*', s.conv, 0};
            Directive e = s;
            e.alt = false;
            e.precision = -1;
            out += field(e, hosttext(s.alt ? alt : plain, prec, asdouble(*v)), true);
        }
        }
    }
    used = f.size();
    return true;
}

}  // namespace

Cursor cmdfwrite(Debugger&, Cursor text, int) {
    FormatLine fl;
    if (!readformatline(text, fl)) return lineend(text);
    std::string out;
    size_t used = 0;
    Cursor args = fl.args;
    if (!formatline(fl, out, used, args)) return argsend(args);
    bool clean = false;
    Cursor after = finishformat(fl, used, args, &clean);
    if (clean) {
        // writing after a read: the stream is positioned first (where the
        // character the last fread gave back stands)
        std::fseek(fl.channel->file, 0, SEEK_CUR);
        std::fwrite(out.data(), 1, out.size(), fl.channel->file);
        std::fflush(fl.channel->file);
    }
    return after;
}

namespace {

// The reader of one fread: characters from the channel's stream, the count
// read. The character that ends a conversion goes back onto the stream, so
// the next fread of the channel starts with it, as with fscanf. The channel
// is a text stream: CR LF reads as LF.
struct Reader {
    std::FILE* file;
    uint32_t count = 0;
    bool pair = false;   // the last character read was a CR LF
    int get() {
        int c = std::fgetc(file);
        pair = false;
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') c = next, pair = true;
            else if (next != EOF) std::fseek(file, -1, SEEK_CUR);
        }
        if (c != EOF) ++count;
        return c;
    }
    // the stream stands before the character again (a write that follows
    // lands there)
    void unget(int c) {
        if (c == EOF) return;
        if (pair) std::fseek(file, -2, SEEK_CUR);
        else std::ungetc(c, file);
        pair = false;
        --count;
    }
    int peek() {
        int c = get();
        unget(c);
        return c;
    }
    void skipwhite() {
        int c;
        while ((c = get()) != EOF && std::isspace(c)) {}
        unget(c);
    }
};

// The lvalue texts of the argument list, in order.
struct Targets {
    Cursor p;
    std::string next() {
        p = skipblanks(p);
        if (*p == ',') p = skipblanks(p + 1);
        Cursor start = p;
        int depth = 0;
        while (*p && *p != ';' && !(depth == 0 && *p == ',')) {
            if (*p == '(' || *p == '[') ++depth;
            if ((*p == ')' || *p == ']') && depth > 0) --depth;
            ++p;
        }
        Cursor end = p;
        while (end > start && uint8_t(end[-1]) <= ' ') --end;
        return std::string(start, size_t(end - start));
    }
};

int digitvalue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

Cursor cmdfread(Debugger& d, Cursor text, int) {
    FormatLine fl;
    if (!readformatline(text, fl)) return lineend(text);
    Reader in{fl.channel->file};
    Targets targets{fl.args};
    std::FILE* journal = d.journal;
    d.journal = nullptr;
    auto store = [&](bool skip, const std::string& value) {
        if (skip) return;
        const std::string line = "updat " + targets.next() + " " + value;
        d.docmd(line.c_str(), 0);
    };
    const std::string& f = fl.format;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == ' ' || c == '\t' || c == '\n' || (c == '\\' && i + 1 < f.size() && (f[i + 1] == 'n' || f[i + 1] == 't'))) {
            const int got = in.peek();
            if (got == EOF || !std::isspace(got)) break;
            in.skipwhite();
            while (i < f.size() && (f[i] == ' ' || f[i] == '\t' || f[i] == '\n' ||
                                    (f[i] == '\\' && i + 1 < f.size() && (f[i + 1] == 'n' || f[i + 1] == 't'))))
                i += f[i] == '\\' ? 2 : 1;
            continue;
        }
        if (c != '%' || (i + 1 < f.size() && f[i + 1] == '%')) {
            char want = c;
            size_t next = i + (c == '%' ? 2 : 1);
            if (c == '\\') {
                const char* q = f.c_str() + i;
                want = char(escchar(q));
                next = size_t(q - f.c_str()) + 1;
            }
            const int got = in.get();
            if (got != uint8_t(want)) {
                in.unget(got);
                break;
            }
            i = next;
            continue;
        }
        const size_t at = i++;
        bool skip = false;
        if (i < f.size() && f[i] == '*') {
            skip = true;
            ++i;
        }
        uint32_t width = 0;
        while (i < f.size() && std::isdigit(uint8_t(f[i]))) {
            width = std::min<uint32_t>(width * 10 + uint32_t(f[i++] - '0'), MaxField + 1);
        }
        bool half = false;
        while (i < f.size() && (f[i] == 'l' || f[i] == 'L' || f[i] == 'h')) half = f[i++] == 'h' || half;
        if (i >= f.size() || width > MaxField) {
            i = at;
            break;
        }
        const char conv = f[i++];
        if (conv != 'n' && conv != 'c' && conv != '[') in.skipwhite();
        bool ok = true;
        switch (conv) {
        case 'n': store(skip, std::to_string(in.count)); break;
        case 'c': {
            const uint32_t n = width ? width : 1;
            for (uint32_t k = 0; k < n && ok; ++k) {
                const int ch = in.get();
                if (ch == EOF) ok = false;
                else store(skip, std::to_string(uint8_t(ch)));
            }
            break;
        }
        case 's': case '[': {
            std::string set;
            bool negate = false;
            if (conv == '[') {
                if (i < f.size() && f[i] == '^') {
                    negate = true;
                    ++i;
                }
                // a ']' first is a member; escapes are decoded as in the
                // format's other text
                size_t k = i;
                if (k < f.size() && f[k] == ']') set += f[k++];
                for (; k < f.size() && f[k] != ']'; ++k) {
                    if (f[k] == '\\') {
                        const char* q = f.c_str() + k;
                        set += char(escchar(q));
                        k = size_t(q - f.c_str());
                    } else {
                        set += f[k];
                    }
                }
                if (k >= f.size()) {
                    i = at;
                    ok = false;
                    break;
                }
                i = k + 1;
            }
            uint32_t n = 0;
            for (;;) {
                if (width && n >= width) break;
                const int ch = in.get();
                const bool in_set = conv == 's' ? ch != EOF && !std::isspace(ch)
                                                : ch != EOF && (set.find(char(ch)) != std::string::npos) != negate;
                if (!in_set) {
                    in.unget(ch);
                    break;
                }
                store(skip, std::to_string(uint8_t(ch)));
                ++n;
            }
            if (n == 0) ok = false;
            else store(skip, "0");
            break;
        }
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': {
            uint32_t n = 0;
            const uint32_t limit = width ? width : 0xFFFFFFFFu;
            int ch = in.get();
            bool minus = false;
            if ((ch == '-' || ch == '+') && n < limit) {
                minus = ch == '-';
                ++n;
                ch = in.get();
            }
            int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
            bool digits = false;
            if ((conv == 'i' || conv == 'p' || conv == 'x' || conv == 'X') && ch == '0' && n < limit) {
                const int ch2 = in.get();
                if ((ch2 == 'x' || ch2 == 'X') && n + 1 < limit) {
                    base = 16;
                    n += 2;
                    ch = in.get();
                } else {
                    in.unget(ch2);
                    if (conv == 'i') base = 8;
                    digits = true;
                    ++n;
                    ch = in.get();
                }
            }
            // The number is read whole (up to the width), however long: its
            // low 32 bits are stored, as the host's fscanf stores a number
            // longer than 32 bits into an int.
            uint32_t value = 0;
            while (n < limit && ch != EOF && digitvalue(ch) < base) {
                digits = true;
                value = value * unsigned(base) + unsigned(digitvalue(ch));
                ++n;
                ch = in.get();
            }
            in.unget(ch);
            if (!digits) {
                ok = false;
                break;
            }
            if (half) {
                char h[16];
                std::snprintf(h, sizeof h, "0x%x", unsigned(value));
                store(skip, h);
            } else {
                store(skip, (minus ? "=-" : "") + std::to_string(value));
            }
            break;
        }
        case 'e': case 'E': case 'f': case 'g': case 'G': {
            if (width > MaxFloatField) {
                i = at;
                ok = false;
                break;
            }
            // without a width the number is read whole, however long
            const uint32_t limit = width ? width : 0xFFFFFFFFu;
            std::string t;
            int ch = in.get();
            auto take = [&] {
                t += char(ch);
                ch = in.get();
            };
            if ((ch == '-' || ch == '+') && t.size() < limit) take();
            bool digits = false;
            while (t.size() < limit && ch != EOF && std::isdigit(ch)) digits = true, take();
            if (t.size() < limit && ch == '.') {
                take();
                while (t.size() < limit && ch != EOF && std::isdigit(ch)) digits = true, take();
            }
            if (digits && t.size() < limit && (ch == 'e' || ch == 'E')) {
                take();
                if (t.size() < limit && (ch == '-' || ch == '+')) take();
                bool exp = false;
                while (t.size() < limit && ch != EOF && std::isdigit(ch)) exp = true, take();
                if (!exp) digits = false;
            }
            in.unget(ch);
            if (!digits) {
                ok = false;
                break;
            }
            // the evaluator's numbers start with a digit and have no '+':
            // ".5" and "+.5" are stored as 0.5
            if (t[0] == '+') t.erase(0, 1);
            const size_t dot = t[0] == '-' ? 1 : 0;
            if (t[dot] == '.') t.insert(dot, "0");
            store(skip, t[0] == '-' ? "=" + t : t);
            break;
        }
        default:
            i = at;
            ok = false;
        }
        if (!ok) {
            if (i > at && i <= f.size()) {
                // a failed conversion: the rest of the format is left over
                i = at;
            }
            break;
        }
    }
    d.journal = journal;
    FormatLine rest = fl;
    return finishformat(rest, i, targets.p);
}

}  // namespace vek
