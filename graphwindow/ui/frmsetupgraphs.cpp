/*
 * Builds the Graphs Setup dialog: four tabs laying out 23 colour buttons with swatch labels and 20
 * pairs of style and symbol lists. Each caption is kept as a widget and string id, and
 * ApplyCaptions loads them, again on every language change. Form_Load must follow construction,
 * since it fills the lists, names the depth rows and shows the stored GraphAppearance. The swatch
 * labels' background colours hold the chosen colours until cmdSave_Click, which starts from the
 * stored appearance, lays the selected lists and every swatch over it and writes it back.
 * ShowGraphSetupDialog runs that order and shows the dialog modally.
 */
#include "frmsetupgraphs.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "mlstrings.h"
#include "usersettings.h"

namespace tilm {

namespace {

// Widgets of any other type are left without a caption.
void SetCaption(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

// Selects the item whose stored number is value; none leaves the list as it is.
void SelectComboByItemData(QComboBox* list, int value) {
    // The search runs from the last item, so with two items of the same number the later one is
    // selected.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemData(i).toInt() == value) {
            list->setCurrentIndex(i);
            return;
        }
}

}  // namespace

frmSetupGraphs::frmSetupGraphs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetupGraphs"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);
    auto* outer = new QVBoxLayout(this);
    SSTabGraphSetup = new QTabWidget;
    SSTabGraphSetup->setObjectName(QStringLiteral("SSTabGraphSetup"));
    outer->addWidget(SSTabGraphSetup, 1);
    cmdSave = new QPushButton;
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    outer->addWidget(cmdSave);
    // Captions are only registered here; ApplyCaptions looks their ids up and sets them.
    m_captions.push_back({cmdSave, 34});

    // Colour rows 0 to 22 each get a button that asks for its row's colour and a framed label
    // showing it; autofill lets the label paint its palette's Window colour.
    for (int c = 0; c < 23; ++c) {
        cmdLineCol[size_t(c)] = new QPushButton;
        cmdLineCol[size_t(c)]->setObjectName(QStringLiteral("cmdLineCol_%1").arg(c));
        lblLineCol[size_t(c)] = new QLabel;
        lblLineCol[size_t(c)]->setObjectName(QStringLiteral("lblLineCol_%1").arg(c));
        lblLineCol[size_t(c)]->setFrameShape(QFrame::Box);
        lblLineCol[size_t(c)]->setFixedSize(36, 20);
        lblLineCol[size_t(c)]->setAutoFillBackground(true);
        connect(cmdLineCol[size_t(c)], &QPushButton::clicked, this, [this, c] { cmdLineCol_Click(c); });
    }
    // Only rows 0 to 19 have a style and symbol list; rows 20 to 22 are bar colours.
    for (int i = 0; i < 20; ++i) {
        StyleCombo[size_t(i)] = new QComboBox;
        StyleCombo[size_t(i)]->setObjectName(QStringLiteral("StyleCombo_%1").arg(i));
        SymbolCombo[size_t(i)] = new QComboBox;
        SymbolCombo[size_t(i)]->setObjectName(QStringLiteral("SymbolCombo_%1").arg(i));
        // Wide enough for the longest item, also when the items come after
        // the lists were first measured.
        StyleCombo[size_t(i)]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        SymbolCombo[size_t(i)]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }

    // Single / Temp: one row per depth, the battery and the extra sensor.
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        auto* frame = new QGroupBox;
        m_captions.push_back({frame, 145});
        auto* grid = new QGridLayout(frame);
        // Rows 6 to 19 fill grid rows 0 to 13. Rows 18 and 19 take captions of their own; 6 to 17
        // are named in Form_Load from depths 10 to 120 (depth 10 names row 6, depth 120 row 17),
        // the depth number being the default.
        for (int i = 6; i < 20; ++i) {
            const int row = i - 6;
            grid->addWidget(cmdLineCol[size_t(i)], row, 0);
            grid->addWidget(lblLineCol[size_t(i)], row, 1);
            grid->addWidget(StyleCombo[size_t(i)], row, 2);
            grid->addWidget(SymbolCombo[size_t(i)], row, 3);
        }
        m_captions.push_back({cmdLineCol[18], 147});
        m_captions.push_back({cmdLineCol[19], 146});
        l->addWidget(frame);
        SSTabGraphSetup->addTab(page, QString());
    }
    // Sum / Root: the three profiles and AVE; Depth: the two moments.
    auto framedRows = [this](const std::vector<std::pair<int, int>>& rows) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        for (const auto& [line, caption] : rows) {
            auto* frame = new QGroupBox;
            if (caption > 0)
                m_captions.push_back({frame, caption});
            else
                frame->setTitle(QStringLiteral("AVE"));
            auto* grid = new QGridLayout(frame);
            grid->addWidget(cmdLineCol[size_t(line)], 0, 0, 2, 1);
            grid->addWidget(lblLineCol[size_t(line)], 0, 1, 2, 1);
            auto* styleLabel = new QLabel;
            auto* symbolLabel = new QLabel;
            styleLabel->setBuddy(StyleCombo[size_t(line)]);
            symbolLabel->setBuddy(SymbolCombo[size_t(line)]);
            m_captions.push_back({styleLabel, 143});
            m_captions.push_back({symbolLabel, 144});
            m_captions.push_back({cmdLineCol[size_t(line)], 142});
            grid->addWidget(styleLabel, 0, 2);
            grid->addWidget(StyleCombo[size_t(line)], 0, 3);
            grid->addWidget(symbolLabel, 1, 2);
            grid->addWidget(SymbolCombo[size_t(line)], 1, 3);
            l->addWidget(frame);
        }
        l->addStretch(1);
        SSTabGraphSetup->addTab(page, QString());
    };
    // Tab 1 holds rows 2 to 5, tab 2 rows 0 and 1; ApplyCaptions sets tab texts by index, so the
    // addTab order fixes which text each page gets.
    framedRows({{2, 134}, {3, 133}, {4, 132}, {5, 0}});
    framedRows({{0, 161}, {1, 160}});
    // All: the bar colours.
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        auto* frame = new QGroupBox;
        frame->setObjectName(QStringLiteral("frmRIRCol"));
        m_captions.push_back({frame, 162});
        auto* grid = new QGridLayout(frame);
        const int ids[3] = {164, 163, 21};
        for (int k = 0; k < 3; ++k) {
            grid->addWidget(cmdLineCol[size_t(20 + k)], k, 0);
            grid->addWidget(lblLineCol[size_t(20 + k)], k, 1);
            m_captions.push_back({cmdLineCol[size_t(20 + k)], ids[k]});
        }
        l->addWidget(frame);
        l->addStretch(1);
        SSTabGraphSetup->addTab(page, QString());
    }
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    // A language change relabels an open dialog at once.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
}

