// The line directives that no code follows; see linedirectives.h.
#include "toollib/linedirectives.h"

#include <cctype>

namespace tl {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipblanks(std::string_view t) {
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    return t;
}

bool isdirective(std::string_view text) {
    std::string_view t = skipblanks(text);
    return t.size() > 6 && t.substr(0, 6) == ".dline" && blank(t[6]);
}

// A directive of a line alone, without columns ("f.c:26"): a function's
// closing brace, whose record the generator puts at each return's epilogue.
bool isbraceline(std::string_view text) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view rest = text.substr(colon + 1);
    return !rest.empty() && rest.find_first_of(".-") == std::string_view::npos;
}

// A label alone on its line ("L142:", "_main:"): it has no code and its
// address is that of what follows, so a directive may move past it.
bool isbarelabel(std::string_view text) {
    if (text.empty() || blank(text.front())) return false;
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_' && c != '.' && c != '~') return false;
    }
    return skipblanks(text.substr(colon + 1)).empty();
}

}  // namespace

void LineDirectiveHold::line(std::string_view text, std::string& out) {
    if (isdirective(text)) {
        // a return whose code the optimizer found already done keeps the
        // address of the epilogue from the closing brace
        if (held_.empty() || !isbraceline(text)) held_.assign(text);
        return;
    }
    if (!isbarelabel(text)) flush(out);
    out.append(text);
    out += '\n';
}

void LineDirectiveHold::flush(std::string& out) {
    if (held_.empty()) return;
    out += held_;
    out += '\n';
    held_.clear();
}

}  // namespace tl
