/*
 * Checks that SortForReader orders list entries the way a reader expects under the default
 * QLocale. Case is ignored and digit runs compare by value, so "apple 2" comes before "apple 10".
 * In French, accented letters sort with their base letter.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "listorder.h"

using namespace tilm;

TEST(ListOrder, ReadersOrderIgnoresCaseAndCountsNumbers) {
    const struct {
        QLocale locale;
        QStringList in, out;
    } cases[] = {
        {QLocale(QLocale::English),
         {"banana", "Apple", "cherry", "apple 10", "apple 2", "Zed", "zed"},
         {"Apple", "apple 2", "apple 10", "banana", "cherry", "Zed", "zed"}},
        {QLocale(QLocale::French),
         {"Eden", "\u00c9cole", "ecluse", "Ete"},
         {"ecluse", "\u00c9cole", "Eden", "Ete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The sort reads the process-wide default locale, so each case sets it, and it is put back
        // to C once the loop ends.
        QLocale::setDefault(c.locale);
        std::vector<ListEntry> entries;
        // Each entry's id is its position in the input, so the ids stay distinct.
        for (const QString& t : c.in) entries.push_back({t, qint64(entries.size())});
        SortForReader(entries);
        QStringList texts;
        for (const ListEntry& e : entries) texts << e.text;
        EXPECT_EQ(texts, c.out);
    }
    QLocale::setDefault(QLocale::c());
}
