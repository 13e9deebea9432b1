/*
 * Keeps the RF station's group set-up as one flat list of (group, profile id) pairs in the order
 * they were added, so a group's members come out in that order. GROUP replies fill the list
 * through UpdateFormGroup, and edits go through MoveToGroup and RemoveGroupMember. UploadArguments
 * turns the list back into one RfGroupArgument per group, 1 to 15.
 */
#include "rfgroups.h"

#include "modgen.h"
#include "readingscsvline.h"
#include "rfprotocol.h"

namespace tilm {

void RfGroupList::AddGroupMember(int group, qint64 profileId) {
    // No check for an entry already present, so the same pair can be appended twice; MoveToGroup
    // is the path that keeps a profile in one group.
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
    // Removing first means the profile ends up last in the target group, even when it was already
    // in that group.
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

namespace {

// A profile id of a GROUP reply: 1 to 99999 in plain digits; 0 for an
// empty place (0 in any number of digits); -1 for anything else.
qint64 memberId(const QString& item) {
    return ParsePlainDigits(item.trimmed(), 99999);
}

}  // namespace

RfGroupReply RfGroupList::UpdateFormGroup(const QStringList& items) {
    RfGroupReply reply;
    if (items.isEmpty()) return reply;
    const double g = ReplyNumber(items.at(0));
    // Rejects fractions as well as out-of-range groups: "2.5", "0" and "16" all return group 0 and
    // change nothing.
    if (g < 1 || g > kRfGroupCount || g != int(g)) return reply;
    reply.group = int(g);
    QList<qint64> ids;
    bool listed = false;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const qint64 id = memberId(items.at(i));
        if (id < 0) ++reply.ignoredIds;
        // An id of 0 (an empty place) is skipped without being counted; a negative id was counted
        // just above and is skipped here.
        if (id <= 0) continue;
        // All or nothing: if any id in this reply is already in this group, none of the reply's
        // ids are added, including ones that are new.
        listed = listed || m_members.contains(GroupMember{reply.group, id});
        ids << id;
    }
    if (!listed)  // a reply already read adds nothing
        for (qint64 id : ids) AddGroupMember(reply.group, id);
    return reply;
}

QStringList RfGroupList::UploadArguments() const {
    QStringList args;
    // Each group is scanned out of the whole list, so the result always has fifteen arguments,
    // empty groups included.
    for (int g = 1; g <= kRfGroupCount; ++g) args << RfGroupArgument(g, MembersOf(g));
    return args;
}

}  // namespace tilm
