// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout: the sidebar beside the editor pane, the status bar below.
#include "ui/app.h"

#include "ui/accessible_widgets.h"
#include "ui/editor_tools.h"
#include "ui/elided_label.h"
#include "ui/find_bar.h"
#include "ui/host_lookup_panel.h"
#include "ui/hosts_editor.h"
#include "ui/hover_label.h"
#include "ui/line_check_label.h"
#include "ui/remote_bar.h"
#include "ui/remote_profiles.h"
#include "ui/scrollable_frame.h"
#include "ui/status_announcement.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int SIDEBAR_MIN_WIDTH = 200;
constexpr int EDITOR_MIN_WIDTH = 400;
// Room for a reason and what to do about it at the window's first width, 900 pixels.
constexpr int STATUS_LINES = 2;

}  // namespace

void App::setup_ui()
{
    install_accessible_widgets();
    root_.setStyleSheet(theme::window_style_sheet());
    auto* window_layout = new QVBoxLayout(&root_);
    window_layout->setContentsMargins(0, 0, 0, 0);
    window_layout->setSpacing(0);
    build_remote_profiles();

    paned_ = new QSplitter(Qt::Horizontal, &root_);
    paned_->setObjectName(QStringLiteral("paned"));
    paned_->setHandleWidth(2);
    paned_->setChildrenCollapsible(false);
    window_layout->addWidget(paned_, 1);

    build_sidebar();
    build_editor_pane();
    // The sidebar keeps its width when the window is resized; only the sash changes it.
    paned_->setStretchFactor(0, 0);
    paned_->setStretchFactor(1, 1);
    paned_->setCollapsible(0, false);
    paned_->setCollapsible(1, false);

    // A long status text must not widen the window: it takes a second line, and what is longer still is
    // cut at the window's width, whole in the tooltip.
    status_ = new ElidedLabel(QString::fromLatin1(READY_TEXT), &root_, STATUS_LINES);
    status_->setObjectName(QStringLiteral("status"));
    set_accessible_role(*status_, QAccessible::StatusBar);
    // A reader hears each new text without the focus moving.
    status_announcement_ = new StatusAnnouncement(*status_);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->setFont(theme::label_font(12));
    window_layout->addWidget(status_);
    if (!store_notice_.isEmpty())
        set_status(QString::fromLatin1(READY_TEXT));

    build_actions();
    build_navigation();

    refresh_sidebar();
    select_profile(std::nullopt);
    name_scroll_bars(root_);
    initialized_ = true;
}