void frmSetupGraphs::ApplyCaptions() {
    setWindowTitle(LoadText(136));
    const int tabs[4] = {137, 138, 139, 140};
    for (int i = 0; i < 4; ++i) SSTabGraphSetup->setTabText(i, LoadText(tabs[i]));
    for (const auto& [w, id] : m_captions) SetCaption(w, LoadText(id));
    // The depth rows' lists have no label beside them: screen readers take
    // the labels' texts as the lists' names.
    for (QComboBox* c : StyleCombo) c->setAccessibleName(LoadText(143));
    for (QComboBox* c : SymbolCombo) c->setAccessibleName(LoadText(144));
}

// The swatch label's Window colour is where a chosen colour lives until it is saved.
QColor frmSetupGraphs::swatchColour(int colour) const {
    return lblLineCol[size_t(colour)]->palette().color(QPalette::Window);
}

void frmSetupGraphs::setSwatch(int colour, const QColor& c) {
    QPalette p = lblLineCol[size_t(colour)]->palette();
    p.setColor(QPalette::Window, c);
    lblLineCol[size_t(colour)]->setPalette(p);
}

void frmSetupGraphs::Form_Load() {
    ApplyCaptions();
    for (int i = 0; i < 20; ++i) {
        // Cleared first, so a second Form_Load does not add the items twice.
        StyleCombo[size_t(i)]->clear();
        for (const AppearanceItem& item : kStyleItems)
            StyleCombo[size_t(i)]->addItem(QString::fromLatin1(item.text), item.value);
        SymbolCombo[size_t(i)]->clear();
        for (const AppearanceItem& item : kSymbolItems)
            SymbolCombo[size_t(i)]->addItem(QString::fromLatin1(item.text), item.value);
    }
    // The depth rows read the program units' depth labels.
    for (int d = 10; d <= 120; d += 10)
        cmdLineCol[size_t(5 + d / 10)]->setText(
            GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                       QStringLiteral("SenDepth%1").arg(d), QString::number(d)));
    const GraphAppearance a = ReadGraphAppearance();
    for (int i = 0; i < 20; ++i) {
        // Cleared before the search, since a stored number no item carries leaves the selection as
        // it is: the list then shows nothing and cmdSave_Click keeps the stored value.
        StyleCombo[size_t(i)]->setCurrentIndex(-1);
        SymbolCombo[size_t(i)]->setCurrentIndex(-1);
        SelectComboByItemData(StyleCombo[size_t(i)], a.style[size_t(i)]);
        SelectComboByItemData(SymbolCombo[size_t(i)], a.symbol[size_t(i)]);
    }
    for (int c = 0; c < 23; ++c) setSwatch(c, a.colour[size_t(c)]);
    SSTabGraphSetup->setCurrentIndex(0);
}

// A picker set by setColourPicker replaces the colour dialog. A cancel, whether an empty answer or
// the dialog's invalid colour, leaves the swatch as it was, and so does an invalid picked colour.
void frmSetupGraphs::cmdLineCol_Click(int colour) {
    std::optional<QColor> chosen;
    if (m_picker) {
        chosen = m_picker(swatchColour(colour));
    } else {
        const QColor c = QColorDialog::getColor(swatchColour(colour), this);
        if (c.isValid()) chosen = c;
    }
    if (chosen && chosen->isValid()) setSwatch(colour, *chosen);
}

void frmSetupGraphs::cmdSave_Click() {
    // A list without a selection (a stored number no item carries) keeps
    // the stored value.
    GraphAppearance a = ReadGraphAppearance();
    for (int i = 0; i < 20; ++i) {
        if (StyleCombo[size_t(i)]->currentIndex() >= 0)
            a.style[size_t(i)] = StyleCombo[size_t(i)]->currentData().toInt();
        if (SymbolCombo[size_t(i)]->currentIndex() >= 0)
            a.symbol[size_t(i)] = SymbolCombo[size_t(i)]->currentData().toInt();
    }
    // Every swatch is written back, changed or not.
    for (int c = 0; c < 23; ++c) a.colour[size_t(c)] = swatchColour(c);
    SaveGraphAppearance(a);
}

void ShowGraphSetupDialog(QWidget* parent) {
    frmSetupGraphs dlg(parent);
    dlg.Form_Load();
    // The dialog is sized to its content and then cannot be made smaller than that; it lives on
    // the stack and is gone once exec returns.
    dlg.adjustSize();
    dlg.setMinimumSize(dlg.sizeHint());
    dlg.exec();
}

}  // namespace tilm
