#pragma once

// The serial ports the program offers: "Comm 1" to "Comm 10", each mapped to
// a device path. The map is a settings section ("Tilmarvex", section
// "CommPorts", keys Comm1 to Comm10, e.g. Comm6=/dev/ttyUSB0); a port not set
// there is /dev/ttyS<N-1>. The environment variable TILMARVEX_COMM<N>
// overrides both (tests point a port at a pseudo-terminal this way). A port
// therefore keeps its number whatever else is plugged in.

#include <QString>

namespace tilm {

inline constexpr int kFirstCommPort = 1;
inline constexpr int kLastCommPort = 10;

// "Comm <port>".
QString CommPortLabel(int port);
// The device path of port 1 to 10; empty for any other number.
QString CommPortDevice(int port);
// Saves the device of a port in the settings section.
void SaveCommPortDevice(int port, const QString& device);

}  // namespace tilm
