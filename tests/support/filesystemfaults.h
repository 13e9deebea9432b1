#pragma once

// Faults of the file system brought about for real, so that the code under
// test meets them in the system's own answers:
// - a thread on which the system refuses renames and new links (a seccomp
//   filter: nothing but that thread is touched, and nothing of the code
//   under test is replaced);
// - a file with the immutable attribute, which nobody may rename or remove;
// - a folder with the append-only attribute, which takes new files but lets
//   none be renamed or removed;
// - a small disk (a tmpfs of a given size) that can be filled up, or made
//   read-only.
// All but the first need root; they say so when they cannot be had.

#include <QString>
#include <cerrno>
#include <functional>

namespace tilmtest {

// How the system answers a rename or a new link on the thread of
// RunWithRenamesRefused: 0 lets the call through, else the errno it fails
// with.
struct RenameRefusal {
    int rename = EPERM;  // rename, renameat and renameat2
    int link = EPERM;    // link and linkat
};

// Runs fn on a thread of its own whose renames and links the system answers
// as refusal says, and waits for it; an exception fn throws is thrown here.
// False, with fn not run, where such a filter cannot be set (another
// processor family, a kernel without seccomp).
bool RunWithRenamesRefused(const RenameRefusal& refusal, const std::function<void()>& fn);

// Sets the immutable attribute of a file for the lifetime of the object.
class ImmutableFile {
  public:
    explicit ImmutableFile(const QString& path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // False when the attribute could not be set (not root, a file system
    // without it).
    bool isSet() const { return m_set; }
    // Clears the attribute before the object goes.
    void clear();

  private:
    QString m_path;
    bool m_set = false;
};

// Sets the append-only attribute of a folder for the lifetime of the object:
// files can be made in it, but none renamed or removed.
class AppendOnlyFolder {
  public:
    explicit AppendOnlyFolder(const QString& path);
    ~AppendOnlyFolder();
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
    // False when the attribute could not be set (not root, a file system
    // without it).
    bool isSet() const { return m_set; }

  private:
    QString m_path;
    bool m_set = false;
};

// A tmpfs of the given size mounted on the empty folder at path for the
// lifetime of the object.
class SmallDisk {
  public:
    SmallDisk(const QString& path, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // False when it could not be mounted (not root); why() says why.
    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // Fills the disk with a file of its own until at most leave bytes are
    // free; false when it could not.
    bool fill(qint64 leave);
    // Removes what fill wrote: space is free again.
    void freeSpace();
    qint64 freeBytes() const;
    // Mounts it again read-only (true) or writable (false); false when it
    // could not.
    bool setReadOnly(bool readOnly);

  private:
    QString m_path;
    QByteArray m_options;
    bool m_mounted = false;
    QString m_why;
};

}  // namespace tilmtest
