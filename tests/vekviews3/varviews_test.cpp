// The variable tree pane on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "tests/vekshell/qtfiles.h"
#include "vek/views/varviews.h"
#include "vek/views/varwindows.h"

namespace vek {
namespace {

// Top two bits of a type word. ORed with a base type code, as in Arr | 24, it makes the array
// variables of these tests, and the descriptor steps give their element counts: a with steps {3}
// expands to three rows.
constexpr uint32_t Arr = 3u << 30;

// Sparse target memory: any address never stored reads as zero, which also ends the char string at
// 0x302.
struct Mem {
    std::map<uint32_t, uint8_t> bytes;
    // The reader captures this, so the Mem must outlive every pane built from its source; no
    // writer is given.
    VarSource source() {
        return {[this](uint32_t a) { auto it = bytes.find(a); return it == bytes.end() ? uint8_t(0) : it->second; },
                {}, 4};
    }
};

// Storage class 1 by default, which Info later shows as static ("static short w").
VarRecord var(const char* name, uint32_t type, std::vector<uint32_t> steps = {}) {
    VarRecord v;
    v.name = name;
    v.type = type;
    v.sclass = 1;
    v.desc.steps = std::move(steps);
    return v;
}

// Depth-first over submenus. Only leaf actions whose data equals the id match, and nullptr means
// none, which the callers dereference without a check.
QAction* findaction(QMenu* m, int id) {
    for (QAction* a : m->actions()) {
        if (a->data().toInt() == id && !a->menu()) return a;
        if (a->menu())
            if (QAction* b = findaction(a->menu(), id)) return b;
    }
    return nullptr;
}

TEST(VarTreePane, ExpandsFormatsAndUpdates) {
    Mem m;
    // Elements of a sit at 0x100, 0x104 and 0x108. Only the last byte of a[0] is set, so its text
    // "a[0] = 7" shows the value read with its high byte first.
    m.bytes[0x103] = 7;
    VarRecord a = var("a", Arr | 24, {3}), w = var("w", 16), name = var("n", Arr | 9, {4});
    VarTreePane pane(TreeKind::Locals, m.source(), nullptr);
    // The adds run inside reset, so the model sees one reset for all three roots.
    pane.model()->reset([&] {
        pane.tree.add(a, 0x100);
        pane.tree.add(w, 0x200);
        pane.tree.add(name, 0x300);
    });
    QModelIndex ai = pane.model()->index(0, 0);
    EXPECT_TRUE(pane.model()->hasChildren(ai));
    pane.view()->expand(ai);
    ASSERT_EQ(pane.model()->rowCount(ai), 3);
    // The text is the name and value, five spaces, then "at" and the address padded to a fixed
    // width.
    EXPECT_EQ(pane.model()->index(0, 0, ai).data().toString(), QStringLiteral("a[0] = 7     at 0x100       "));
    pane.command(varcmd::Hex, ai);
    EXPECT_EQ(pane.model()->index(0, 0, ai).data().toString(), QStringLiteral("a[0] = 0x7     at 0x100       "));
    // Collapsing drops the children; the next expand builds them again from memory.
    pane.view()->collapse(ai);
    EXPECT_TRUE(pane.tree.roots[0]->children.empty());

    // Update: the item's path and the text go to the writer; a text that
    // is no value is refused with the reason and writes nothing
    QModelIndex wi = pane.model()->index(1, 0);
    QMenu* pop = pane.popupfor(wi);
    ASSERT_TRUE(pop);
    EXPECT_TRUE(findaction(pop, varcmd::Update)->isEnabled());
    // String is offered only for char arrays, so it stays disabled for the short w.
    EXPECT_FALSE(findaction(pop, varcmd::String)->isEnabled());
    EXPECT_TRUE(findaction(pop, varcmd::Info));
    std::vector<std::string> refused;
    pane.refuse = [&](const std::string& why) { refused.push_back(why); };
    // The empty string accepts the text and any other string is the reason. strtoull with base 0
    // reads the 0x prefix, so "0x1234" passes, while "xyz" gives no digits and leaves end at 'x'.
    pane.evaluate = [](const std::string& t) {
        char* end = nullptr;
        std::strtoull(t.c_str(), &end, 0);
        return end && *end == 0 ? std::string() : "no number: " + t;
    };
    std::vector<std::string> written;
    // Stands in for the target write: storing 0x12 and 0x34 at 0x200 makes the reread show 0x1234,
    // that is 4660.
    pane.writeback = [&](const VarTree::Node& n, const std::string& text) {
        written.push_back(pane.tree.path(&n) + "=" + text);
        m.bytes[0x200] = 0x12;
        m.bytes[0x201] = 0x34;
    };
    // A refused text never reaches writeback, so written stays empty here.
    EXPECT_FALSE(pane.applyupdate(wi, "xyz"));
    EXPECT_EQ(refused, std::vector<std::string>{"no number: xyz"});
    EXPECT_TRUE(pane.applyupdate(wi, "0x1234"));
    EXPECT_EQ(written, std::vector<std::string>{"w=0x1234"});
    EXPECT_EQ(wi.data().toString(), QStringLiteral("w = 4660     at 0x200       "));
    // an element's path: the array's and its index
    written.clear();
    // Expanded again because the collapse above cleared a's children.
    pane.view()->expand(ai);
    EXPECT_TRUE(pane.applyupdate(pane.model()->index(2, 0, ai), "1"));
    EXPECT_EQ(written, std::vector<std::string>{"a[2]=1"});
    std::string infotext;
    pane.info = [&](const std::string& title, const std::string& text) { infotext = title + "|" + text; };
    pane.command(varcmd::Info, wi);
    EXPECT_EQ(infotext, "w|static short w");
    // A frozen pane offers no Update, whatever the item.
    pane.frozen = true;
    EXPECT_FALSE(findaction(pane.popupfor(wi), varcmd::Update)->isEnabled());

    // a char array: String shows it and it no longer expands
    QModelIndex ni = pane.model()->index(2, 0);
    // 'o' and 'k' with the zero byte at 0x302 read back as the string "ok".
    m.bytes[0x300] = 'o';
    m.bytes[0x301] = 'k';
    pane.view()->expand(ni);
    pane.command(varcmd::String, ni);
    EXPECT_EQ(ni.data().toString(), QStringLiteral("n = \"ok\"     at 0x300       "));
    EXPECT_FALSE(pane.model()->hasChildren(ni));
}

TEST(VarWindows, AggregateSnapshotFreezes) {
    Mem m;
    m.bytes[0x40000013] = 3;
    AggregateDescriptor inner, outer;
    VarRecord z = var("z", 24), x = var("x", 24), in = var("in", 72);
    z.sclass = x.sclass = in.sclass = 9;
    // value 4 is used as the member's offset, after x.
    in.value = 4;
    in.desc.agg = &inner;
    inner.members = {z};
    outer.members = {x, in};
    VarRecord s = var("s", 72);
    s.desc.agg = &outer;
    AggregateWindows wins;
    // The address and the time 1234 both appear in the title checked below.
    AggregateWindow* w = wins.show(s, 0x40000010, "s", 1234, m.source(), nullptr);
    AggregateView view(*w, m.source());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("s  [0x40000010] (Time: 1234)"));
    QModelIndex root = view.pane()->model()->index(0, 0);
    ASSERT_EQ(view.pane()->model()->rowCount(root), 2);
    QModelIndex xi = view.pane()->model()->index(0, 0, root);
    EXPECT_TRUE(xi.data().toString().endsWith(QStringLiteral("int x = 3")));
    EXPECT_TRUE(view.pane()->model()->hasChildren(view.pane()->model()->index(1, 0, root)));
    EXPECT_TRUE(findaction(view.pane()->popupfor(xi), varcmd::Update)->isEnabled());
    // A manual window survives drop and is marked frozen instead.
    w->setauto(false);
    wins.drop();
    view.sync();
    EXPECT_EQ(view.status(), QStringLiteral("Frozen - Manual Remove"));
    // shown at the end of its strip
    view.show();
    QLabel* status = view.pane()->strip()->findChild<QLabel*>("status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Frozen - Manual Remove"));
    EXPECT_FALSE(findaction(view.pane()->popupfor(xi), varcmd::Update)->isEnabled());
}

