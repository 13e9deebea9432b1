#pragma once

// The RF station's set-up as the window keeps it: a list of group members
// (group 1 to 15, profile id) in list order. The station holds the set-up;
// the list is read from its GROUP replies, edited, and written back whole.

#include <QList>
#include <QSet>
#include <QStringList>

namespace tilm {

inline constexpr int kRfGroupCount = 15;

struct GroupMember {
    int group = 0;
    qint64 profileId = 0;
    bool operator==(const GroupMember&) const = default;
};

// What a GROUP reply gave: its group (0 when the reply was ignored) and how
// many of its items were no profile id.
struct RfGroupReply {
    int group = 0;
    int ignoredIds = 0;
};

class RfGroupList {
  public:
    const QList<GroupMember>& members() const { return m_members; }
    bool isEmpty() const { return m_members.isEmpty(); }
    void clear() { m_members.clear(); }

    void AddGroupMember(int group, qint64 profileId);
    // Drops the first member with this profile id (in any group); false
    // when there is none.
    bool RemoveGroupMember(qint64 profileId);
    bool FindGroupMember(qint64 profileId) const;
    // Save: the profile leaves any group and joins group as its last member.
    void MoveToGroup(int group, qint64 profileId);
    QList<qint64> MembersOf(int group) const;

    // A GROUP reply: item 0 the group, then profile ids (0 an empty place).
    // Every item from item 1 on that is 1 to 99999 in plain digits is a
    // member; any other item but 0 (a sign, a point, an exponent, more than
    // five digits) is left out and counted, so it is never written back. A
    // reply whose group is not 1 to 15 is ignored (group 0); one that names a
    // member already listed in that group adds nothing.
    RfGroupReply UpdateFormGroup(const QStringList& items);

    // The "*GROUP" arguments for groups 1 to 15, in order.
    QStringList UploadArguments() const;

  private:
    QList<GroupMember> m_members;
};

// A reply value: the leading number after the locale's decimal symbol is
// replaced; 0 when there is none.
double ReplyNumber(const QString& text);

}  // namespace tilm
