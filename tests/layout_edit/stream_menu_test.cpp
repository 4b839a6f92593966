// The stream choices of the cell menu and the region menu as GTK shows them:
// exactly the real choice carries the mark, whatever separates the items.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "gui/stream_menu_items.h"
#include "tests/support/child_process.h"

namespace {
// Menu ids passed to appendStreamChoices: the automatic choice is AUTO_ID and profile i is
// FIRST_ID + i, so chosen 2 expects FIRST_ID + 2.
constexpr int AUTO_ID = 7000, FIRST_ID = 7001;

// The ids whose GTK item shows the mark.
std::vector<int> markedIds(wxMenu& menu) {
    std::vector<int> out;
    // Reads the active state from the GTK widget behind each item, so the check sees what is
    // drawn; separators and other items that are not GTK check items fail the type test and are
    // skipped.
    for (wxMenuItem* item : menu.GetMenuItems()) {
        GtkWidget* w = item->GetMenuItem();
        if (GTK_IS_CHECK_MENU_ITEM(w) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)))
            out.push_back(item->GetId());
    }
    return out;
}

class GtkMenus : public ::testing::Test {
protected:
    // Runs once for the suite. With a DISPLAY set, it starts a private Xvfb and points DISPLAY at
    // the number Xvfb prints on its first line. If that fails, the outer display stays in use. The
    // wxEntryStart result decides whether tests run or skip.
    static void SetUpTestSuite() {
        const char* outer = std::getenv("DISPLAY");
        if (!outer || !*outer) return;  // no X at all: the tests skip
        std::string number;
        if (xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"}) &&
            xvfb.waitForLine("", &number, std::chrono::seconds(15)) && !number.empty())
            setenv("DISPLAY", (":" + number).c_str(), 1);
        // Set before wxEntryStart so GTK starts without the accessibility bridge.
        setenv("NO_AT_BRIDGE", "1", 1);
        // wxEntryStart takes a writable argc/argv, so a local array supplies a modifiable program
        // name and the null terminator.
        int argc = 1;
        char name[] = "stream_menu_test";
        char* argv[] = {name, nullptr};
        ready = wxEntryStart(argc, argv);
    }
    static void TearDownTestSuite() {
        // wxEntryCleanup only pairs with a successful wxEntryStart; stop is called on the Xvfb
        // child even when start was never reached.
        if (ready) wxEntryCleanup();
        xvfb.stop();
    }
    static ChildProcess xvfb;
    static bool ready;
};
ChildProcess GtkMenus::xvfb;
bool GtkMenus::ready = false;
}  // namespace

TEST_F(GtkMenus, ExactlyTheRealChoiceIsMarked) {
    if (!ready) GTEST_SKIP() << "no X server for GTK";
    const std::vector<std::string> three{"MainStream", "SubStream", "Third"};
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int chosen;
        bool separated;
        std::vector<int> marked;
    };
    // chosen is the stored index: -1 means automatic, and 5 with three names points past the list,
    // so nothing is marked.
    const Case cases[] = {
        {"automatic, separated", three, -1, true, {AUTO_ID}},
        {"first profile, separated", three, 0, true, {FIRST_ID}},
        {"last profile, separated", three, 2, true, {FIRST_ID + 2}},
        {"stored index beyond the profiles", three, 5, true, {}},
        {"automatic, no profiles known", {}, -1, true, {AUTO_ID}},
        {"second profile, one group", three, 1, false, {FIRST_ID + 1}},
        {"automatic, one group", three, -1, false, {AUTO_ID}},
    };
    for (const Case& c : cases) {
        wxMenu menu;
        appendStreamChoices(menu, AUTO_ID, "Auto", FIRST_ID, c.names, c.chosen, c.separated);
        EXPECT_EQ(markedIds(menu), c.marked) << c.what;
        // Item count is one per name plus Auto, plus a separator only when separated and names
        // exist: three names separated gives 5, no names gives 1.
        EXPECT_EQ(menu.GetMenuItemCount(), c.names.size() + 1 + (c.separated && !c.names.empty() ? 1 : 0)) << c.what;
    }
}
