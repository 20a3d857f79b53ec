// Controls get their Qt widgets when they are first shown: a hidden tab page costs no widgets,
// keeps whatever was set on it meanwhile, and takes its place among its siblings when it shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>
#include <memory>

#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;
using namespace ToolkitTest;

namespace {

// Deleter that lets WindowPtr own a RecordingWindow, so each test's window is destroyed even when
// an ASSERT leaves the test early.
struct WindowCloser {
    void operator()(RecordingWindow* w) const { delete w; }
};
using WindowPtr = std::unique_ptr<RecordingWindow, WindowCloser>;

// Creates the window from the builder layout as a popup, shows it and pumps events once, so the
// controls the layout already holds are laid out before a test adds its own.
WindowPtr OpenPlainWindow() {
    auto* window = new RecordingWindow("toolkit-test/builder.xml");
    window->Create(0, "lazy", WS_POPUP, 0);
    window->ShowWindow(true);
    Pump();
    return WindowPtr(window);
}

// A container of the given height added at the end of the window's root layout.
template <class Container>
Container* AddToRoot(RecordingWindow& window, int height) {
    // Looks up the control named "root" and asks it for its "Container" interface; the new
    // container is appended after the root's existing children, so it is laid out below them with
    // the given fixed height.
    auto* root = static_cast<CContainerUI*>(window.GetPaintManager()->FindControl("root")->GetInterface("Container"));
    auto* added = new Container();
    added->SetFixedHeight(height);
    root->Add(added);
    return added;
}

// A control counts as realized only when it has a widget and that widget has been given a parent.
// HasWidget is checked first, so GetWidget is never called on a control that has none.
bool Realized(CControlUI* control) { return control->HasWidget() && control->GetWidget()->parentWidget(); }

// A page of a label, an edit and a hidden button.
CVerticalLayoutUI* MakePage(const std::string& prefix) {
    // Children are named from the prefix, so "second" gives "second_label", "second_edit" and
    // "second_hidden". The button is made invisible before it is added, so showing the page must
    // not create a widget for it.
    auto* page = new CVerticalLayoutUI();
    page->SetName(prefix);
    auto* label = new CLabelUI();
    label->SetName(prefix + "_label");
    auto* edit = new CEditUI();
    edit->SetName(prefix + "_edit");
    auto* hidden = new CButtonUI();
    hidden->SetName(prefix + "_hidden");
    hidden->SetVisible(false);
    page->Add(label);
    page->Add(edit);
    page->Add(hidden);
    return page;
}

}  // namespace

// The tab layout starts on page 0, so after the pump only the first page's visible controls have
// widgets; every control of page 1, the page itself included, has none.
TEST(LazyWidgets, AHiddenTabPageGetsItsWidgetsWhenFirstSelectedWithWhatWasSetMeanwhile) {
    WindowPtr w = OpenPlainWindow();
    CPaintManagerUI* pm = w->GetPaintManager();
    auto* tabs = AddToRoot<CTabLayoutUI>(*w, 80);
    tabs->Add(MakePage("first"));
    tabs->Add(MakePage("second"));
    Pump();

    EXPECT_TRUE(Realized(pm->FindControl("first_label")));
    EXPECT_FALSE(pm->FindControl("first_hidden")->HasWidget()) << "a hidden control has no widget";
    for (const char* name : {"second", "second_label", "second_edit", "second_hidden"})
        EXPECT_FALSE(pm->FindControl(name)->HasWidget()) << name << " of a page not shown";

    // Changed while nobody can see it.
    CControlUI* edit = pm->FindControl("second_edit");
    // The order matters: the edit is disabled directly, then its page is disabled, and then the
    // edit alone is enabled again. It must still count as disabled in the tree because of the
    // page. Re-enabling the page at the end means the edit reaches the selection enabled and still
    // holds its text.
    edit->SetText("typed before");
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->IsEnabledInTree());
    pm->FindControl("second")->SetEnabled(false);
    edit->SetEnabled(true);
    EXPECT_FALSE(edit->IsEnabledInTree()) << "a disabled page disables what it holds, widget or not";
    pm->FindControl("second")->SetEnabled(true);

    // Selecting index 1 shows the second page; the pump lets its widgets be created and laid out
    // before they are checked.
    ASSERT_TRUE(tabs->SelectItem(1));
    Pump();
    for (const char* name : {"second", "second_label", "second_edit"}) {
        ASSERT_TRUE(Realized(pm->FindControl(name))) << name;
        EXPECT_TRUE(pm->FindControl(name)->GetWidget()->isVisible()) << name;
    }
    // The page's widget must hang under the tab layout's own widget and not under some other
    // parent.
    EXPECT_EQ(pm->FindControl("second")->GetWidget()->parentWidget(), tabs->GetWidget());
    EXPECT_FALSE(pm->FindControl("second_hidden")->HasWidget());
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), "typed before");
    const RECT place = edit->GetPos();
    // GetPos is in host-widget coordinates, so mapping the line edit's origin into the host widget
    // must land on the control's top-left corner.
    EXPECT_EQ(line->mapTo(w->GetHostWidget(), QPoint(0, 0)), QPoint(place.left, place.top)) << "laid out where it stands";
    EXPECT_FALSE(pm->FindControl("first_label")->GetWidget()->isVisible()) << "the page left is hidden";

    // The hidden button gets its widget as soon as it is made visible; it is checked before any
    // further pump.
    pm->FindControl("second_hidden")->SetVisible(true);
    EXPECT_TRUE(Realized(pm->FindControl("second_hidden")));
}

// Three floating layers share the same 30x30 rectangle and the middle one starts hidden, so it has
// no widget. In Qt, sibling widgets later in the children list are painted over earlier ones, so
// the late widget must be placed between the other two rather than at the end.
TEST(LazyWidgets, AControlShownLateStacksBetweenItsSiblingsAsTheTreeOrders) {
    WindowPtr w = OpenPlainWindow();
    auto* stack = AddToRoot<CContainerUI>(*w, 40);
    CControlUI* layers[3];
    for (int i = 0; i < 3; ++i) {
        layers[i] = new CControlUI();
        layers[i]->SetFloat(true);
        layers[i]->SetFloatPos(RECT{0, 0, 30, 30});
        if (i == 1) layers[i]->SetVisible(false);
        stack->Add(layers[i]);
    }
    Pump();
    ASSERT_FALSE(layers[1]->HasWidget());
    layers[1]->SetVisible(true);
    ASSERT_TRUE(Realized(layers[1]));
    // The container's widget children are read in stacking order and each layer's position in that
    // list is found.
    const QObjectList order = stack->GetWidget()->children();
    const qsizetype bottom = order.indexOf(layers[0]->GetWidget());
    const qsizetype middle = order.indexOf(layers[1]->GetWidget());
    const qsizetype top = order.indexOf(layers[2]->GetWidget());
    EXPECT_LT(bottom, middle);
    EXPECT_LT(middle, top) << "the later sibling still covers it";
}