TEST(VarWindows, LocalsSplitAndRebuild) {
    Mem m;
    FunctionRecord f;
    f.name = "f";
    f.vars = {var("n", 24)};
    f.vars[0].sclass = 2;
    f.firstlocal = -1;
    // The second argument asks for a second pane; without it, pane(1) is null.
    VarWindow one(TreeKind::Locals, false, m.source(), nullptr);
    EXPECT_EQ(one.pane(1), nullptr);
    VarWindow two(TreeKind::Locals, true, m.source(), nullptr);
    ASSERT_NE(two.pane(1), nullptr);   // core 1 below
    // The placer puts every variable at 0x200, where memory reads zero.
    two.refreshlocals(1, {&f, 0x100, true}, [](const VarRecord&) { return VarPlace{false, false, 0x200u, false, {}}; });
    QModelIndex head = two.pane(1)->model()->index(0, 0);
    EXPECT_EQ(head.data().toString(), QStringLiteral("f()"));
    EXPECT_EQ(two.pane(1)->model()->index(0, 0, head).data().toString(), QStringLiteral("n = 0     at 0x200       "));
    EXPECT_EQ(two.pane(0)->model()->rowCount(), 0);
    // An empty frame clears the pane instead of keeping the old function.
    two.refreshlocals(1, {}, {});      // no frame: empty
    EXPECT_EQ(two.pane(1)->model()->rowCount(), 0);
}

