/*
 * Lists the machine's serial ports and gives each a number from 1 to 10 that it keeps across
 * listings, read from and written back to the CommPorts settings section. ListCommPorts sorts the
 * ports and derives a stable key for each. It then fills numbers in four passes: environment
 * overrides, ports the saved map names, new ports (whose numbers are saved at once), and map paths
 * the machine does not list. A static function set by tests can replace the system's list, and the
 * lookups below rely on ListCommPorts for their answers.
 */
#include "commports.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <array>
#include <tuple>

#include "usersettings.h"

namespace tilm {

namespace {

const QString kSection = QStringLiteral("CommPorts");
// Ten numbers; the arrays below are indexed by number - 1.
constexpr int kCount = kLastCommPort - kFirstCommPort + 1;

// A function-local static, so a test's list stays in force across calls; while it is empty, the
// system's list is used.
std::function<QList<MachineSerialPort>()>& portSource() {
    static std::function<QList<MachineSerialPort>()> source;
    return source;
}

QString mapKey(int port) {
    return QStringLiteral("Comm%1").arg(port);
}

QString savedKey(int port) {
    return GetSetting(SettingsRoot::Product, kSection, mapKey(port), QString()).trimmed();
}

QString overrideOf(int port) {
    // Empty when the variable is unset, so the number falls through to the map.
    return QString::fromLocal8Bit(qgetenv(QStringLiteral("TILMARVEX_COMM%1").arg(port).toLatin1()));
}

// "ttyUSB12" -> ("ttyUSB", 12); ttyS ports sort first.
struct DeviceOrder {
    int group;
    QString prefix;
    int number;
    bool operator<(const DeviceOrder& o) const {
        return std::tie(group, prefix, number) < std::tie(o.group, o.prefix, o.number);
    }
};

// "/dev/ttyUSB12" gives fileName "ttyUSB12"; the lazy prefix with trailing digits gives ("ttyUSB",
// 12), group 1. A name without trailing digits keeps the whole name as prefix and number -1.
// Comparing numbers as ints puts ttyUSB2 before ttyUSB10.
DeviceOrder orderOf(const QString& device) {
    static const QRegularExpression re(QStringLiteral("^(.*?)(\\d+)$"));
    const QString name = QFileInfo(device).fileName();
    const auto m = re.match(name);
    const QString prefix = m.hasMatch() ? m.captured(1) : name;
    return {prefix == QLatin1String("ttyS") ? 0 : 1, prefix,
            m.hasMatch() ? m.captured(2).toInt() : -1};
}

// ttyS<k> is at home at number k + 1.
int homeNumber(const QString& device) {
    static const QRegularExpression re(QStringLiteral("^ttyS(\\d+)$"));
    const auto m = re.match(QFileInfo(device).fileName());
    // "ttyS0" gives 1; any other name gives 0, which freeNumber treats as out of range.
    return m.hasMatch() ? m.captured(1).toInt() + 1 : 0;
}

QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the path is compared as given.
    return c.isEmpty() ? path : c;
}

// Whether the map's value names this port.
bool names(const QString& saved, const MachineSerialPort& p) {
    // An empty map entry never names a port, so the number stays free for a new one.
    if (saved.isEmpty()) return false;
    if (!p.byId.isEmpty() && saved == p.byId) return true;
    if (!p.serialNumber.isEmpty() && saved == QStringLiteral("serial:") + p.serialNumber)
        return true;
    if (saved == p.device) return true;
    // Another link to the device, written by hand (/dev/serial/by-path/...).
    return saved.startsWith(QLatin1Char('/')) && QFileInfo(saved).isSymLink() &&
           canonical(saved) == canonical(p.device);
}

}  // namespace

QList<MachineSerialPort> SystemSerialPorts() {
    // The stable links, by the device they point at.
    QHash<QString, QString> links;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        // Entries come sorted by name and the first link wins, so the same link is chosen on every
        // listing when several point at one device.
        if (!target.isEmpty() && !links.contains(target)) links.insert(target, link.filePath());
    }
    static const QRegularExpression wanted(QStringLiteral("^tty(S|USB|ACM)\\d+$"));
    QList<MachineSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Only names of the form tty followed by S, USB or ACM and digits are offered.
        if (!wanted.match(info.portName()).hasMatch()) continue;
        MachineSerialPort p;
        p.device = info.systemLocation();
        p.description = info.description();
        if (p.description.isEmpty()) p.description = info.manufacturer();
        p.serialNumber = info.serialNumber();
        p.byId = links.value(canonical(p.device));
        ports << p;
    }
    return ports;
}

void SetMachineSerialPortsForTesting(std::function<QList<MachineSerialPort>()> ports) {
    portSource() = std::move(ports);
}

