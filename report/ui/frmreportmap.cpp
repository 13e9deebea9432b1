// The report window's farm map: the backdrop picture, the profile icons, their
// dragging and double-click, and the withdrawal list that chooses them.

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>

#include "dbsettings.h"
#include "frmreport.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "profileicon.h"
#include "programfolder.h"
#include "reportmap.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

// When empty, cmdBrowseMap_Click falls back to a QFileDialog that offers only JPG/JPEG files.
ReportPictureChooser g_pictureChooser;

// The fixed place the chosen map picture is copied to, in the program folder's Images folder.
QString backdropPath() {
    return ProgramFolder() + QStringLiteral("/Images/ReportBackdrop.jpg");
}

}  // namespace

void SetReportPictureChooser(ReportPictureChooser chooser) {
    g_pictureChooser = std::move(chooser);
}

// Index 0 is a hidden template at 120, 240 twips that loaded icons copy their size, place and
// picture from; loadIcon needs it to exist.
void frmReport::buildMapIcons() {
    auto* templ = new ProfileIcon(0, frmPic);
    templ->moveTwips(120, 240);
    templ->setPixmap(QPixmap(QStringLiteral(":/images/Correct.png")));
    templ->hide();
    ImgIcon = {templ};
    LoadedIconCount = 0;
}

ProfileIcon* frmReport::loadIcon() {
    const ProfileIcon* templ = ImgIcon[0];
    // The count is raised before the icon is built, so its index equals its slot in ImgIcon after
    // push_back: with two icons loaded, the new one is index 3 at ImgIcon[3].
    auto* icon = new ProfileIcon(++LoadedIconCount, frmPic);
    icon->resize(templ->size());
    icon->moveTwips(templ->leftTwips(), templ->topTwips());
    icon->setPixmap(templ->pixmap());
    icon->hide();
    // Each callback passes the icon's index back to the window's handlers; the press point is not
    // used.
    icon->mouseDown = [this](ProfileIcon* i, Qt::MouseButton button, Qt::MouseButtons buttons,
                             QPoint) { ImgIcon_MouseDown(i->index(), button, buttons); };
    icon->mouseMove = [this](ProfileIcon* i, Qt::MouseButtons buttons, QPoint at) {
        ImgIcon_MouseMove(i->index(), buttons, at.x(), at.y());
    };
    icon->mouseUp = [this](ProfileIcon* i) { ImgIcon_MouseUp(i->index()); };
    icon->doubleClick = [this](ProfileIcon* i) { ImgIcon_DblClick(i->index()); };
    ImgIcon.push_back(icon);
    return icon;
}

// Hidden icons keep their tags, so this can return a hidden icon; the tag holds the profile id as
// decimal text.
ProfileIcon* frmReport::IconOfProfile(qint64 profileId) const {
    for (int i = 1; i <= LoadedIconCount; ++i)
        if (ImgIcon[i]->tag().toLongLong() == profileId) return ImgIcon[i];
    return nullptr;
}