TEST(VarWindows, ProjectPaneCommands) {
    DebugInfo di;
    AggregateDescriptor sd;
    VarRecord b = var("b", 16);
    b.sclass = 9;
    sd.members = {b};
    auto f = std::make_unique<FileRecord>();
    f->name = "m.c";
    auto scope = std::make_unique<FunctionRecord>();
    VarRecord s = var("s", 72), r = var("r", 40);
    s.sclass = r.sclass = 6;
    s.desc.agg = &sd;
    scope->vars = {s, r};
    f->funcs.push_back(std::move(scope));
    di.files.push_back(std::move(f));
    ProjectPane pane;
    std::vector<std::string> ran;
    pane.docmd = [&](const std::string& c) { ran.push_back(c); };
    pane.maketrees(&di);
    ASSERT_EQ(pane.tabs()->count(), 3);
    QTreeWidget* vars = pane.tree(2);
    // The scope's variables come out with r at row 0 and s at row 1, and b is s's only member.
    QTreeWidgetItem* bi = vars->topLevelItem(1)->child(0);
    ASSERT_TRUE(bi);
    EXPECT_EQ(bi->text(0), QStringLiteral("b"));
    QMenu* pop = pane.popupfor(bi);
    EXPECT_FALSE(findaction(pop, projcmd::VarXref)->isEnabled());
    // The command names the member through its parent, as "s.b".
    pane.command(projcmd::Monitor, bi);
    EXPECT_EQ(ran.back(), "monit s.b");
    EXPECT_FALSE(findaction(pane.popupfor(vars->topLevelItem(0)), projcmd::Update)->isEnabled());   // float r
    // Null debug info removes every tab.
    pane.maketrees(nullptr);
    EXPECT_EQ(pane.tabs()->count(), 0);
}

TEST(VarWindows, MonitorsFormatsAndPlaceholders) {
    AggregateDescriptor sd;
    VarRecord x = var("x", 24);
    sd.members = {x};
    // The evaluator returns an aggregate for "s" and 5 for every other expression, written "0x5"
    // when the format letter is 'x'.
    MonitorTree tree([&](const MonItem& m) {
        MonValue v;
        v.kind = 1;
        if (m.expr == "s") {
            v.type.type = 72;
            v.type.desc.agg = &sd;
        } else {
            v.type.type = 24;
            v.text = m.format == 'x' ? "0x5" : "5";
        }
        return v;
    });
    tree.insert(1, "s");
    MonitorsView view(tree);
    QTreeWidgetItem* top = view.view()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("s.x = 5"));
    view.command(varcmd::Hex, view.view()->topLevelItem(0));
    EXPECT_EQ(view.view()->topLevelItem(0)->child(0)->text(0), QStringLiteral("s.x = 0x5"));
    // Collapsing puts the placeholder child back in place of the members.
    view.view()->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(view.view()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Dummy"));
    int removed = 0;
    view.rmmonit = [&](int n) { removed = n; };
    // The item's monitor number, 1 from the insert, is what rmmonit receives; the item leaves the
    // view.
    view.command(342, view.view()->topLevelItem(0));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(view.view()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace vek

int main(int argc, char** argv) {
    // The platform is set before QApplication is built, since it is chosen at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qvtest::keepqtfiles();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
