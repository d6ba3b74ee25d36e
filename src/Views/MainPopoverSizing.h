#pragma once

// The popover's size rule: a fixed width and, per screen, a fixed height or a height that follows the
// number of rows of a list. Heights are the requested values, before the popover clamps them.
namespace MainPopoverSizing {

constexpr int popoverWidth = 340;
constexpr int detailHeight = 520;
constexpr int formHeight = 460;
constexpr int portDetailHeight = 440;
constexpr int settingsHeight = 400;
constexpr int rowHeight = 49;
constexpr int maxCountedRows = 12;
constexpr int bottomInset = 10;
constexpr int searchBarAllowance = 41;
constexpr int environmentsHeader = 81;
constexpr int environmentsEmptyHeight = 273;
constexpr int portsHeader = 121;
constexpr int portsEmptyHeight = 313;
constexpr int foldersHeader = 45;
constexpr int foldersEmptyHeight = 237;

// The environments tab with topLevelItems entries, rows shown (top-level entries plus the children of
// expanded folders) and environments in all; the search bar shows above 3 environments.
int environmentsTabHeight(int topLevelItems, int rows, int environments);
// The ports tab with the number of ports the system-process filter leaves.
int portsTabHeight(int ports);
int foldersListHeight(int folders);

} // namespace MainPopoverSizing
