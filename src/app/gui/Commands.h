/*
 * Names every command the window handles and, in kCommands, gives each one its menu text, its
 * prompt and the rule for when it can be chosen. CMainFrame declares IsAvailable over a
 * CommandInfo and keeps its actions in a map keyed by these ids, so each id must stay distinct and
 * each table entry must carry an id from the enum. Every enumerator appears exactly once in the
 * table.
 */
#pragma once

namespace corvane {

// Command identifiers, as the menus, the toolbar, the shortcuts and the tray
// menu send them.
enum CommandId : int {
    // The values are not contiguous and not in any order, so nothing may iterate over the range
    // between the smallest and the largest. A new command needs a value unused by the others.
    kCmdNewSecurity = 57600,
    kCmdNewFolder = 32775,
    kCmdOpen = 32777,
    kCmdProperties = 32779,
    kCmdExit = 57665,
    kCmdDelete = 32773,
    kCmdRename = 32800,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdSelectAll = 32774,
    kCmdToolbar = 59392,
    kCmdStatusBar = 59393,
    kCmdReport = 143,
    kCmdLargeIcons = 32785,
    kCmdSmallIcons = 32786,
    kCmdList = 32787,
    kCmdReports = 32788,
    kCmdDownload = 132,
    kCmdBatchDownload = 198,
    kCmdConvert = 146,
    kCmdMarketBreadth = 186,
    kCmdIndex = 201,
    kCmdScheduler = 32818,
    kCmdCharts = 32791,
    kCmdFundamentals = 32790,
    kCmdUpdateSymbols = 32808,
    kCmdCheckUpdates = 32810,
    kCmdSettings = 32813,
    kCmdContents = 32807,
    kCmdAbout = 57664,
    kCmdRestore = 32816,
    kCmdCheckRepair = 32830,
    kCmdChart = 32831,
    kCmdImport = 32832,
};

// When a command can be chosen.
enum class CommandAvailability {
    // Enabled whatever has the focus and whatever is selected.
    Always,
    // Only New Folder uses this rule in the table.
    TreeFocus,  // the directory tree has the keyboard focus
    // Stricter than Rows: a list with rows but nothing selected disables Open, Delete, Download
    // and the rest.
    Selection,  // rows, one of them selected, and not the price view
    // Lets Select All and the four view modes work even when no row is selected yet.
    Rows,       // rows, and not the price view
    Paste,      // text on the clipboard, and not the price view
};

// One row of the command table; the fields point at string literals, so the table needs no storage
// of its own.
struct CommandInfo {
    int id;
    // An ampersand marks the mnemonic letter, as Qt reads it: "E&xit" underlines the x.
    const char* menuText;
    // Split at the first line feed: "Create a new security\nNew" gives the status text "Create a
    // new security" and the tool tip "New". A prompt with no line feed has status text only, and
    // an empty one has neither.
    const char* prompt;  // status line, a line feed, tool tip; may be empty
    CommandAvailability availability;
};

// The table follows the menus' grouping, not id order, so looking a command up by id means
// searching it rather than indexing it.
inline constexpr CommandInfo kCommands[] = {
    {kCmdNewSecurity, "&Security", "Create a new security\nNew", CommandAvailability::Always},
    {kCmdNewFolder, "&Folder", "Create a new folder", CommandAvailability::TreeFocus},
    {kCmdOpen, "&Open", "Display data for selected security\nOpen", CommandAvailability::Selection},
    {kCmdProperties, "&Properties", "View security properties\nProperties",
     CommandAvailability::Selection},
    {kCmdExit, "E&xit", "Quit the application", CommandAvailability::Always},
    {kCmdDelete, "&Delete", "Delete selected security\nDelete", CommandAvailability::Selection},
    {kCmdRename, "&Rename", "Change symbol or security name\nRename",
     CommandAvailability::Selection},
    {kCmdCut, "C&ut", "Cut the selection and put it on the Clipboard",
     CommandAvailability::Selection},
    {kCmdCopy, "&Copy", "Copy the selection and put it on the Clipboard",
     CommandAvailability::Selection},
    {kCmdPaste, "&Paste", "Insert Clipboard contents", CommandAvailability::Paste},
    {kCmdSelectAll, "&Select All", "Select all items\nSelect All", CommandAvailability::Rows},
    {kCmdToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar",
     CommandAvailability::Always},
    {kCmdStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar",
     CommandAvailability::Always},
    {kCmdChart, "C&hart", "Show or hide the chart of the selected security\nChart",
     CommandAvailability::Always},
    {kCmdReport, "Last Collection &Report", "View last download report\nReport",
     CommandAvailability::Always},
    {kCmdLargeIcons, "Large Icons", "", CommandAvailability::Rows},
    {kCmdSmallIcons, "Small Icons", "", CommandAvailability::Rows},
    {kCmdList, "List", "", CommandAvailability::Rows},
    {kCmdReports, "Reports", "", CommandAvailability::Rows},
    {kCmdDownload, "&Download ", "Download historic security data\nDownload",
     CommandAvailability::Selection},
    {kCmdBatchDownload, "Batch Download", "Download MetaStock directories",
     CommandAvailability::Always},
    {kCmdConvert, "&Convert to ASCII", "Convert files to ASCII format",
     CommandAvailability::Selection},
    {kCmdImport, "&Import from ASCII...",
     "Import price rows from text files into this directory\nImport from ASCII",
     CommandAvailability::Always},
    {kCmdMarketBreadth, "&Market Breadth", "Calculate market breadth data",
     CommandAvailability::Selection},
    {kCmdIndex, "Index", "Create a group index", CommandAvailability::Selection},
    {kCmdScheduler, "Sch&eduler", "Set new task schedule", CommandAvailability::Always},
    {kCmdCharts, "Charts", "", CommandAvailability::Selection},
    {kCmdFundamentals, "Fundamentals", "View fundamental data for selected security",
     CommandAvailability::Selection},
    {kCmdCheckRepair, "Check and &repair",
     "Check the directory and mend what can be mended\nCheck and repair",
     CommandAvailability::Always},
    {kCmdUpdateSymbols, "&Update symbol database", "Update securities symbols",
     CommandAvailability::Always},
    {kCmdCheckUpdates, "C&heck for product updates", "", CommandAvailability::Always},
    {kCmdSettings, "&Settings", "Change Corvane settings\nSettings", CommandAvailability::Always},
    {kCmdContents, "&Contents", "Open help files", CommandAvailability::Always},
    {kCmdAbout, "&About", "", CommandAvailability::Always},
    {kCmdRestore, "&Restore", "Restore Corvane window", CommandAvailability::Always},
};

}  // namespace corvane
