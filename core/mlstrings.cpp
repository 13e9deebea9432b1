#include "mlstrings.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace tilm {

namespace {
QHash<int, QHash<int, QString>> g_tables;
int g_current = kLangEnglish;
bool g_loaded = false;

QHash<int, QString> loadTable(int languageId) {
    QHash<int, QString> table;
    QFile f(QStringLiteral(":/strings/%1.tsv").arg(languageId));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0) continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok) continue;
        QString text = line.mid(tab + 1);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        table.insert(id, text);
    }
    return table;
}
}  // namespace

void InitStrings() {
    if (g_loaded) return;
    for (int id : {kLangEnglish, kLangFrench, kLangPortuguese, kLangSpanish})
        g_tables.insert(id, loadTable(id));
    g_loaded = true;
}

bool IsSupportedLanguage(int languageId) {
    return languageId == kLangEnglish || languageId == kLangFrench ||
           languageId == kLangPortuguese || languageId == kLangSpanish;
}

QString LoadText(int id) {
    InitStrings();
    const auto current = g_tables.constFind(g_current);
    if (current != g_tables.constEnd()) {
        const auto it = current->constFind(id);
        if (it != current->constEnd()) return *it;
    }
    return g_tables.value(kLangEnglish).value(id);
}

int CurrentLanguage() { return g_current; }

void SetCurrentLanguage(int languageId) {
    g_current = IsSupportedLanguage(languageId) ? languageId : kLangEnglish;
}

}  // namespace tilm