void App::build_sidebar()
{
    sidebar_frame_ = new QFrame(paned_);
    sidebar_frame_->setObjectName(QStringLiteral("sidebar_frame"));
    sidebar_frame_->setMinimumWidth(SIDEBAR_MIN_WIDTH);
    auto* layout = new QVBoxLayout(sidebar_frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sys_hosts_lbl_ = new HoverLabel(QStringLiteral("🖥️ Local Hosts"), sidebar_frame_);
    sys_hosts_lbl_->setObjectName(QStringLiteral("sys_hosts_lbl"));
    sys_hosts_lbl_->setAlignment(Qt::AlignCenter);
    sys_hosts_lbl_->setFont(theme::label_font(14, true));
    // Reached with Tab and the arrows; a click selects without taking the focus from the editor.
    sys_hosts_lbl_->setFocusPolicy(Qt::TabFocus);
    set_accessible_role(*sys_hosts_lbl_, QAccessible::PushButton);
    sys_hosts_lbl_->setAccessibleName(QStringLiteral("Local Hosts"));
    sys_hosts_lbl_->setAccessibleDescription(QStringLiteral("The hosts file with the enabled profiles"));
    connect(sys_hosts_lbl_, &HoverLabel::clicked, this, [this] { select_profile(std::nullopt); });
    connect(sys_hosts_lbl_, &HoverLabel::entered, this, &App::on_sys_enter);
    connect(sys_hosts_lbl_, &HoverLabel::left, this, &App::on_sys_leave);
    layout->addWidget(sys_hosts_lbl_);

    layout->addSpacing(15);
    auto* title = new QLabel(QStringLiteral("HOST PROFILES"), sidebar_frame_);
    title->setObjectName(QStringLiteral("section_title"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setFont(theme::label_font(11, true));
    layout->addWidget(title);
    layout->addSpacing(5);

    profile_list_container_ = new ScrollableFrame(sidebar_frame_);
    profile_list_container_->setObjectName(QStringLiteral("profile_list_container"));
    set_accessible_role(*profile_list_container_->scrollable_frame(), QAccessible::List);
    profile_list_container_->scrollable_frame()->setAccessibleName(QStringLiteral("Host profiles"));
    layout->addWidget(profile_list_container_, 1);

    auto* button_area = new QWidget(sidebar_frame_);
    button_area->setObjectName(QStringLiteral("button_area"));
    button_area->setAttribute(Qt::WA_StyledBackground);
    auto* button_layout = new QVBoxLayout(button_area);
    // 10 px of padding above and below, plus the button's own 5 px margins.
    button_layout->setContentsMargins(15, 15, 15, 15);
    new_profile_button_ = new QPushButton(QStringLiteral("＋ New Host Profile"), button_area);
    new_profile_button_->setObjectName(QStringLiteral("new_profile_button"));
    connect(new_profile_button_, &QPushButton::clicked, this, &App::create_profile);
    button_layout->addWidget(new_profile_button_);
    auto* history_button = new QPushButton(QStringLiteral("🕘 History"), button_area);
    history_button->setObjectName(QStringLiteral("history_button"));
    history_button->setToolTip(QStringLiteral("Versions of /etc/hosts, and going back to one (Ctrl+Shift+H)"));
    connect(history_button, &QPushButton::clicked, this, &App::open_history);
    button_layout->addWidget(history_button);
    QPushButton* remote_button = remote_->make_button(button_area);
    button_layout->addWidget(remote_button);
    // The New Host Profile button keeps the platform's size; the others match it, whatever height the
    // fonts of their symbols would ask for.
    const int button_height = new_profile_button_->sizeHint().height();
    for (QPushButton* button : {history_button, remote_button})
        button->setFixedHeight(button_height);
    layout->addWidget(button_area);

    paned_->addWidget(sidebar_frame_);
}

void App::build_editor_pane()
{
    editor_frame_ = new QFrame(paned_);
    editor_frame_->setObjectName(QStringLiteral("editor_frame"));
    editor_frame_->setMinimumWidth(EDITOR_MIN_WIDTH);
    auto* layout = new QVBoxLayout(editor_frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    editor_header_ = new QLabel(QStringLiteral("正在编辑: 🖥️ Local Hosts"), editor_frame_);
    editor_header_->setObjectName(QStringLiteral("editor_header"));
    editor_header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    editor_header_->setFont(theme::label_font(14));
    auto* header_row = new QHBoxLayout;
    header_row->setSpacing(0);
    header_row->addWidget(editor_header_, 1);
    layout->addLayout(header_row);
    layout->addWidget(remote_->make_bar(editor_frame_));

    auto* text_margin = new QVBoxLayout;
    text_margin->setContentsMargins(10, 10, 10, 10);
    text_ = new HostsEditor(editor_frame_);
    text_->setObjectName(QStringLiteral("text"));
    text_->setFont(theme::editor_font(14));
    text_margin->addWidget(text_);
    tools_ = new EditorTools(*this, *text_, *editor_frame_);
    layout->addWidget(tools_->find_bar());
    header_row->addWidget(new LineCheckLabel(*text_, editor_frame_));
    layout->addLayout(text_margin, 1);
    layout->addWidget(tools_->lookup_panel());

    paned_->addWidget(editor_frame_);
}
}  // namespace corvane::ui
