#include "rfgroups.h"

#include "modgen.h"
#include "readingscsvline.h"
#include "rfprotocol.h"

namespace tilm {

void RfGroupList::AddGroupMember(int group, qint64 profileId) {
    m_members.append({group, profileId});
}

bool RfGroupList::RemoveGroupMember(qint64 profileId) {
    for (qsizetype i = 0; i < m_members.size(); ++i)
        if (m_members[i].profileId == profileId) {
            m_members.removeAt(i);
            return true;
        }
    return false;
}

bool RfGroupList::FindGroupMember(qint64 profileId) const {
    for (const GroupMember& m : m_members)
        if (m.profileId == profileId) return true;
    return false;
}

void RfGroupList::MoveToGroup(int group, qint64 profileId) {
    RemoveGroupMember(profileId);
    AddGroupMember(group, profileId);
}

QList<qint64> RfGroupList::MembersOf(int group) const {
    QList<qint64> ids;
    for (const GroupMember& m : m_members)
        if (m.group == group) ids << m.profileId;
    return ids;
}

double ReplyNumber(const QString& text) {
    return LeadingNumber(ToInvariantDecimal(text).toLatin1());
}

int RfGroupList::UpdateFormGroup(const QStringList& items) {
    if (items.isEmpty()) return 0;
    const double g = ReplyNumber(items.at(0));
    if (g < 1 || g > kRfGroupCount || g != int(g)) return 0;
    const int group = int(g);
    QList<qint64> ids;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const double v = ReplyNumber(items.at(i));
        if (v == 0) continue;
        const auto id = qint64(v);
        if (m_members.contains(GroupMember{group, id})) return group;  // already read
        ids << id;
    }
    for (qint64 id : ids) AddGroupMember(group, id);
    return group;
}

QStringList RfGroupList::UploadArguments() const {
    QStringList args;
    for (int g = 1; g <= kRfGroupCount; ++g) args << RfGroupArgument(g, MembersOf(g));
    return args;
}

}  // namespace tilm