// Pictures are cached per category and loaded on first use; if both loads fail the slot stays null
// and the next call tries again.
QPixmap frmReport::iconPicture(const ReportRow& row) {
    // A picture of the same name in the program folder's Images folder
    // takes the place of the program's own.
    const int category = int(CategoryOf(row, ReportMode));
    QPixmap& picture = m_iconPictures[category];
    if (picture.isNull()) {
        const QString name = CategoryName(ReportCategory(category));
        picture.load(ProgramFolder() + QStringLiteral("/Images/") + name + QStringLiteral(".ico"));
        if (picture.isNull())
            picture.load(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
    }
    return picture;
}

// Compares with the last check recorded for the id, so changes other than the tick run nothing; an
// id not yet seen counts as unticked.
void frmReport::lstProfile_ItemChanged(QListWidgetItem* item) {
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    const bool ticked = item->checkState() == Qt::Checked;
    if (m_ticked.value(id, false) == ticked) return;
    m_ticked[id] = ticked;
    lstProfile_ItemCheck(item);
}

void frmReport::lstProfile_ItemCheck(QListWidgetItem* item) {
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    // Unticking hides every loaded icon carrying the profile's id.
    if (item->checkState() != Qt::Checked) {
        for (int i = 1; i <= LoadedIconCount; ++i)
            if (ImgIcon[i]->tag().toLongLong() == id) ImgIcon[i]->hide();
        return;
    }
    // The profile's own hidden icon first, then the last hidden one, then a new one.
    ProfileIcon* icon = nullptr;
    for (int i = 1; i <= LoadedIconCount && !icon; ++i)
        if (ImgIcon[i]->isHidden() && ImgIcon[i]->tag().toLongLong() == id) icon = ImgIcon[i];
    // Scanning from the end takes the highest-numbered hidden icon, which may carry another
    // profile's tag; the new tag below hands it to this profile.
    for (int i = LoadedIconCount; i >= 1 && !icon; --i)
        if (ImgIcon[i]->isHidden()) icon = ImgIcon[i];
    if (!icon) icon = loadIcon();
    icon->setToolTip(item->text());
    icon->setTag(QString::number(id));
    // A profile with no report row keeps whatever picture and place the reused or new icon already
    // had.
    for (const ReportRow& row : ReportRows_) {
        if (row.ProfileID != id) continue;
        icon->setPixmap(iconPicture(row));
        try {
            const QString stored = ReadSettingsRow(DbConnection(), RepImageKey(id));
            // An unparsable or missing stored place leaves the icon where it is.
            if (const std::optional<QPoint> place = ParseIconPlace(stored))
                icon->moveTwips(place->x(), place->y());
        } catch (const DbError&) {
        }
    }
    // Raised so the icon shows above the backdrop and the other icons.
    icon->raise();
    icon->show();
}

// Called after the report mode changes, since a row's category, and so its picture, depends on the
// mode.
void frmReport::RepictureIcons() {
    for (int i = 0; i < lstProfile->count(); ++i) {
        const QListWidgetItem* item = lstProfile->item(i);
        if (item->checkState() != Qt::Checked) continue;
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        ProfileIcon* icon = IconOfProfile(id);
        if (!icon) continue;
        for (const ReportRow& row : ReportRows_)
            if (row.ProfileID == id) icon->setPixmap(iconPicture(row));
    }
}

void frmReport::chkMarkAllDots_Click() {
    // Only once the user has picked an item of the list.
    if (!lstProfile->currentItem()) return;
    const Qt::CheckState state = chkMarkAllDots->isChecked() ? Qt::Checked : Qt::Unchecked;
    // Every item gets the same state, walking from the last item to the first.
    for (int i = lstProfile->count() - 1; i >= 0; --i) lstProfile->item(i)->setCheckState(state);
    SaveSetting(SettingsRoot::AppTitle, QStringLiteral("Settings"), QStringLiteral("MarkAllDots"),
                chkMarkAllDots->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmReport::ImgIcon_MouseDown(int, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The drag arms only when the right button is pressed with no other button held.
    if (button == Qt::RightButton && buttons == Qt::RightButton) IconDragArmed = true;
}

void frmReport::ImgIcon_MouseMove(int index, Qt::MouseButtons buttons, int x, int y) {
    if (buttons != Qt::RightButton || !IconDragArmed || index < 1 || index > LoadedIconCount)
        return;
    ProfileIcon* icon = ImgIcon[index];
    // The frame's height uses the vertical conversion, its width the horizontal one.
    const QSize frame(ToTwips(frmPic->width(), frmPic), ToTwips(frmPic->height(), frmPic, true));
    // No place from DraggedIconPlace leaves the icon where it is.
    if (const std::optional<QPoint> place =
            DraggedIconPlace({icon->leftTwips(), icon->topTwips()}, {x, y}, frame))
        icon->moveTwips(place->x(), place->y());
}

void frmReport::ImgIcon_MouseUp(int) {
    // Releasing any button ends the drag.
    IconDragArmed = false;
}

void frmReport::ImgIcon_DblClick(int index) {
    if (index < 1 || index > LoadedIconCount) return;
    // Only left-button double-clicks reach here; the profile id comes from the icon's tag.
    OpenGraphOfProfile(IconTagProfile(ImgIcon[index]->tag()));
}

void frmReport::cmdBrowseMap_Click() {
    const QString chosen =
        g_pictureChooser ? g_pictureChooser(this)
                         : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                        QStringLiteral("JPG/JPEG (*.jpg *.jpeg)"));
    if (chosen.isEmpty()) return;
    // The file is loaded first, so an unreadable picture leaves the stored backdrop and the map
    // unchanged.
    const QPixmap picture(chosen);
    if (picture.isNull()) {
        ShowUserMessage(MessageIcon::Warning, ProgramTitle(),
                        LoadText(1201) + QLatin1Char('\n') + QDir::toNativeSeparators(chosen));
        return;
    }
    // The chosen file may be the stored picture itself: then there is
    // nothing to copy.
    const QString stored = backdropPath();
    const QFileInfo chosenInfo(chosen), storedInfo(stored);
    // The exists check comes first because canonicalFilePath is empty for a missing file.
    if (!storedInfo.exists() || chosenInfo.canonicalFilePath() != storedInfo.canonicalFilePath()) {
        QFile source(chosen);
        // QSaveFile replaces the stored picture only on commit, so a failed copy keeps the old
        // backdrop.
        QSaveFile target(stored);
        const bool copied = QDir().mkpath(storedInfo.absolutePath()) &&
                            source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) &&
                            target.write(source.readAll()) >= 0 && target.commit();
        if (!copied) {
            // The target's error is preferred; the source's is shown only when the target reports
            // none.
            const QString reason =
                target.errorString().isEmpty() ? source.errorString() : target.errorString();
            ShowUserMessage(MessageIcon::Warning, ProgramTitle(),
                            LoadText(1200) + QLatin1Char('\n') + reason);
            return;
        }
    }
    // The map shows the picture loaded from the chosen file, not from the copy.
    imgFarm->setPixmap(picture);
}

}  // namespace tilm
