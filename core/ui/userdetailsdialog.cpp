/*
 * Builds a modal dialog of twelve detail boxes plus a telemetry-server box, fills them each time
 * it is shown, and writes them back only when OK passes every check. The box index ties the parts
 * together. kLabelIds and kMaxLength are read by index, Form_Activate fills boxes 0 to 9 from
 * UserDetails and boxes 10 and 11 from the per-user store, and OkButton_Click saves all twelve in
 * the same order. Leaving a box normalises its text and recolours any box that still needs a
 * value. Captions come from LoadText and are reapplied on each language change.
 */
#include "userdetailsdialog.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "localsettings.h"
#include "mailaddress.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "telemetryserver.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Label string ids and length limits by box index.
constexpr int kLabelIds[12] = {246, 135, 247, 248, 249, 251, 250, 242, 233, 232, 219, 220};
// A limit of 0 leaves the box at QLineEdit's own default maximum, as for the e-mail box 3 and the
// agronomist boxes 10 and 11.
constexpr int kMaxLength[12] = {35, 35, 35, 0, 20, 20, 20, 35, 35, 35, 0, 0};
const QString kSettings = QStringLiteral("Settings");

// A GPRS login value other than the "0" (or nothing) that marks it not set.
bool loginSet(const QString& value) {
    // The value is compared as given: "" and "0" give false, but "0 " gives true, so callers that
    // should ignore spaces trim first, as mayStayEmpty does.
    return !value.isEmpty() && value != QLatin1String("0");
}
}  // namespace

UserDetailsDialog::UserDetailsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UserDetailsDialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());
    // Each box gets the dialog as its event filter, so its focus loss reaches
    // txtUserDetail_LostFocus. Each label is its box's buddy, so the label's mnemonic moves focus
    // to that box.
    for (int i = 0; i < 12; ++i) {
        txtUserDetail[i] = new QLineEdit(this);
        txtUserDetail[i]->setObjectName(QStringLiteral("txtUserDetail%1").arg(i));
        if (kMaxLength[i] > 0) txtUserDetail[i]->setMaxLength(kMaxLength[i]);
        // Boxes 4 to 6 hold the telephone, fax and cell phone numbers.
        if (i >= 4 && i <= 6) txtUserDetail[i]->setAlignment(Qt::AlignCenter);
        txtUserDetail[i]->installEventFilter(this);
        lblUserDetail[i] = new QLabel(this);
        lblUserDetail[i]->setObjectName(QStringLiteral("lblUserDetail%1").arg(i));
        lblUserDetail[i]->setBuddy(txtUserDetail[i]);
    }
    txtUserDetail[9]->setEchoMode(QLineEdit::Password);

    // The telemetry server's address, beside the GPRS login; it may stay empty.
    txtGprsServer = new QLineEdit(this);
    txtGprsServer->setObjectName(QStringLiteral("txtGprsServer"));
    lblGprsServer = new QLabel(this);
    lblGprsServer->setObjectName(QStringLiteral("lblGprsServer"));
    lblGprsServer->setBuddy(txtGprsServer);

    auto* left = new QGridLayout;
    int row = 0;
    // The row order is not the index order. The farm name (7) sits under the business name (0),
    // and the GPRS login (8, 9) and the server box close the column, while boxes 10 and 11 go into
    // the agronomy group.
    for (int i : {0, 7, 1, 2, 3, 4, 5, 6, 8, 9}) {
        left->addWidget(lblUserDetail[i], row, 0);
        left->addWidget(txtUserDetail[i], row, 1);
        ++row;
    }
    left->addWidget(lblGprsServer, row, 0);
    left->addWidget(txtGprsServer, row, 1);
    fraAgronomy = new QGroupBox(this);
    fraAgronomy->setObjectName(QStringLiteral("fraAgronomy"));
    auto* agro = new QGridLayout(fraAgronomy);
    agro->addWidget(lblUserDetail[10], 0, 0);
    agro->addWidget(txtUserDetail[10], 1, 0);
    agro->addWidget(lblUserDetail[11], 2, 0);
    agro->addWidget(txtUserDetail[11], 3, 0);
    txtUserDetail[10]->setMinimumWidth(220);

    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* right = new QVBoxLayout;
    right->addWidget(fraAgronomy);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &UserDetailsDialog::OkButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &UserDetailsDialog::CancelButton_Click);
    // The language is set before ApplyCaptions runs, so the texts load in the new language. The
    // dialog is the context object, so the connection ends when the dialog is destroyed.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int id, const QString& name) {
                SetCurrentLanguage(id, name);
                ApplyCaptions();
            });
    // The broadcast fires only on later changes, so the first captions are applied here.
    ApplyCaptions();
}

