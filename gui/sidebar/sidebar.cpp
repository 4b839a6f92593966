// The sidebar's frame: construction, the sections and their layout, and the
// theme colours.
#include "gui/sidebar/sidebar.h"

#include <wx/sizer.h>

#include "gui/flat_button.h"
#include "gui/theme.h"

Sidebar::Sidebar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE) {
    // The minimum width is 180 pixels; the height is left free.
    SetMinSize(wxSize(180, -1));

    // Sections appear in the order they are added, since layoutSections walks them in creation
    // order. Devices is the only one created here with a stretch of 1.
    SidebarSection& devices = addSection("Devices", 1);
    buildTree();
    devices.content = tree;

    SidebarSection& layouts = addSection("Layouts", 0);
    layoutsList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "listBox");
    layouts.content = layoutsList;

    SidebarSection& options = addSection("View Options", 0);
    buildOptions();
    options.content = optionsPanel;

    // The PTZ section stays hidden until the selected camera has controls; its content arrives
    // later through setPtzContent.
    ptzSection = &addSection("PTZ", 0);
    ptzSection->shown = false;

    // The sizer must exist before layoutSections, which fills it.
    sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    layoutSections();
    applyTheme();
}

Sidebar::~Sidebar() = default;

SidebarSection& Sidebar::addSection(const wxString& title, int stretch) {
    // Each section is held by unique_ptr, so the pointer captured by its header's click handler
    // stays valid when the vector grows.
    sections.push_back(std::make_unique<SidebarSection>());
    SidebarSection& section = *sections.back();
    section.title = title;
    section.stretch = stretch;
    section.header = new FlatButton(this, "", wxDefaultSize, true);
    section.header->SetFont(section.header->GetFont().Bold());
    section.updateHeader();
    SidebarSection* s = &section;
    section.header->Bind(wxEVT_BUTTON, [this, s](wxCommandEvent&) {
        s->expanded = !s->expanded;
        s->updateHeader();
        layoutSections();
    });
    return section;
}

void Sidebar::layoutSections() {
    // Clear(false) detaches the windows without destroying them; the loop adds back the ones that
    // should show.
    sizer->Clear(false);
    bool stretched = false;
    for (const auto& section : sections) {
        if (!section->shown) {
            section->header->Hide();
            if (section->content) section->content->Hide();
            continue;
        }
        section->header->Show();
        sizer->Add(section->header, 0, wxEXPAND);
        if (!section->content) continue;
        // A collapsed section keeps its header but hides its content.
        section->content->Show(section->expanded);
        if (!section->expanded) continue;
        sizer->Add(section->content, section->stretch, wxEXPAND);
        if (section->stretch > 0) stretched = true;
    }
    // Without a stretching section the sections sit at the top.
    if (!stretched) sizer->AddStretchSpacer(1);
    Layout();
}

void Sidebar::setPtzContent(wxWindow* content) {
    ptzSection->content = content;
    // Content set after construction missed the constructor's applyTheme, so its colours are
    // applied here.
    if (auto* themed = dynamic_cast<ThemedContent*>(content)) themed->applyTheme();
    layoutSections();
}

void Sidebar::applyTheme() {
    SetBackgroundColour(Theme::background);
    for (wxWindow* list : {static_cast<wxWindow*>(tree), static_cast<wxWindow*>(layoutsList)}) {
        list->SetBackgroundColour(Theme::surface);
        list->SetForegroundColour(Theme::text);
    }
    optionsPanel->SetBackgroundColour(Theme::background);
    dropLine->SetBackgroundColour(Theme::accent);
    for (const auto& section : sections)
        if (auto* themed = dynamic_cast<ThemedContent*>(section->content)) themed->applyTheme();
    Refresh();
}
