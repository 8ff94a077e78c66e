#pragma once
// The commands of the main window: the menu bar, the picture pages and the short-cut labels. Each
// command passes one fixed window key or one report number to the main window, or runs one of the
// main window's own actions.

#include <QString>

#include <vector>

namespace belq::mainwin {

enum class CommandKind { Key, Report, GridLayout, Relogin, Exit, Help, RemoteAssistant, Disabled, None };

struct Command {
    CommandKind kind = CommandKind::None;
    const char* key = nullptr;  // CommandKind::Key
    int report = 0;             // CommandKind::Report
};

constexpr Command key(const char* k) { return Command{CommandKind::Key, k, 0}; }
constexpr Command rep(int n) { return Command{CommandKind::Report, nullptr, n}; }
constexpr Command special(CommandKind kind) { return Command{kind, nullptr, 0}; }

// One entry of the menu bar; `submenu` is null for an entry of the menu itself.
struct MenuEntry {
    const char16_t* menu;
    const char16_t* submenu;
    const char16_t* entry;
    const char* action;  // the action's object name
    Command command;
};
const std::vector<MenuEntry>& MenuTable();

// A large picture button of a picture page.
struct PageButton {
    const char16_t* caption;
    const char* picture;  // picture file name without folder and extension
    Command command;
};
// Rows of buttons; a row with `lowerGroup` set starts the page's lower group.
struct PageRow {
    bool lowerGroup;
    std::vector<PageButton> buttons;
};
struct PageDef {
    const char16_t* title;
    std::vector<PageRow> rows;
};
// The seven pages "待处理", "采购", "销售", "仓库", "生产", "资金", "系统".
const std::vector<PageDef>& PageTable();

// The short-cut labels, in their order from the right edge of the bar.
struct ShortcutLabel {
    const char16_t* caption;
    Command command;
};
const std::vector<ShortcutLabel>& ShortcutTable();

}  // namespace belq::mainwin
