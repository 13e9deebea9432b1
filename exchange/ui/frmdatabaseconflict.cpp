/*
 * Builds and runs the dialog that decides how an imported database meets an existing file of the
 * same name. The host fills NewDBName and OldDBName before showing it. Overwrite replaces
 * OldDBName with NewDBName, while Update and Sync merge the two through a scratch folder. A choice
 * that succeeds records m_choice and closes the dialog; a failure reports the error and leaves the
 * dialog open so another option can be tried, except the not-associated case, which closes it with
 * no choice. Cancel, Escape and the close box all record Cancel.
 */
#include "frmdatabaseconflict.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbmerge.h"
#include "leftovers.h"
#include "messages.h"
#include "mlstrings.h"
#include "programfolder.h"
#include "setasidenotice.h"
#include "sqlitedb.h"
#include "twips.h"

namespace tilm {

frmDatabaseConflict::frmDatabaseConflict(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDatabaseConflict"));
    setWindowTitle(QStringLiteral("Database Conflict"));
    auto* layout = new QVBoxLayout(this);
    // Each label wraps, carries its object name, and a bold one gets a bold copy of its default
    // font.
    auto label = [this](const char* name, const char* text, bool bold) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    QLabel* title = label("Label1", "A Database with the same name already exists", true);
    QFont big = title->font();
    // The title's point size is set outright to 10% above 9.75, whatever the default font size is.
    big.setPointSizeF(9.75 * 1.1);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(label("Label2", "You have the following options:", false));
    auto* grid = new QGridLayout;
    // Only the description column stretches, so the option names keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->addWidget(label("Label3", "Overwrite", true), 0, 0, Qt::AlignTop);
    grid->addWidget(
        label("Label4", " - The existing database will be replaced by the one you want to import",
              false),
        0, 1);
    grid->addWidget(label("Label5", "Update", true), 1, 0, Qt::AlignTop);
    grid->addWidget(label("Label6",
                          " - All data and settings will be copied over to the existing "
                          "database, with all changes staying intact",
                          false),
                    1, 1);
    grid->addWidget(
        label("Label7", " - Recommended if you have imported data since you exported the database",
              false),
        2, 1);
    grid->addWidget(label("Label8", "Synchronise", true), 3, 0, Qt::AlignTop);
    grid->addWidget(label("Label9",
                          " - Only the settings will be copied over to the existing database, "
                          "all data wil stay intack",
                          false),
                    3, 1);
    layout->addLayout(grid);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    // Auto-default is switched off so that Enter does not press whichever option button has focus.
    auto button = [this, buttons](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(cmdOverwrite, "cmdOverwrite", QStringLiteral("Overwrite"));
    button(cmdUpdate, "cmdUpdate", QStringLiteral("Update"));
    button(cmdSync, "cmdSync", QStringLiteral("Sync"));
    // Cancel is created without text; ApplyCaptions gives it text 33 now and again after each
    // language change.
    button(cmdCancel, "cmdCancel", QString());
    layout->addLayout(buttons);
    connect(cmdOverwrite, &QPushButton::clicked, this, &frmDatabaseConflict::cmdOverwrite_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmDatabaseConflict::cmdUpdate_Click);
    connect(cmdSync, &QPushButton::clicked, this, &frmDatabaseConflict::cmdSync_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDatabaseConflict::cmdCancel_Click);
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    ApplyCaptions();
    // The width is at least 7170 twips; the starting size grows to the size hint so the wrapped
    // labels fit.
    setMinimumWidth(Twips(7170, this));
    resize(QSize(Twips(7170, this), Twips(2970, this, true)).expandedTo(sizeHint()));
}

void frmDatabaseConflict::ApplyCaptions() {
    cmdCancel->setText(LoadText(33));
}

// A failed overwrite keeps the dialog open with no choice recorded; the set-aside notice is shown
// in both outcomes.
void frmDatabaseConflict::cmdOverwrite_Click() {
    try {
        OverwriteDatabase(NewDBName, OldDBName);
    } catch (const ExchangeError& e) {
        ShowUserMessage(MessageIcon::Critical, QString(), e.message());
        // What a refused replacement could not put back stays aside.
        ShowSetAsideNotice(QString());
        return;
    }
    ShowUserMessage(MessageIcon::Information, QStringLiteral("Overwrite Complete!"),
                    QStringLiteral("Overwrite of Database Complete"));
    // The existing file was gone by now: what lay beside its name is kept.
    ShowSetAsideNotice(QString());
    m_choice = Choice::Overwrite;
    done(QDialog::Accepted);
}

void frmDatabaseConflict::merge(bool update) {
    try {
        // The scratch folder is made inside the try block, so its failure is reported like a merge
        // failure; a full disk is reported against the existing database.
        const WorkFolder work(ProgramFolder(), WorkFolderKind::Merge);
        if (!work.isValid()) {
            if (IsDiskFull(work.error())) throw DiskFullError(DiskFullText(OldDBName));
            throw ExchangeError(work.errorString());
        }
        MergeDatabases(NewDBName, OldDBName, update ? MergeKind::Update : MergeKind::Sync,
                       work.path());
    } catch (const NotAssociatedError& e) {
        ShowUserMessage(MessageIcon::Critical, QString(), e.message());
        m_choice = Choice::None;
        done(QDialog::Rejected);
        return;
    } catch (const std::exception& e) {
        ShowUserMessage(
            MessageIcon::Critical,
            update ? QStringLiteral("Update Error") : QStringLiteral("Synchronise Error"),
            (update ? QStringLiteral("There was an error when trying to update databases! ")
                    : QStringLiteral("There was an error when trying to synchronise databases! ")) +
                QString::fromUtf8(e.what()));
        return;
    }
    if (update)
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Update Complete!"),
                        QStringLiteral("Update of Database Complete"));
    else
        ShowUserMessage(MessageIcon::Information, QStringLiteral("Synchronise Complete!"),
                        QStringLiteral("Synchronise of Database Complete"));
    // Update merges with MergeKind::Update and Sync with MergeKind::Sync; only a successful merge
    // closes the dialog as accepted.
    m_choice = update ? Choice::Update : Choice::Sync;
    done(QDialog::Accepted);
}

void frmDatabaseConflict::cmdSync_Click() {
    merge(false);
}
void frmDatabaseConflict::cmdUpdate_Click() {
    merge(true);
}

void frmDatabaseConflict::cmdCancel_Click() {
    m_choice = Choice::Cancel;
    done(QDialog::Rejected);
}

// Routing reject through cmdCancel_Click makes Escape and the close box record Choice::Cancel
// instead of leaving None.
void frmDatabaseConflict::reject() {
    cmdCancel_Click();
}

}  // namespace tilm
