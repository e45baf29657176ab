// The Monitors window's tree over a small evaluator of our own.
#include <gtest/gtest.h>

#include <map>

#include "vek/views/varmodel/montree.h"

namespace vek {
namespace {

struct World {
    AggregateDescriptor sdesc;
    // Answers keyed by the exact expression text; an expression not found here falls through to
    // the default answer built in eval.
    std::map<std::string, MonValue> values;
    // Only the expression "loc" reads this flag: while it is false, eval answers "loc" with error
    // 11, which the tree shows as "<not in scope>".
    bool inscope = true;
    World() {
        VarRecord x, b;
        x.name = "x";
        b.name = "b";
        sdesc.members = {x, b};
        MonValue s;
        s.kind = 1;
        s.type.type = 72;
        s.type.desc.agg = &sdesc;
        values["s"] = s;
        // Both spellings of the pointer answer as the structure s. Its members are then named
        // "(*p).x" and "(*p).b", which are not keys, so each of them gets the default "5".
        values["(*p)"] = s;
        values["*p"] = s;
        MonValue name;
        name.kind = 1;
        name.type.type = (3u << 30) | 9;
        // The one step of 3 gives "name" the three children, name[0] to name[2], that the
        // char-array test expects.
        name.type.desc.steps = {3};
        name.text = "\"ab\"";
        values["name"] = name;
        MonValue r;
        // Even with error 53 the tree shows "r = reg. R31", and its popup still greys Update.
        r.error = 53;
        r.kind = 4;
        r.regname = "reg. R31";
        r.type.type = 24;
        values["r"] = r;
        // The map stored a copy of r, so clearing error here leaves the "r" entry as it was and
        // gives "rv" the error-free version.
        r.error = 0;
        values["rv"] = r;
    }
    MonitorTree::EvalFn eval() {
        return [this](const MonItem& m) {
            auto it = values.find(m.expr);
            if (it != values.end()) {
                // A copy, so the appended format never accumulates in the stored value. With
                // format 'x', "5" becomes "5/x", which shows which format reached each item.
                MonValue v = it->second;
                if (m.format) v.text += std::string("/") + m.format;
                return v;
            }
            MonValue v;
            if (m.expr == "loc" && !inscope) v.error = 11;
            else {
                // Default answer: "s.b" evaluates to "5", so its row reads "s.b = 5".
                v.kind = 1;
                v.type.type = 24;
                v.text = "5";
                if (m.format) v.text += std::string("/") + m.format;
            }
            return v;
        };
    }
};

TEST(Monitors, TextsChildrenAndScope) {
    World w;
    MonitorTree t(w.eval());
    MonItem* s = t.insert(1, "s");
    EXPECT_TRUE(s->expanded);
    ASSERT_EQ(s->children.size(), 2u);
    EXPECT_EQ(s->children[1]->text, "s.b = 5");
    MonItem* p = t.insert(2, "*p");
    EXPECT_EQ(p->children[0]->expr, "(*p).x");
    MonItem* loc = t.insert(3, "loc");
    EXPECT_EQ(loc->text, "loc = 5");
    w.inscope = false;
    t.refreshall();
    EXPECT_EQ(loc->text, "loc   <not in scope>");
    w.inscope = true;
    t.refreshall();
    EXPECT_EQ(loc->text, "loc = 5");
    MonItem* r = t.insert(4, "r");
    EXPECT_EQ(r->text, "r = reg. R31");
    EXPECT_FALSE(t.popupfor(*r).update);   // not addressable
    EXPECT_TRUE(t.popupfor(*loc).update);
    EXPECT_TRUE(t.popupfor(*loc).addressof);
    // a register variable evaluated without error is still not addressable:
    // Update and Format, Address of greyed; Address of names its register
    MonItem* rv = t.insert(5, "rv");
    EXPECT_FALSE(t.popupfor(*rv).update);
    EXPECT_FALSE(t.popupfor(*rv).addressof);
    EXPECT_TRUE(t.popupfor(*rv).addressof2);
    // Items are removed by the key given to insert. Removing keys 2 and 4 as well leaves only s
    // and loc for the saved text.
    t.remove(5);
    EXPECT_FALSE(t.popupfor(*s).format);   // a structure: no formats
    EXPECT_FALSE(t.popupfor(*s->children[0]).del);
    // The format set on the structure reaches its members, since their texts gain "/x".
    t.setformat(s, 'x');
    EXPECT_EQ(s->children[0]->text, "s.x = 5/x");
    t.remove(2);
    t.remove(4);
    // The saved text is a heading, then each item on its own line, with an expanded item's
    // children indented by one tab.
    EXPECT_EQ(t.savetext(), "\n\t\tMonitors\n\ns\n\ts.x = 5/x\n\ts.b = 5/x\nloc = 5\n");
}

// A structure that goes out of scope takes its members with it (however
// the evaluator would answer them); back in scope they show again.
TEST(Monitors, MembersFollowTheirStructureOutOfScopeAndBack) {
    World w;
    MonitorTree t(w.eval());
    MonItem* p = t.insert(1, "*p");
    ASSERT_EQ(p->children.size(), 2u);
    EXPECT_EQ(p->children[0]->text, "(*p).x = 5");
    MonValue gone;
    gone.error = 54;
    // Swapping in error 54 makes "*p" go out of scope. The second swap below puts the structure
    // back.
    std::swap(w.values["*p"], gone);
    t.refreshall();
    EXPECT_EQ(p->text, "*p   <not in scope>");
    ASSERT_EQ(p->children.size(), 2u);
    EXPECT_EQ(p->children[0]->text, "(*p).x   <not in scope>");
    EXPECT_EQ(p->children[1]->text, "(*p).b   <not in scope>");
    EXPECT_EQ(t.savetext(), "\n\t\tMonitors\n\n*p   <not in scope>\n\t(*p).x   <not in scope>\n\t(*p).b   <not in scope>\n");
    std::swap(w.values["*p"], gone);
    t.refreshall();
    // Back in scope, a structure's line shows its name alone, with no value.
    EXPECT_EQ(p->text, "*p");
    EXPECT_EQ(p->children[1]->text, "(*p).b = 5");
}

TEST(Monitors, CharArrayStringAndBack) {
    World w;
    MonitorTree t(w.eval());
    MonItem* n = t.insert(1, "name");
    EXPECT_EQ(n->children.size(), 3u);
    EXPECT_EQ(n->children[2]->expr, "name[2]");
    EXPECT_TRUE(t.popupfor(*n).string);
    // Format 'S' shows the array as a string and drops its children. Format 'd' makes it
    // expandable again, and children expanded afterwards inherit 'd'.
    t.setformat(n, 'S');
    EXPECT_TRUE(n->children.empty());
    EXPECT_EQ(n->text, "name = \"ab\"/S");
    EXPECT_FALSE(t.placeholder(n));
    t.setformat(n, 'd');
    EXPECT_TRUE(t.placeholder(n));   // expandable again
    t.expand(n);
    EXPECT_EQ(n->children[0]->format, 'd');
}

}  // namespace
}  // namespace vek
