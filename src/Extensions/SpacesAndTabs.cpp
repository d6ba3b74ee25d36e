#include "SpacesAndTabs.h"

namespace SpacesAndTabs {

QString trimmed(const QString &text) {
    // Every Unicode space separator (the no-break space among them) and the tab.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace SpacesAndTabs
