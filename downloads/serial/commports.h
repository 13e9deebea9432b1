#pragma once

// The serial ports the program offers: the machine's serial ports (ttyS*,
// ttyUSB*, ttyACM*), each under a number "Comm 1" to "Comm 10" that stays
// with the port.
//
// The numbers are kept in the settings section "CommPorts" of the product's
// settings ("Tilmarvex"), keys Comm1 to Comm10, each holding the port's
// stable name: its /dev/serial/by-id link, else "serial:" and the adapter's
// serial number, else its device path. A USB adapter thus keeps its number
// when it comes back on another ttyUSB device, and after a restart. A port
// without a number gets one the first time the ports are listed, and it is
// written at once: ttyS<k> takes k + 1 when that number is free, any other
// port the lowest number the section does not hold yet. A device path
// written there by hand (Comm6=/dev/ttyUSB0) is honoured as it stands, and
// every number whose map entry is a path is listed with it, also when the
// machine does not list the device (a pseudo-terminal, an adapter that is
// unplugged).
//
// The environment variable TILMARVEX_COMM<N> points Comm N at any path,
// before all else (tests reach pseudo-terminals this way).

#include <QList>
#include <QString>
#include <functional>

namespace tilm {

inline constexpr int kFirstCommPort = 1;
inline constexpr int kLastCommPort = 10;

// One serial port of the machine as the system lists it.
struct MachineSerialPort {
    QString device;        // "/dev/ttyUSB0"
    QString description;   // "FT232R USB UART"; may be empty
    QString serialNumber;  // the adapter's serial number; may be empty
    QString byId;          // its /dev/serial/by-id link; empty when there is none
};

// The machine's ttyS*, ttyUSB* and ttyACM* ports (QSerialPortInfo), with
// their /dev/serial/by-id links.
QList<MachineSerialPort> SystemSerialPorts();
// Tests list the machine's ports themselves; an empty function restores
// the system's list.
void SetMachineSerialPortsForTesting(std::function<QList<MachineSerialPort>()> ports);

// A numbered port as the lists offer it.
struct CommPortEntry {
    int port = 0;
    QString device;       // the path that is opened
    QString description;  // the system's description; may be empty
    QString key;          // the name kept in the map; empty for the test override
    // Listed for its path in the map only: the machine does not list it, so
    // it may not be there or not be a serial port at all.
    bool mappedOnly = false;
};

// The ports of the machine, the paths of the map and the test overrides, by
// number. Numbers given here for the first time are written to the map.
QList<CommPortEntry> ListCommPorts();

// "Comm <port>".
QString CommPortLabel(int port);
// The entry as a list shows it: "Comm 3: /dev/ttyUSB0 (FT232R USB UART)".
QString CommPortEntryText(const CommPortEntry& entry);
// The path to open for port 1 to 10: the listed port's device, else the
// path the map names (an adapter that is unplugged); empty when the number
// names nothing.
QString CommPortDevice(int port);
// The same from ports listed already (ListCommPorts): whoever opens several
// ports lists the machine's ports once.
QString CommPortDevice(int port, const QList<CommPortEntry>& listed);
// Writes a port's key into the map.
void SaveCommPortDevice(int port, const QString& key);
// A port chosen in a list: its stable name is written under its number.
void RememberCommPortChoice(int port);

}  // namespace tilm