void UserDetailsDialog::ApplyCaptions() {
    setWindowTitle(LoadText(90));
    for (int i = 0; i < 12; ++i) lblUserDetail[i]->setText(LoadText(kLabelIds[i]));
    lblGprsServer->setText(LoadText(2055));
    txtGprsServer->setToolTip(LoadText(2056));
    txtGprsServer->setPlaceholderText(QStringLiteral("ftp.example.com:21"));
    // Room for an address such as the example.
    txtGprsServer->setMinimumWidth(
        txtGprsServer->fontMetrics().horizontalAdvance(txtGprsServer->placeholderText()) + 16);
    fraAgronomy->setTitle(LoadText(100));
    OKButton->setText(LoadText(231));
    CancelButton->setText(LoadText(33));
}

void UserDetailsDialog::showEvent(QShowEvent* event) {
    // The boxes are refilled before the base class shows the window, so every showing starts from
    // the saved values and edits left by an earlier Cancel are dropped.
    Form_Activate();
    QDialog::showEvent(event);
}

void UserDetailsDialog::Form_Activate() {
    // UserDetails is reloaded first, so the boxes show what the settings file holds now.
    LoadLocalSettings();
    const UserDetailsRecord& u = UserDetails;
    const QString values[10] = {u.BusinessName, u.Name,        u.Surname,   u.Email,
                                u.Telephone,    u.Fax,         u.CellPhone, u.FarmName,
                                u.GprsUser,     u.GprsPassword};
    for (int i = 0; i < 10; ++i) txtUserDetail[i]->setText(values[i]);
    // No GPRS login kept ("0", also a password after a start without a
    // keyring that gave it back): the boxes are empty, never a "0" that
    // looks like a user name or a masked password.
    if (!loginSet(u.GprsUser)) txtUserDetail[8]->clear();
    if (!loginSet(u.GprsPassword)) txtUserDetail[9]->clear();
    txtUserDetail[10]->setText(GetSetting(SettingsRoot::Product, kSettings, QStringLiteral("Agr")));
    txtUserDetail[11]->setText(
        GetSetting(SettingsRoot::Product, kSettings, QStringLiteral("AgrCC")));
    txtGprsServer->setText(SavedTelemetryServer());
}

bool UserDetailsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only focus loss on the twelve detail boxes is handled, because the server box has no filter
    // installed. The event is still passed on, so the box loses focus as usual.
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 12; ++i)
            if (watched == txtUserDetail[i]) txtUserDetail_LostFocus(i);
    }
    return QDialog::eventFilter(watched, event);
}

void UserDetailsDialog::txtUserDetail_LostFocus(int index) {
    // Boxes 0 to 7 are trimmed and upper-cased, and the e-mail box is then lower-cased. For
    // example, " abc farm " becomes "ABC FARM". The GPRS login and the agronomist boxes keep their
    // case.
    if (index >= 0 && index <= 7) {
        QLineEdit* box = txtUserDetail[index];
        QString t = box->text().toUpper().trimmed();
        if (index == 3) t = t.toLower();
        box->setText(t);
    }
    // All twelve boxes are recoloured, not only the one that lost focus, because clearing the GPRS
    // user box changes whether the password box may stay empty.
    for (int i = 0; i < 12; ++i) {
        QLineEdit* box = txtUserDetail[i];
        QPalette pal = box->palette();
        if (box->text().trimmed().isEmpty() && !mayStayEmpty(i)) {
            pal.setColor(QPalette::Base, Qt::red);
            pal.setColor(QPalette::Text, palette().color(QPalette::Window));
        } else {
            // A box with text, or one that may stay empty, goes back to the application palette
            // for line edits, which clears any earlier red.
            pal = QApplication::palette(box);
        }
        box->setPalette(pal);
    }
}