QList<CommPortEntry> ListCommPorts() {
    QList<MachineSerialPort> ports = portSource() ? portSource()() : SystemSerialPorts();
    // stable_sort keeps the system's order among ports with equal device order.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const MachineSerialPort& a, const MachineSerialPort& b) {
                         return orderOf(a.device) < orderOf(b.device);
                     });
    // The name a port is kept under. Two adapters alike (same serial
    // number, no links of their own) are told apart by their devices.
    QList<QString> keys;
    for (const MachineSerialPort& p : ports)
        keys << (!p.byId.isEmpty()           ? p.byId
                 : !p.serialNumber.isEmpty() ? QStringLiteral("serial:") + p.serialNumber
                                             : p.device);
    // Two ports with serial number "A1" and no by-id link both get "serial:A1"; both keys become
    // their device paths. Once replaced, a key equals its device, so the group is not handled
    // twice.
    for (qsizetype i = 0; i < ports.size(); ++i)
        if (keys.count(keys[i]) > 1 && keys[i] != ports[i].device) {
            const QString shared = keys[i];
            for (qsizetype j = 0; j < ports.size(); ++j)
                if (keys[j] == shared) keys[j] = ports[j].device;
        }

    // saved holds each number's map entry; taken marks numbers given out; placed marks ports that
    // have a number.
    std::array<QString, kCount> saved;
    std::array<bool, kCount> taken{};
    std::array<CommPortEntry, kCount> entries;
    QList<bool> placed(ports.size(), false);
    auto place = [&](int number, qsizetype i) {
        taken[number - 1] = true;
        placed[i] = true;
        entries[number - 1] = {number, ports[i].device, ports[i].description, keys[i]};
    };

    // The test override comes first.
    for (int n = kFirstCommPort; n <= kLastCommPort; ++n) {
        // The override takes its number even when no listed port matches the path; a listed port
        // at that path is marked placed, so it gets no second number, and it lends its
        // description. The key stays empty.
        saved[n - 1] = savedKey(n);
        const QString path = overrideOf(n);
        if (path.isEmpty()) continue;
        taken[n - 1] = true;
        entries[n - 1] = {n, path, QString(), QString()};
        for (qsizetype i = 0; i < ports.size(); ++i)
            if (!placed[i] && canonical(ports[i].device) == canonical(path)) {
                placed[i] = true;
                entries[n - 1].description = ports[i].description;
            }
    }
    // Then the map.
    for (int n = kFirstCommPort; n <= kLastCommPort; ++n) {
        // Each number takes at most one port: the first one, in sorted order, that its entry
        // names.
        if (taken[n - 1]) continue;
        for (qsizetype i = 0; i < ports.size(); ++i)
            if (!placed[i] && names(saved[n - 1], ports[i])) {
                place(n, i);
                break;
            }
    }
    // The ports seen for the first time: a free number, written to the map.
    auto freeNumber = [&](int home) {
        // The home number is used only when it is in range, free and not claimed in the map.
        // Otherwise the lowest unclaimed number is used, and failing that any free number, whose
        // map entry is then overwritten. The result is 0 when all ten are taken.
        if (home >= kFirstCommPort && home <= kLastCommPort && !taken[home - 1] &&
            saved[home - 1].isEmpty())
            return home;
        for (int n = kFirstCommPort; n <= kLastCommPort; ++n)
            if (!taken[n - 1] && saved[n - 1].isEmpty()) return n;
        // Every number is held: take one whose port is not here.
        for (int n = kFirstCommPort; n <= kLastCommPort; ++n)
            if (!taken[n - 1]) return n;
        return 0;
    };
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (placed[i]) continue;
        const int n = freeNumber(homeNumber(ports[i].device));
        // Once freeNumber gives 0, it gives 0 for every port left.
        if (n == 0) break;  // more ports than numbers
        place(n, i);
        // Written to the settings at once, so the next listing finds this port in the map.
        saved[n - 1] = keys[i];
        SaveCommPortDevice(n, keys[i]);
    }

    // The numbers whose map entry is a path the machine does not list: the
    // path as it stands.
    for (int n = kFirstCommPort; n <= kLastCommPort; ++n)
        if (!taken[n - 1] && saved[n - 1].startsWith(QLatin1Char('/')))
            entries[n - 1] = {n, saved[n - 1], QString(), saved[n - 1], true};

    QList<CommPortEntry> list;
    // Numbers that nothing filled keep port 0 and are left out.
    for (const CommPortEntry& e : entries)
        if (e.port != 0) list << e;
    return list;
}

QString CommPortLabel(int port) {
    return QStringLiteral("Comm %1").arg(port);
}

QString CommPortEntryText(const CommPortEntry& entry) {
    QString text = CommPortLabel(entry.port) + QStringLiteral(": ") + entry.device;
    if (!entry.description.isEmpty())
        text += QStringLiteral(" (") + entry.description + QLatin1Char(')');
    return text;
}

QString CommPortDevice(int port) {
    // Out-of-range numbers return without listing, since listing can write new numbers to the map.
    if (port < kFirstCommPort || port > kLastCommPort) return QString();
    return CommPortDevice(port, ListCommPorts());
}

QString CommPortDevice(int port, const QList<CommPortEntry>& listed) {
    if (port < kFirstCommPort || port > kLastCommPort) return QString();
    for (const CommPortEntry& e : listed)
        if (e.port == port) return e.device;
    // A saved path, including a by-id link of an unplugged adapter, is returned as it stands; a
    // "serial:" key gives empty.
    const QString saved = savedKey(port);
    return saved.startsWith(QLatin1Char('/')) ? saved : QString();
}

void SaveCommPortDevice(int port, const QString& key) {
    if (port < kFirstCommPort || port > kLastCommPort) return;
    SaveSetting(SettingsRoot::Product, kSection, mapKey(port), key);
}

void RememberCommPortChoice(int port) {
    // Listing may itself save new numbers. Override entries have an empty key, so choosing them
    // writes nothing, and an unchanged key is not written again.
    for (const CommPortEntry& e : ListCommPorts())
        if (e.port == port && !e.key.isEmpty() && savedKey(port) != e.key)
            SaveCommPortDevice(port, e.key);
}

}  // namespace tilm
