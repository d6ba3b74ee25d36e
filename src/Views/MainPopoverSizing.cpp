/*
 * Turns a list's size into a requested popover height: an empty list gets its fixed empty height;
 * otherwise the height is the header plus at most 12 rows plus the bottom inset.
 */
#include "MainPopoverSizing.h"

#include <algorithm>

namespace MainPopoverSizing {

namespace {
int countedRows(int rows) {
    return std::min(rows, maxCountedRows);
}
} // namespace

int environmentsTabHeight(int topLevelItems, int rows, int environments) {
    if (topLevelItems <= 0)
        return environmentsEmptyHeight;
    // For example, 5 rows with 5 environments: 81 plus the 41-pixel search allowance gives 122;
    // adding 5 × 49 = 245 and the inset of 10 gives 377.
    const int header = environmentsHeader + (environments > 3 ? searchBarAllowance : 0);
    return countedRows(rows) * rowHeight + header + bottomInset;
}

int portsTabHeight(int ports) {
    if (ports <= 0)
        return portsEmptyHeight;
    const int header = portsHeader + (ports > 3 ? searchBarAllowance : 0);
    return header + countedRows(ports) * rowHeight + bottomInset;
}

int foldersListHeight(int folders) {
    if (folders <= 0)
        return foldersEmptyHeight;
    return countedRows(folders) * rowHeight + foldersHeader + bottomInset;
}

} // namespace MainPopoverSizing