QString UserDetailsDialog::boxName(int index) const {
    // For example, "&Surname:" gives "Surname". Trailing dots and colons are chopped one at a
    // time, so "Name.:" gives "Name".
    QString name = lblUserDetail[index]->text();
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name.trimmed();
}

void UserDetailsDialog::refuseBox(QLineEdit* box, const QString& message) {
    ShowUserMessage(MessageIcon::Critical, ProgramTitle(), message);
    box->setFocus();
    box->selectAll();
}

bool UserDetailsDialog::mayStayEmpty(int index) const {
    // A farm without GPRS leaves both login boxes empty: no user name means
    // no GPRS, and then no password either.
    return (index == 8 || index == 9) && !loginSet(txtUserDetail[8]->text().trimmed());
}

void UserDetailsDialog::OkButton_Click() {
    // Boxes are checked in index order, and the first failure returns, so only one message shows
    // and nothing is written.
    for (int i = 0; i < 12; ++i) {
        const QString t = txtUserDetail[i]->text();
        if (t.isEmpty() && !mayStayEmpty(i)) {
            refuseBox(txtUserDetail[i], QStringLiteral("User information not completed") +
                                            QLatin1Char('\n') + LoadText(2207).arg(boxName(i)));
            return;
        }
        if (i == 10 || i == 11) {
            // The mail program gets the same addresses (several are separated
            // by ";" or ","), so whatever it would refuse is refused here.
            const MailAddressList list = ParseMailAddressList(t);
            // A box passes only when it has at least one accepted address and nothing refused. An
            // empty result with nothing refused gets text 2209, while any refused part is named in
            // text 2208.
            if (list.refused.isEmpty() && !list.addresses.isEmpty()) continue;
            const QString why = list.refused.isEmpty()
                                    ? LoadText(2209).arg(boxName(i))
                                    : LoadText(2208).arg(list.refused, boxName(i));
            refuseBox(txtUserDetail[i],
                      QStringLiteral("Not a valid Agronomist or AgronomistCC email entered!") +
                          QLatin1Char('\n') + why);
            return;
        }
    }
    if (!txtGprsServer->text().trimmed().isEmpty() && !IsServerAddress(txtGprsServer->text())) {
        refuseBox(txtGprsServer, LoadText(2057).arg(LoadText(2055)));
        return;
    }
    // WriteLocalSettings is tried only on an existing file, so a missing file stops the save
    // before anything is written.
    if (!QFileInfo::exists(LocalSettingsPath())) {
        ShowUserMessage(
            MessageIcon::Critical, ProgramTitle(),
            QStringLiteral("Unable to save to Settings file (localsettings.txt missing)!"));
        return;
    }
    // Box order follows the file keys: bn n s e t f m pln gprsuser gprspass agr agrcc.
    std::array<QString, 12> values;
    for (int i = 0; i < 12; ++i) values[i] = txtUserDetail[i]->text();
    // The file marks a GPRS login that is not set with "0".
    if (values[8].trimmed().isEmpty()) values[8] = QStringLiteral("0");
    if (values[9].isEmpty()) values[9] = QStringLiteral("0");
    // If the write fails, the agronomist settings and the server are not saved and the dialog
    // stays open.
    if (!WriteLocalSettings(values)) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), LoadText(2205));
        return;
    }
    // Kept beside the details only once the details are in the file.
    SaveSetting(SettingsRoot::Product, kSettings, QStringLiteral("Agr"), txtUserDetail[10]->text());
    SaveSetting(SettingsRoot::Product, kSettings, QStringLiteral("AgrCC"),
                txtUserDetail[11]->text());
    SaveTelemetryServer(txtGprsServer->text());
    // UserDetails is reloaded so the rest of the program sees what was just written, including any
    // "0" markers.
    LoadLocalSettings();
    accept();
}

void UserDetailsDialog::CancelButton_Click() {
    reject();
}

void ShowUserDetailsDialog(QWidget* parent) {
    UserDetailsDialog dialog(parent);
    dialog.exec();
}

}  // namespace tilm
